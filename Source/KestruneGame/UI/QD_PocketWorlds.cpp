/*
 * Shows small 3D stages from pocket levels inside the UI by rendering them to a texture. The
 * subsystem creates level instances and remembers them by gameplay tag, which is also the key for
 * streaming and for finding a level's stage manager. The stage manager creates the capture object,
 * makes itself the capture target and keeps the render size in step with the viewport or a custom
 * size. The capture then renders chosen actors through the camera found on its target, so the
 * stage manager's camera component decides the view.
 */
#include "KestruneGame/UI/QD_PocketWorlds.h"

#include "Framework/CameraComponent.h"
#include "Object/Reflection.h"
#include "UI/GameViewportSubsystem.h"
#include "World/ActorIterator.h"
#include "World/PlatformDevice.h"
#include "World/PrimitiveComponent.h"
#include "Framework/SkeletalMeshComponent.h"
#include "Framework/StaticMeshComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_PocketLevel, KestruneGame) { QD_PROPERTY(R, IdentifingGameplayTag, CPF_Edit | CPF_BlueprintVisible); }
QD_IMPLEMENT_CLASS(AQD_PocketLevelStageManager, KestruneGame) {
  QD_PROPERTY(R, PocketCaptureClass, CPF_Edit | CPF_DisableEditOnInstance);
  QD_PROPERTY(R, IdentifyingGameplayTag, CPF_Edit);
  QD_PROPERTY(R, PocketCaptureInst, CPF_Transient);
  QD_PROPERTY(R, AlphaMaskTargets, CPF_Edit);
  QD_PROPERTY(R, RootSceneComponent, CPF_BlueprintVisible);
  QD_PROPERTY(R, ActorSpawnPointComponent, CPF_BlueprintVisible);
  QD_PROPERTY(R, CameraComponent, CPF_BlueprintVisible);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, GetPocketCapture, Callable | FUNC_BlueprintPure | FUNC_Const);
  QD_FUNCTION(R, SetRenderTargetSize, Callable, {"InRenderTargetSize"});
}
QD_IMPLEMENT_CLASS(UQD_PocketCapture, KestruneGame) { QD_PROPERTY(R, PostProcessSettings, CPF_Edit | CPF_DisableEditOnInstance); }
QD_IMPLEMENT_CLASS(UQD_LocalPlayerUIPocketWorldsSubsystem, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_PROPERTY(R, SpawnedLevelsMap, CPF_Transient);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, SpawnPocketLevel, Callable, {"InPlayer", "PocketLevel", "Location"});
  QD_FUNCTION(R, GetPocketLevelInstance, Callable | FUNC_Const, {"PocketLevelGameplayTag"});
  QD_FUNCTION(R, GetStageManager, Callable | FUNC_Const, {"LevelIdentifier"});
  QD_FUNCTION(R, StreamInLevel, Callable, {"PocketLevelGameplayTag"});
  QD_FUNCTION(R, StreamOutLevel, Callable, {"PocketLevelGameplayTag"});
}
QD_IMPLEMENT_CLASS(UQD_PocketWorldsBlueprintFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, StreamIn, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable, {"PocketLevelInstance"});
  QD_FUNCTION(R, StreamOut, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable, {"PocketLevelInstance"});
}

// ---- Stage manager ------------------------------------------------------------------------

AQD_PocketLevelStageManager::AQD_PocketLevelStageManager() {
  PrimaryActorTick.bCanEverTick = true;
  PrimaryActorTick.bStartWithTickEnabled = true;
  RootSceneComponent = CreateDefaultSubobject<USceneComponent>(FName("RootSceneComponent"));
  SetRootComponent(RootSceneComponent.Get());
  ActorSpawnPointComponent = CreateDefaultSubobject<USceneComponent>(FName("ActorSpawnPointComponent"));
  ActorSpawnPointComponent->SetupAttachment(RootSceneComponent.Get());
  CameraComponent = CreateDefaultSubobject<UCameraComponent>(FName("CameraComponent"));
  CameraComponent->SetupAttachment(RootSceneComponent.Get());
  CameraComponent->SetRelativeLocation(FVector(600.0, 0.0, 150.0));
  // The camera sits 600 units out on X and 150 up, turned round to face the root. Pitched down 10
  // degrees, it drops about 106 units over that distance, so its view line passes some 44 units
  // above the root.
  CameraComponent->SetRelativeRotation(FRotator(-10.0, -180.0, 0.0));
  CameraComponent->bConstrainAspectRatio = false;
  // 16:9, used until ApplySize works out the ratio from a real size.
  CameraComponent->AspectRatio = 1.7777778f;
}

void AQD_PocketLevelStageManager::BeginPlay() {
  Super::BeginPlay();
  UWorld* World = GetWorld();
  auto* Captures = World ? World->GetSubsystem<UPocketCaptureSubsystem>() : nullptr;
  PocketCaptureInst = Captures ? Captures->CreateThumbnailRenderer(PocketCaptureClass) : nullptr;
  const FIntPoint Resolution = QD::Device::GetSystemResolution();
  // Must follow the creation of the capture, or the capture would miss its first size. It also
  // runs when there is no capture, so the camera's ratio and the current size are still set.
  ApplySize(Resolution.X, Resolution.Y);
  UPocketCapture* Capture = PocketCaptureInst.Get();
  if (!Capture) return;
  // UQD_PocketCapture::CaptureScene looks for a camera component on its target, and this actor
  // owns one.
  Capture->SetCaptureTarget(this);
  if (!AlphaMaskTargets.empty()) {
    TArray<AActor*> Targets;
    for (const auto& Target : AlphaMaskTargets) Targets.push_back(Target.Get());
    Capture->SetAlphaMaskedActors(Targets);
  }
}

void AQD_PocketLevelStageManager::ApplySize(int32 Width, int32 Height) {
  // Recorded even when there is no capture or the height is zero, so Tick doesn't apply the same
  // size again every frame.
  CurrentSizeX = Width;
  CurrentSizeY = Height;
  if (UPocketCapture* Capture = PocketCaptureInst.Get()) Capture->SetRenderTargetSize(Width, Height);
  // A height of zero would divide by zero, so the camera then keeps its previous ratio. A size of
  // 1000 by 500 gives 2.0.
  if (UCameraComponent* Camera = CameraComponent.Get(); Camera && Height > 0) {
    Camera->AspectRatio = static_cast<float>(Width) / static_cast<float>(Height);
  }
}

void AQD_PocketLevelStageManager::Tick(float DeltaSeconds) {
  Super::Tick(DeltaSeconds);
  UWorld* World = GetWorld();
  UGameViewportSubsystem* Viewport = World ? UGameViewportSubsystem::Get(World) : nullptr;
  if (!Viewport) return;
  const FIntPoint Wanted = bUseCustomSize ? FIntPoint(CustomSizeX, CustomSizeY) : Viewport->GetViewportSize();
  // Resizes only on a difference, so a steady viewport costs one comparison per frame. This is
  // also where a custom size takes effect.
  if (Wanted.X != CurrentSizeX || Wanted.Y != CurrentSizeY) ApplySize(Wanted.X, Wanted.Y);
}

void AQD_PocketLevelStageManager::SetRenderTargetSize(FIntPoint InRenderTargetSize) {
  // The size is only noted here; the capture keeps its old one until a later Tick sees the
  // difference. From now on Tick follows the custom size and ignores the viewport's.
  bUseCustomSize = true;
  CustomSizeX = InRenderTargetSize.X;
  CustomSizeY = InRenderTargetSize.Y;
}

// ---- Capture ------------------------------------------------------------------------------

namespace {
// A primitive's material slots, read and written the same way for every mesh kind.
int32 NumMaterialSlots(const UPrimitiveComponent* Primitive) {
  if (const auto* Static = Cast<UStaticMeshComponent>(Primitive)) {
    const UStaticMesh* Mesh = Static->GetStaticMesh();
    // Overrides and mesh slots can differ in number, and the larger count covers both: one
    // override on a mesh with three slots gives 3. With no mesh, the overrides alone count.
    return std::max(Num(Static->OverrideMaterials), Mesh ? Num(Mesh->GetStaticMaterials()) : 0);
  }
  if (const auto* Skeletal = Cast<USkeletalMeshComponent>(Primitive)) return Skeletal->GetNumMaterials();
  // Other kinds of primitive report no slots, so an override material leaves them as they are.
  return 0;
}
UObject* GetSlotMaterial(const UPrimitiveComponent* Primitive, int32 Slot) {
  if (const auto* Static = Cast<UStaticMeshComponent>(Primitive)) return Static->GetMaterial(Slot);
  if (const auto* Skeletal = Cast<USkeletalMeshComponent>(Primitive)) return Skeletal->GetMaterial(Slot);
  return nullptr;
}
void SetSlotMaterial(UPrimitiveComponent* Primitive, int32 Slot, UObject* Material) {
  if (auto* Static = Cast<UStaticMeshComponent>(Primitive)) Static->SetMaterial(Slot, Material);
  if (auto* Skeletal = Cast<USkeletalMeshComponent>(Primitive)) Skeletal->SetMaterial(Slot, Material);
}
}  // namespace

// Renders the given actors into the render target through the target's camera, with their
// materials swapped for OverrideMaterial during the capture if one is given. Returns false, with
// nothing captured, when the render target, capture target, actors, capture component or camera is
// missing.
bool UQD_PocketCapture::CaptureScene(UTextureRenderTarget2D* InRenderTarget, const TArray<AActor*>& InCaptureActors,
                                     ESceneCaptureSource InCaptureSource, UMaterialInterface* OverrideMaterial) {
  AActor* Target = GetCaptureTarget();
  USceneCaptureComponent2D* Capture = GetCaptureComponent();
  if (!InRenderTarget || !Target || InCaptureActors.empty() || !Capture) return false;
  const TArray<UPrimitiveComponent*> Primitives = GatherPrimitives(InCaptureActors);
  struct FSaved {
    UPrimitiveComponent* Primitive;
    TArray<UObject*> Materials;
  };
  TArray<FSaved> Saved;
  if (OverrideMaterial) {
    for (UPrimitiveComponent* Primitive : Primitives) {
      FSaved Entry{Primitive, {}};
      const int32 Slots = NumMaterialSlots(Primitive);
      for (int32 Slot = 0; Slot < Slots; ++Slot) {
        // The old material has to be read before the next line overwrites the slot. Materials are
        // pushed in slot order, so the index in the saved list is the slot number that Restore
        // uses.
        Entry.Materials.push_back(GetSlotMaterial(Primitive, Slot));
        SetSlotMaterial(Primitive, Slot, OverrideMaterial);
      }
      Saved.push_back(std::move(Entry));
    }
  }
  // Without an override material Saved is empty and this does nothing, so both exits below can
  // call it unconditionally.
  auto Restore = [&Saved] {
    for (const FSaved& Entry : Saved) {
      for (int32 Slot = 0; Slot < Num(Entry.Materials); ++Slot) SetSlotMaterial(Entry.Primitive, Slot, Entry.Materials[size_t(Slot)]);
    }
  };
  auto* Camera = Target->FindComponentByClass<UCameraComponent>();
  if (!Camera) {
    // The materials are already swapped at this point; leaving without restoring them would keep
    // the override on the actors in the world.
    Restore();
    return false;
  }
  // Replaces the whole list, so actors from an earlier capture don't carry over into this one.
  Capture->ShowOnlyActors.assign(InCaptureActors.begin(), InCaptureActors.end());
  FMinimalViewInfo View;
  View.Location = Camera->GetComponentLocation();
  View.Rotation = Camera->GetComponentRotation();
  View.FOV = Camera->FieldOfView;
  Capture->TextureTarget = InRenderTarget;
  Capture->PostProcessSettings = PostProcessSettings;
  Capture->SetCameraView(View);
  Capture->bAlwaysPersistRenderingState = true;
  Capture->bUseRayTracingIfEnabled = false;
  for (const char* Flag : {"PostProcessing", "AntiAliasing", "MotionBlur"}) Capture->ShowFlags.SetSingleFlag(FName(Flag), true);
  Capture->CaptureSource = InCaptureSource;
  Capture->ProfilingEventName = "Pocket Capture";
  // The capture has to run between the swap and the restore. If it were put off to later in the
  // frame, the original materials would be back in place.
  Capture->CaptureScene();
  Restore();
  return true;
}

// ---- Subsystem ----------------------------------------------------------------------------

UPocketLevelInstance* UQD_LocalPlayerUIPocketWorldsSubsystem::SpawnPocketLevel(ULocalPlayer* InPlayer, UQD_PocketLevel* PocketLevel,
                                                                               FVector Location) {
  UWorld* World = GetWorld();
  // A world that is being torn down gets no new levels.
  auto* Levels = World && !World->bIsTearingDown ? World->GetSubsystem<UPocketLevelSubsystem>() : nullptr;
  if (!IsValid(Levels) || !IsValid(PocketLevel)) return nullptr;
  UPocketLevelInstance* Instance = Levels->GetOrCreatePocketLevelFor(InPlayer, PocketLevel, Location);
  // A second level with the same tag takes over the entry, and lookups by that tag then reach the
  // newer instance. The result is stored even if it is null, which is why the readers below test
  // the pointer as well as the key.
  SpawnedLevelsMap.insert_or_assign(PocketLevel->IdentifingGameplayTag, Instance);
  return Instance;
}

UPocketLevelInstance* UQD_LocalPlayerUIPocketWorldsSubsystem::GetPocketLevelInstance(FGameplayTag PocketLevelGameplayTag) const {
  auto It = SpawnedLevelsMap.find(PocketLevelGameplayTag);
  UPocketLevelInstance* Instance = It != SpawnedLevelsMap.end() ? It->second.Get() : nullptr;
  // An instance that has been destroyed but is still in the map is reported as null, just like an
  // unknown tag.
  return IsValid(Instance) ? Instance : nullptr;
}

AQD_PocketLevelStageManager* UQD_LocalPlayerUIPocketWorldsSubsystem::GetStageManager(FGameplayTag LevelIdentifier) const {
  auto It = SpawnedLevelsMap.find(LevelIdentifier);
  UPocketLevelInstance* Instance = It != SpawnedLevelsMap.end() ? It->second.Get() : nullptr;
  UWorld* InstanceWorld = IsValid(Instance) ? Instance->GetWorld() : nullptr;
  if (!InstanceWorld) return nullptr;
  // The search covers the instance's whole world, so the tag is what tells one stage from another,
  // and the first match wins.
  for (TActorIterator<AQD_PocketLevelStageManager> Stage(InstanceWorld); Stage; ++Stage) {
    // The match includes parent tags: a stage tagged "Stage.Shop" answers to "Stage", but not the
    // other way round. The map lookup above is exact, so a level must have been spawned under
    // LevelIdentifier itself.
    if ((*Stage)->IdentifyingGameplayTag.MatchesTag(LevelIdentifier)) return *Stage;
  }
  return nullptr;
}

void UQD_LocalPlayerUIPocketWorldsSubsystem::StreamInLevel(FGameplayTag PocketLevelGameplayTag) {
  // An unknown tag or a null entry is ignored; this doesn't spawn the level, so SpawnPocketLevel
  // has to come first.
  if (auto It = SpawnedLevelsMap.find(PocketLevelGameplayTag); It != SpawnedLevelsMap.end() && It->second) It->second->StreamIn();
}

void UQD_LocalPlayerUIPocketWorldsSubsystem::StreamOutLevel(FGameplayTag PocketLevelGameplayTag) {
  if (auto It = SpawnedLevelsMap.find(PocketLevelGameplayTag); It != SpawnedLevelsMap.end() && It->second) It->second->StreamOut();
}

void UQD_PocketWorldsBlueprintFunctionLibrary::StreamIn(UPocketLevelInstance* PocketLevelInstance) {
  // For callers that already hold the instance and need no tag lookup; an invalid one is ignored.
  if (IsValid(PocketLevelInstance)) PocketLevelInstance->StreamIn();
}

void UQD_PocketWorldsBlueprintFunctionLibrary::StreamOut(UPocketLevelInstance* PocketLevelInstance) {
  if (IsValid(PocketLevelInstance)) PocketLevelInstance->StreamOut();
}
