/*
 * Pictures chosen actors through the camera of the capture target, into either a diffuse or an
 * alpha-mask render target. Both kinds of capture go through CaptureScene, which loads one shared
 * capture component with the actors, the target and the view, then triggers it. Initialize must
 * run first, and the capture target needs a camera component, or no capture succeeds. The
 * subsystem creates and numbers the capture objects, keeps them in a list, and deinitializes them
 * on request or at its own shutdown.
 */
#include "PocketWorlds/PocketCapture.h"

#include <algorithm>

#include "Framework/CameraComponent.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/Actor.h"
#include "World/PrimitiveComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UPocketCapture, QDPocketWorlds) {
  QD_PROPERTY(R, CaptureComponent, CPF_Transient);
  QD_PROPERTY(R, DiffuseRT, CPF_Transient);
  QD_PROPERTY(R, AlphaMaskRT, CPF_Transient);
}
QD_IMPLEMENT_CLASS(UPocketCaptureSubsystem, QDPocketWorlds) { QD_PROPERTY(R, ThumbnailRenderers, CPF_Transient); }

void UPocketCapture::Initialize(UWorld* InWorld, int32 InRendererIndex) {
  PrivateWorld = InWorld;
  RendererIndex = InRendererIndex;
  CaptureComponent = NewObject<USceneCaptureComponent2D>(this, FName("Thumbnail_Capture_Component"));
  // A picture is taken on request, through CaptureScene, and not once per frame.
  CaptureComponent->bCaptureEveryFrame = false;
}

void UPocketCapture::Deinitialize() {
  // Without the component CaptureScene returns false, so captures fail until Initialize runs
  // again.
  CaptureComponent = nullptr;
  DiffuseRT = nullptr;
  AlphaMaskRT = nullptr;
  CapturedPrimitives.clear();
}

void UPocketCapture::SetRenderTargetSize(int32 Width, int32 Height) {
  // A request for 0 by 10000 is kept as 1 by 8192. Targets that already exist are resized now; one
  // made later takes the stored size in its GetOrCreate method.
  SurfaceWidth = std::clamp(Width, 1, 8192);
  SurfaceHeight = std::clamp(Height, 1, 8192);
  if (UTextureRenderTarget2D* Target = DiffuseRT.Get()) Target->ResizeTarget(SurfaceWidth, SurfaceHeight);
  if (UTextureRenderTarget2D* Target = AlphaMaskRT.Get()) Target->ResizeTarget(SurfaceWidth, SurfaceHeight);
}

void UPocketCapture::SetCaptureTarget(AActor* InCaptureTarget) { CaptureTargetPtr = InCaptureTarget; }

void UPocketCapture::SetAlphaMaskedActors(const TArray<AActor*>& InCaptureTargets) {
  // The new list replaces the old one. Null or invalid entries are dropped, so {A, null, B} is
  // kept as A, B.
  AlphaMaskActorPtrs.clear();
  for (AActor* Actor : InCaptureTargets) {
    if (IsValid(Actor)) AlphaMaskActorPtrs.push_back(Actor);
  }
}

TArray<AActor*> UPocketCapture::GetAlphaMaskedActors() const {
  TArray<AActor*> Out;
  for (const auto& Weak : AlphaMaskActorPtrs) {
    // The weak pointers may have died since they were set. Dead ones are left out of the result
    // but stay in the stored list.
    if (AActor* Actor = Weak.Get()) Out.push_back(Actor);
  }
  return Out;
}

UTextureRenderTarget2D* UPocketCapture::GetOrCreateDiffuseRenderTarget() {
  if (!DiffuseRT) {
    DiffuseRT = NewObject<UTextureRenderTarget2D>(this, FName("DiffuseRT"));
    // A new target starts at 0 by 0, so it needs the stored size before anything is captured into
    // it.
    DiffuseRT->ResizeTarget(SurfaceWidth, SurfaceHeight);
  }
  return DiffuseRT.Get();
}

UWorld* UPocketCapture::GetWorld() const { return PrivateWorld.Get(); }

UTextureRenderTarget2D* UPocketCapture::GetOrCreateAlphaMaskRenderTarget() {
  if (!AlphaMaskRT) {
    AlphaMaskRT = NewObject<UTextureRenderTarget2D>(this, FName("AlphaMaskRT"));
    AlphaMaskRT->ResizeTarget(SurfaceWidth, SurfaceHeight);
  }
  return AlphaMaskRT.Get();
}

bool UPocketCapture::CaptureAlphaMask() {
  const TArray<AActor*> Actors = GetAlphaMaskedActors();
  // Checked before the target is requested, so an empty mask does not create a render target.
  if (Actors.empty()) return false;
  // The mask is also seen through the capture target's camera, so both pictures share one
  // viewpoint.
  return CaptureScene(GetOrCreateAlphaMaskRenderTarget(), Actors, SCS_FinalColorLDR, nullptr);
}

bool UPocketCapture::CaptureDiffuse() {
  AActor* Target = CaptureTargetPtr.Get();
  if (!Target) return false;
  const TArray<AActor*> Actors = {Target};
  return CaptureScene(GetOrCreateDiffuseRenderTarget(), Actors, SCS_FinalColorLDR, nullptr);
}

TArray<UPrimitiveComponent*> UPocketCapture::GatherPrimitives(const TArray<AActor*>& InCaptureActors) {
  TArray<UPrimitiveComponent*> Primitives;
  for (AActor* Actor : InCaptureActors) {
    if (!IsValid(Actor)) continue;
    TArray<UPrimitiveComponent*> Found;
    Actor->GetComponents(Found);
    for (UPrimitiveComponent* Primitive : Found) Primitives.push_back(Primitive);
  }
  // The record holds weak pointers and is replaced on each call, so it does not keep components
  // alive between captures.
  CapturedPrimitives.assign(Primitives.begin(), Primitives.end());
  return Primitives;
}

bool UPocketCapture::CaptureScene(UTextureRenderTarget2D* InRenderTarget, const TArray<AActor*>& InCaptureActors,
                                  ESceneCaptureSource InCaptureSource, UMaterialInterface* OverrideMaterial) {
  AActor* Target = CaptureTargetPtr.Get();
  USceneCaptureComponent2D* Capture = CaptureComponent.Get();
  if (!InRenderTarget || !Target || InCaptureActors.empty() || !Capture) return false;
  GatherPrimitives(InCaptureActors);
  // The first camera component found on the capture target supplies the view, whichever actors are
  // being drawn.
  auto* Camera = Target->FindComponentByClass<UCameraComponent>();
  if (!Camera) return false;
  Capture->ShowOnlyActors.assign(InCaptureActors.begin(), InCaptureActors.end());
  Capture->TextureTarget = InRenderTarget;
  FMinimalViewInfo View;
  View.Location = Camera->GetComponentLocation();
  View.Rotation = Camera->GetComponentRotation();
  View.FOV = Camera->FieldOfView;
  Capture->SetCameraView(View);
  // These flags are stored on the component and stay off for later captures too.
  for (const char* Flag : {"MotionBlur", "TemporalAA", "DepthOfField", "AmbientOcclusion"}) Capture->ShowFlags.SetSingleFlag(FName(Flag), false);
  Capture->CaptureSource = InCaptureSource;
  // Comes last, because a capture is taken with whatever settings the component holds at that
  // moment.
  Capture->CaptureScene();
  return true;
}

UPocketCapture* UPocketCaptureSubsystem::CreateThumbnailRenderer(TSubclassOf<UPocketCapture> PocketCaptureClass) {
  UClass* Class = PocketCaptureClass.Get();
  if (!Class) return nullptr;
  // Entries that are no longer valid are pruned here, so the list does not grow with dead
  // renderers.
  std::erase_if(ThumbnailRenderers, [](const TObjectPtr<UPocketCapture>& Entry) { return !IsValid(Entry.Get()); });
  auto* Renderer = NewObject<UPocketCapture>(this, Class);
  if (!Renderer) return nullptr;
  // The counter only goes up: the first renderer gets 0, the next 1, and destroying one does not
  // free its number.
  Renderer->Initialize(GetWorld(), NextRendererIndex++);
  ThumbnailRenderers.push_back(Renderer);
  return Renderer;
}

void UPocketCaptureSubsystem::DestroyThumbnailRenderer(UPocketCapture* ThumbnailRenderer) {
  if (!ThumbnailRenderer) return;
  // Releases the renderer's objects before its list entry goes; a null argument has already
  // returned.
  ThumbnailRenderer->Deinitialize();
  std::erase_if(ThumbnailRenderers, [ThumbnailRenderer](const TObjectPtr<UPocketCapture>& Entry) { return Entry.Get() == ThumbnailRenderer; });
}

void UPocketCaptureSubsystem::Deinitialize() {
  for (const auto& Renderer : ThumbnailRenderers) {
    if (Renderer) Renderer->Deinitialize();
  }
  ThumbnailRenderers.clear();
  Super::Deinitialize();
}
