/*
 * Records which entry the button presents and then calls OnAssetLoaded, in that order, so that an
 * override can already read AssetName.
 */
#include "KestruneGame/UI/Customization/QD_CharacterCustomizationAssetButton.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_CharacterCustomizationAssetButton, KestruneGame) {
  QD_PROPERTY(R, AssetName, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, GetAssetName, Callable | FUNC_BlueprintPure);
  QD_FUNCTION(R, SetNamedAssetToPresent, Callable, {"InAssetName", "Asset"});
  QD_FUNCTION(R, SetUnamedAssetToPresent, Callable, {"Asset"});
  QD_FUNCTION(R, OnAssetLoaded, Callable | FUNC_BlueprintEvent, {"Asset"});
}

void UQD_CharacterCustomizationAssetButton::SetNamedAssetToPresent(FName InAssetName, UObject* Asset) {
  AssetName = InAssetName;
  OnAssetLoaded(Asset);
}

void UQD_CharacterCustomizationAssetButton::SetUnamedAssetToPresent(UObject* Asset) {
  // Unset is not the same as NAME_None: the customization screen passes NAME_None as a real name
  // for the button that empties a slot.
  AssetName.reset();
  OnAssetLoaded(Asset);
}
