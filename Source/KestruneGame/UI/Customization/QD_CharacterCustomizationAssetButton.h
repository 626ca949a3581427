#pragma once
// UQD_CharacterCustomizationAssetButton: a button of the customization screen that remembers
// which collection entry it presents and is told whenever it is given that entry's asset.

#include <optional>

#include "UI/CommonButtonBase.h"

class UQD_CharacterCustomizationAssetButton : public UCommonButtonBase {
  QD_CLASS(UQD_CharacterCustomizationAssetButton, UCommonButtonBase)

  std::optional<FName> GetAssetName() const { return AssetName; }
  void SetNamedAssetToPresent(FName InAssetName, UObject* Asset);
  // For an entry without a name.
  void SetUnamedAssetToPresent(UObject* Asset);
  // Overridable; the base does nothing.
  virtual void OnAssetLoaded(UObject* Asset) {}

  // Unset for an entry without a name.
  std::optional<FName> AssetName;
};
