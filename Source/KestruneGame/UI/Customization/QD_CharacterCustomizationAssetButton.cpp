#include "KestruneGame/UI/Customization/QD_CharacterCustomizationAssetButton.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_CharacterCustomizationAssetButton, KestruneGame) {
  using B = UQD_CharacterCustomizationAssetButton;
  QD_PROPERTY(R, AssetName, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  R.Function("GetAssetName", &B::GetAssetName, Callable | FUNC_BlueprintPure);
  R.Function("SetNamedAssetToPresent", &B::SetNamedAssetToPresent, Callable, {"InAssetName", "Asset"});
  R.Function("SetUnamedAssetToPresent", &B::SetUnamedAssetToPresent, Callable, {"Asset"});
  R.Function("OnAssetLoaded", &B::OnAssetLoaded, Callable | FUNC_BlueprintEvent, {"Asset"});
}

void UQD_CharacterCustomizationAssetButton::SetNamedAssetToPresent(FName InAssetName, UObject* Asset) {
  AssetName = InAssetName;
  OnAssetLoaded(Asset);
}

void UQD_CharacterCustomizationAssetButton::SetUnamedAssetToPresent(UObject* Asset) {
  AssetName.reset();
  OnAssetLoaded(Asset);
}
