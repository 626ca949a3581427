/*
 * Connects two lore widgets to the named elements of their layouts and lets scripts read them.
 * Each looks up its elements once during initialization, and a missing name or another widget type
 * leaves a null pointer, so later uses check first.
 */
#include "KestruneGame/Compendium/QD_LoreWidgets.h"

#include "KestruneGame/Compendium/QD_LoreDataAsset.h"
#include "Object/Reflection.h"
#include "UI/CommonTextBlock.h"
#include "UI/Image.h"

QD_IMPLEMENT_CLASS(UQD_LoreDataAssetWidget, KestruneGame) {
  QD_PROPERTY(R, NameContent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, DescriptionContent, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, DescriptionImage, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}
QD_IMPLEMENT_CLASS(UQD_LoreAdditionalInfoSlotWidget, KestruneGame) {
  QD_PROPERTY(R, SeparatorImage, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_FUNCTION(R, ShowSeparator, FUNC_Native | FUNC_BlueprintCallable);
}

void UQD_LoreDataAssetWidget::NativeOnInitialized() {
  NameContent = Cast<UCommonTextBlock>(GetWidgetFromName("NameContent"));
  DescriptionContent = Cast<UCommonTextBlock>(GetWidgetFromName("DescriptionContent"));
  DescriptionImage = Cast<UImage>(GetWidgetFromName("DescriptionImage"));
  Super::NativeOnInitialized();
}

void UQD_LoreDataAssetWidget::NativeDestruct() {
  // Only the brush's texture is dropped here. The image pointer stays, so a picture has to be set
  // again before one shows.
  if (DescriptionImage) DescriptionImage->SetBrushFromTexture(nullptr);
  Super::NativeDestruct();
}

void UQD_LoreAdditionalInfoSlotWidget::NativeOnInitialized() {
  SeparatorImage = Cast<UImage>(GetWidgetFromName("SeparatorImage"));
  Super::NativeOnInitialized();
}

void UQD_LoreAdditionalInfoSlotWidget::ShowSeparator() {
  // Nothing here hides the separator again, and a layout without one makes this a no-op.
  if (SeparatorImage) SeparatorImage->SetVisibility(ESlateVisibility::SelfHitTestInvisible);
}
