#pragma once
// UQD_CharacterCustomizationGenericButton: an asset button showing the entry's icon beside its
// name.

#include "KestruneGame/UI/Customization/QD_CharacterCustomizationAssetButton.h"

class UImage;
class UTextBlock;
class UTexture2D;

class UQD_CharacterCustomizationGenericButton : public UQD_CharacterCustomizationAssetButton {
  QD_CLASS(UQD_CharacterCustomizationGenericButton, UQD_CharacterCustomizationAssetButton)

  // Shows the texture at the brush's present size.
  void SetIconImage(UTexture2D* Texture);
  // A live customization asset with a live icon shows that icon at the icon's size; anything
  // else leaves the image as it is.
  void OnAssetLoaded(UObject* Asset) override;

  TObjectPtr<UImage> IconImage;
  TObjectPtr<UTextBlock> NameText;

 protected:
  UWidget* BuildButtonContent() override;
};
