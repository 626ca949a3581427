/*
 * Lays out an icon and a label side by side and fills them when an asset is presented. The label
 * comes from AssetName, which the base class sets before it calls OnAssetLoaded, and the icon from
 * the asset itself.
 */
#include "KestruneGame/UI/Customization/QD_CharacterCustomizationGenericButton.h"

#include "KestruneGame/Character/Customization/QD_CustomizationAssets.h"
#include "Object/Reflection.h"
#include "UI/Image.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"
#include "UI/Texture2D.h"
#include "UI/UserWidget.h"

QD_IMPLEMENT_CLASS(UQD_CharacterCustomizationGenericButton, KestruneGame) {
  QD_PROPERTY(R, IconImage, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_FUNCTION(R, SetIconImage, FUNC_Native | FUNC_BlueprintCallable, {"Texture"});
}

UWidget* UQD_CharacterCustomizationGenericButton::BuildButtonContent() {
  auto* Row = WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), FName("Content"));
  IconImage = WidgetTree->ConstructWidget<UImage>(UImage::StaticClass(), FName("IconImage"));
  IconImage->Brush.ImageSize = FVector2D(24.0, 24.0);
  Row->AddChild(IconImage)->SetVerticalAlignment(VAlign_Center);
  NameText = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("NameText"));
  Row->AddChild(NameText)->SetPadding(FMargin(6.f, 0.f, 0.f, 0.f));
  return Row;
}

void UQD_CharacterCustomizationGenericButton::SetIconImage(UTexture2D* Texture) {
  if (IconImage) IconImage->SetBrushFromTexture(Texture, false);
}

void UQD_CharacterCustomizationGenericButton::OnAssetLoaded(UObject* Asset) {
  // The label is written before the asset is checked, so an entry without an asset still gets its
  // text; an unset name gives an empty label.
  if (NameText) NameText->SetText(FText::FromString(AssetName ? AssetName->ToString() : FString()));
  const auto* Customization = Cast<UQD_BaseCustomizationAsset>(Asset);
  if (!::IsValid(Customization) || !IconImage) return;
  UObject* Icon = Customization->Icon.Get();
  // An icon that is not live now is not waited for; another call is needed to show it later.
  if (!::IsValid(Icon)) return;
  IconImage->SetBrushFromTexture(Icon, true);
}
