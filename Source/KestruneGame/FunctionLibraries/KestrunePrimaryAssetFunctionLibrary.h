#pragma once
// Turns gameplay tags into primary asset ids and back, for scripts and game code.

#include "Framework/PrimaryDataAsset.h"
#include "Tags/GameplayTagContainer.h"

class UKestrunePrimaryAssetFunctionLibrary : public UObject {
  QD_CLASS(UKestrunePrimaryAssetFunctionLibrary, UObject)

  // A.B gives (A, B); for deeper tags the ancestor of depth TagIndents is the type and the
  // rest of the text the name (A.B.C.D with 2 gives (A.B, C.D)). False for the empty tag, a
  // root tag, or an indent that names no proper ancestor; OutAssetId is then left untouched.
  static bool ConvertGameplayTagToPrimaryAssetId(const FGameplayTag& InAssetTag, int32 TagIndents,
                                                 FPrimaryAssetId& OutAssetId);
};
