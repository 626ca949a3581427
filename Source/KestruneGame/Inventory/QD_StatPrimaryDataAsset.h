#pragma once
// How the interface shows one item stat tag: its name, description and thumbnail.

#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "Tags/GameplayTag.h"

class UQD_StatPrimaryDataAsset : public UKestrunePrimaryDataAsset {
  QD_CLASS(UQD_StatPrimaryDataAsset, UKestrunePrimaryDataAsset)

  UQD_StatPrimaryDataAsset();

  // The first loaded stat asset whose tag is exactly StatTag; none when no such asset is loaded.
  static UQD_StatPrimaryDataAsset* GetStatDataAssetFromTag(FGameplayTag StatTag);

  FGameplayTag StatTag;
  FText DisplayName;
  FText Description;
  TObjectPtr<UObject> Thumbnail;
};
