/*
 * Plain presentation data with getters that hand it out unchanged. Nothing is computed or checked
 * here, so a text left unset comes back empty.
 */
#pragma once
// One kind of processing station as the interface presents it: its texts, icons and category.

#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "Tags/GameplayTag.h"

// Recipes point here through their Processing field, so an edit to one definition shows for every
// recipe that shares it.
class UQD_ProcessingDefinition : public UKestrunePrimaryDataAsset {
  QD_CLASS(UQD_ProcessingDefinition, UKestrunePrimaryDataAsset)

  FGameplayTag GetSubCategory() const { return SubCategory; }
  // This and the other getters return by value, so a caller that alters the result leaves the
  // asset as it was.
  FText GetDisplayName() const { return DisplayName; }
  FText GetDisplayNameAdjective() const { return DisplayNameAdjective; }
  FText GetAddItemText() const { return AddItemText; }
  FText GetOperateText() const { return OperateText; }
  FText GetOccupiedText() const { return OccupiedText; }
  FText GetStationLacksProcessableItemText() const { return StationLacksProcessableItemText; }
  FText GetStationIsFullText() const { return StationIsFullText; }
  FText GetPlayerLacksProcessableItemText() const { return PlayerLacksProcessableItemText; }

  FGameplayTag SubCategory;
  FText DisplayName;
  FText DisplayNameAdjective;
  FText AddItemText;
  FText OperateText;
  // Typed as plain objects: code that draws an icon must first find out which kind of asset it
  // holds.
  TObjectPtr<UObject> IconDefault;
  TObjectPtr<UObject> IconInactive;
  TObjectPtr<UObject> IconPaper;
  FText OccupiedText;
  FText StationLacksProcessableItemText;
  FText StationIsFullText;
  FText PlayerLacksProcessableItemText;
};
