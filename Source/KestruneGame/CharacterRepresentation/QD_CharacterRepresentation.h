#pragma once
// Shows a character rendered live in a separate pocket level: a spinner while the level
// streams in, then the capture's render targets through a material on an image. Scripts make
// the level instance and the capture object; the widget captures every frame once it has one.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Tags/GameplayTag.h"
#include "UI/CommonActivatableWidget.h"

class UImage;
class UMaterialInstanceDynamic;
class UMaterialInterface;
class UPocketCapture;
class UPocketLevelInstance;

class UQD_CharacterRepresentation : public UCommonUserWidget {
  QD_CLASS(UQD_CharacterRepresentation, UCommonUserWidget)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

 public:
  void InitLevelInstance(UPocketLevelInstance* LevelInstance);
  void LevelReadyHook(UPocketLevelInstance* LevelInstance);
  void DestroyLevelInstance(UPocketLevelInstance* LevelInstance);
  void SetPocketCaptureInstance(UPocketCapture* PocketCapture);

  // Script event: the pocket level is ready.
  virtual void OnLevelReady(UPocketLevelInstance* LevelInstance) {}

  TObjectPtr<UImage> RenderImage;
  TObjectPtr<UCommonUserWidget> Spinner;
  TObjectPtr<UMaterialInterface> CameraRenderMaterial;
  FGameplayTag CharacterPocketWorldGameplayTag;
  TObjectPtr<UPocketCapture> PocketCaptureInstance;

 protected:
  void BuildWidgetTree() override;
  void NativePreConstruct() override;
  void NativeTick(const FGeometry& MyGeometry, float InDeltaTime) override;

 private:
  UMaterialInstanceDynamic* GetImageDynamicMaterial();

  FDelegateHandle LevelReadyHandle;
};
