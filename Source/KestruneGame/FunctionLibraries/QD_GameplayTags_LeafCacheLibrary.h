#pragma once
// A caller-owned cache of tag filters: which tags of a container fall under a root tag.

#include "Tags/GameplayTagContainer.h"

struct FQD_GameplayTags_LeafCacheEntry {
  // The explicit tag count of the container the entry was made from.
  int32 ExplicitTagCount = 0;
  FGameplayTagContainer Leaves;
};

struct FQD_GameplayTags_LeafCache {
  QD_STRUCT(FQD_GameplayTags_LeafCache)
  TMap<FGameplayTag, FQD_GameplayTags_LeafCacheEntry> Entries;
};

class UQD_GameplayTags_LeafCacheLibrary : public UObject {
  QD_CLASS(UQD_GameplayTags_LeafCacheLibrary, UObject)
  // The tags of From that are Root or lie under it. The result is reused while From holds as
  // many explicit tags as when it was made: a container whose tags change without changing
  // their number gets the old answer.
  static void GetAllLeafTagsFrom(FQD_GameplayTags_LeafCache& Cache, const FGameplayTag& Root,
                                 const FGameplayTagContainer& From, FGameplayTagContainer& OutLeaves);
};
