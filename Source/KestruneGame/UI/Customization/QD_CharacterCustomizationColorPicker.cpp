/*
 * Builds a button whose content is a single image, tints that image with PickColor on
 * synchronisation, and broadcasts the same colour when clicked.
 */
#include "KestruneGame/UI/Customization/QD_CharacterCustomizationColorPicker.h"

#include "Object/Reflection.h"
#include "UI/Image.h"
#include "UI/UserWidget.h"

QD_IMPLEMENT_CLASS(UQD_CharacterCustomizationColorPicker, KestruneGame) {
  QD_PROPERTY(R, ColorVisualizer, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, PickColor, CPF_Edit | CPF_BlueprintVisible);
}

UWidget* UQD_CharacterCustomizationColorPicker::BuildButtonContent() {
  ColorVisualizer = WidgetTree->ConstructWidget<UImage>(UImage::StaticClass(), FName("ColorVisualizer"));
  ColorVisualizer->Brush.ImageSize = FVector2D(24.0, 24.0);
  return ColorVisualizer;
}

void UQD_CharacterCustomizationColorPicker::NativeOnClicked() {
  Super::NativeOnClicked();
  OnColorPicked.Broadcast(PickColor);
}

void UQD_CharacterCustomizationColorPicker::SynchronizeProperties() {
  Super::SynchronizeProperties();
  // The image is made in BuildButtonContent, so a synchronisation that comes earlier has nothing
  // to tint.
  if (ColorVisualizer) ColorVisualizer->SetColorAndOpacity(PickColor);
}
