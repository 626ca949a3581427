#pragma once
// The widgets that display a lore entry and one of its additional slots. The lore component
// creates them and hands over the entry or slot; the compendium's scripts fill them in.

#include "UI/CommonActivatableWidget.h"

class UCommonTextBlock;
class UImage;
class UQD_LoreAdditionalSlotData;
class UQD_LoreDataAsset;

class UQD_LoreDataAssetWidget : public UCommonUserWidget {
  QD_CLASS(UQD_LoreDataAssetWidget, UCommonUserWidget)

  // Script event; the native body is empty.
  virtual void ApplyDataAsset(UQD_LoreDataAsset* DataAsset) {}

  // Bound by name from the widget's layout.
  TObjectPtr<UCommonTextBlock> NameContent;
  TObjectPtr<UCommonTextBlock> DescriptionContent;
  TObjectPtr<UImage> DescriptionImage;

 protected:
  void NativeOnInitialized() override;
  // Lets go of the description picture before the widget goes.
  void NativeDestruct() override;
};

class UQD_LoreAdditionalInfoSlotWidget : public UCommonUserWidget {
  QD_CLASS(UQD_LoreAdditionalInfoSlotWidget, UCommonUserWidget)

  // Script event with the slot's unlock state; the native body is empty.
  virtual void ApplyInfo(UQD_LoreAdditionalSlotData* AdditionalInfo, bool bUnlocked) {}
  // Shows the separator without letting it (or its children) take hits.
  void ShowSeparator();

  TObjectPtr<UImage> SeparatorImage;

 protected:
  void NativeOnInitialized() override;
};
