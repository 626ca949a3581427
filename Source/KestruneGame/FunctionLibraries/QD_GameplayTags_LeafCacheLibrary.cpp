/*
 * Filters a tag container down to the tags at or below a root, keeping one result per root in a
 * cache that the caller passes in.
 */
#include "KestruneGame/FunctionLibraries/QD_GameplayTags_LeafCacheLibrary.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FQD_GameplayTags_LeafCache, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GameplayTags_LeafCacheLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, GetAllLeafTagsFrom,
             FUNC_Native | FUNC_Static | FUNC_BlueprintCallable, {"Cache", "Root", "From", "OutLeaves"});
}

void UQD_GameplayTags_LeafCacheLibrary::GetAllLeafTagsFrom(FQD_GameplayTags_LeafCache& Cache, const FGameplayTag& Root,
                                                          const FGameplayTagContainer& From,
                                                          FGameplayTagContainer& OutLeaves) {
  const int32 Count = From.Num();
  // The entry does not record which container filled it, so a cache should serve one container
  // only.
  if (auto It = Cache.Entries.find(Root); It != Cache.Entries.end() && It->second.ExplicitTagCount == Count) {
    OutLeaves = It->second.Leaves;
    return;
  }
  FGameplayTagContainer RootContainer;
  RootContainer.AddTag(Root);
  // Creates the entry or reuses the outdated one, whose count and leaves are both overwritten.
  FQD_GameplayTags_LeafCacheEntry& Entry = Cache.Entries[Root];
  Entry.ExplicitTagCount = Count;
  Entry.Leaves = From.Filter(RootContainer);
  OutLeaves = Entry.Leaves;
}
