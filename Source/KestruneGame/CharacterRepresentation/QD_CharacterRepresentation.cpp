/*
 * Shows either a spinner or a rendered character image, depending on whether the pocket level is
 * ready. InitLevelInstance shows the spinner, hooks the level's ready callback and starts
 * streaming; LevelReadyHook then swaps the two widgets and raises the script event. Separately,
 * SetPocketCaptureInstance ties a capture's textures to the image's material, and NativeTick
 * renders that capture each frame. DestroyLevelInstance unhooks the callback and streams the level
 * out.
 */
#include "KestruneGame/CharacterRepresentation/QD_CharacterRepresentation.h"

#include "PocketWorlds/PocketCapture.h"
#include "PocketWorlds/PocketLevel.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Render/MaterialInterface.h"
#include "UI/Image.h"
#include "UI/PanelWidget.h"
#include "UI/Texture2D.h"

QD_IMPLEMENT_CLASS(UQD_CharacterRepresentation, KestruneGame) {
  QD_PROPERTY(R, RenderImage, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Spinner, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, CameraRenderMaterial, CPF_Edit | CPF_DisableEditOnInstance);
  QD_PROPERTY(R, CharacterPocketWorldGameplayTag, CPF_Edit);
  QD_PROPERTY(R, PocketCaptureInstance, CPF_BlueprintVisible);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, InitLevelInstance, Callable, {"LevelInstance"});
  QD_FUNCTION(R, LevelReadyHook, Callable, {"LevelInstance"});
  QD_FUNCTION(R, DestroyLevelInstance, Callable, {"LevelInstance"});
  QD_FUNCTION(R, SetPocketCaptureInstance, Callable, {"PocketCapture"});
}

void UQD_CharacterRepresentation::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(RenderImage);
  Collector.AddReferencedObject(Spinner);
  Collector.AddReferencedObject(CameraRenderMaterial);
  Collector.AddReferencedObject(PocketCaptureInstance);
}

void UQD_CharacterRepresentation::BuildWidgetTree() {
  // An overlay stacks its children, so the image and the spinner share one area and visibility
  // decides which of them is seen.
  auto* Root = WidgetTree->ConstructWidget<UOverlay>(UOverlay::StaticClass(), FName("Root"));
  WidgetTree->RootWidget = Root;
  RenderImage = WidgetTree->ConstructWidget<UImage>(UImage::StaticClass(), FName("RenderImage"));
  Root->AddChild(RenderImage.Get());
  Spinner = WidgetTree->ConstructWidget<UCommonUserWidget>(UCommonUserWidget::StaticClass(), FName("Spinner"));
  Root->AddChild(Spinner.Get());
}

void UQD_CharacterRepresentation::NativePreConstruct() {
  Super::NativePreConstruct();
  if (RenderImage) RenderImage->SetBrushFromMaterial(CameraRenderMaterial.Get());
}

void UQD_CharacterRepresentation::InitLevelInstance(UPocketLevelInstance* LevelInstance) {
  // The widgets switch to the loading look before the instance is checked, so an invalid instance
  // leaves the spinner showing.
  if (RenderImage) RenderImage->SetVisibility(ESlateVisibility::Hidden);
  if (Spinner) Spinner->SetVisibility(ESlateVisibility::SelfHitTestInvisible);
  if (!IsValid(LevelInstance)) return;
  // Dropping the previous hook first keeps a second call with the same instance from binding
  // LevelReadyHook twice.
  LevelInstance->RemoveReadyCallback(LevelReadyHandle);
  // If the level is already ready, LevelReadyHook runs inside this call and the spinner is gone
  // again before StreamIn is reached.
  LevelReadyHandle = LevelInstance->AddReadyCallback(
      FPocketLevelInstanceEvent::FDelegate::CreateUObject(this, &UQD_CharacterRepresentation::LevelReadyHook));
  LevelInstance->StreamIn();
}

void UQD_CharacterRepresentation::LevelReadyHook(UPocketLevelInstance* LevelInstance) {
  if (RenderImage) RenderImage->SetVisibility(ESlateVisibility::SelfHitTestInvisible);
  if (Spinner) Spinner->SetVisibility(ESlateVisibility::Collapsed);
  OnLevelReady(LevelInstance);
}

void UQD_CharacterRepresentation::DestroyLevelInstance(UPocketLevelInstance* LevelInstance) {
  if (!IsValid(LevelInstance)) return;
  LevelInstance->RemoveReadyCallback(LevelReadyHandle);
  LevelReadyHandle = FDelegateHandle();
  LevelInstance->StreamOut();
}

// Returns the dynamic material on the image's brush. A plain material there is wrapped in a new
// dynamic instance that replaces it on the brush, so the next call finds and reuses that instance.
// The result is null when there is no image or its brush holds no material.
UMaterialInstanceDynamic* UQD_CharacterRepresentation::GetImageDynamicMaterial() {
  if (!RenderImage) return nullptr;
  UObject* Resource = RenderImage->GetBrush().ResourceObject.Get();
  if (auto* Dynamic = Cast<UMaterialInstanceDynamic>(Resource)) return Dynamic;
  auto* Material = Cast<UMaterialInterface>(Resource);
  if (!Material) return nullptr;
  UMaterialInstanceDynamic* Dynamic = UMaterialInstanceDynamic::Create(Material, this);
  RenderImage->SetBrushFromMaterial(Dynamic);
  return Dynamic;
}

void UQD_CharacterRepresentation::SetPocketCaptureInstance(UPocketCapture* PocketCapture) {
  // Stored before the checks below, so NativeTick captures even when the image has no material to
  // show the result. Passing null stops the captures, while the material keeps the textures it was
  // last given.
  PocketCaptureInstance = PocketCapture;
  UMaterialInstanceDynamic* Material = GetImageDynamicMaterial();
  if (!Material || !IsValid(PocketCapture)) return;
  Material->SetTextureParameterValue(FName("Diffuse"), PocketCapture->GetOrCreateDiffuseRenderTarget());
  Material->SetTextureParameterValue(FName("AlphaMask"), PocketCapture->GetOrCreateAlphaMaskRenderTarget());
}

void UQD_CharacterRepresentation::NativeTick(const FGeometry& MyGeometry, float InDeltaTime) {
  Super::NativeTick(MyGeometry, InDeltaTime);
  UPocketCapture* Capture = PocketCaptureInstance.Get();
  if (!IsValid(Capture)) return;
  Capture->CaptureDiffuse();
  Capture->CaptureAlphaMask();
}
