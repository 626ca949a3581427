#pragma once
// UQD_CharacterCustomizationColorPicker: a colour swatch of the customization screen; a click
// reports its colour to the screen's native listeners.

#include "Core/Math/Color.h"
#include "Object/Delegates.h"
#include "KestruneGame/UI/Customization/QD_CharacterCustomizationAssetButton.h"

class UImage;

DECLARE_MULTICAST_DELEGATE_OneParam(FQD_OnColorPicked, const FLinearColor&);

class UQD_CharacterCustomizationColorPicker : public UQD_CharacterCustomizationAssetButton {
  QD_CLASS(UQD_CharacterCustomizationColorPicker, UQD_CharacterCustomizationAssetButton)

  // The swatch shows PickColor after each synchronisation.
  void SynchronizeProperties() override;

  TObjectPtr<UImage> ColorVisualizer;
  FLinearColor PickColor = FLinearColor(0.f, 0.f, 0.f, 0.f);
  FQD_OnColorPicked OnColorPicked;

 protected:
  UWidget* BuildButtonContent() override;
  // The base's click handling (script events included) first, then the colour.
  void NativeOnClicked() override;
};
