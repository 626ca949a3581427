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
  // The leaf under InCategoryTag whose own name is the class name's text after its first "_"
  // (BP_Vuzare gives Vuzare); the empty tag when none matches or the name has no "_".
  static FGameplayTag GetGameplayTagFromClassName(FName ClassName, const FGameplayTag& InCategoryTag);
  // The primary asset type the class's default object reports; none for no class.
  static FPrimaryAssetType GetPrimaryAssetType(const UClass* InClass);
  // Converts the tag to an id and loads that asset synchronously; none when any step fails.
  static UPrimaryDataAsset* GetPrimaryDataAssetFromGameplayTag(const FGameplayTag& InAssetTag, int32 TagIndents);
};
