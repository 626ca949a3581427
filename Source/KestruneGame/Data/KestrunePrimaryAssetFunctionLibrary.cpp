/*
 * Turns gameplay tags into primary asset ids and loads the assets behind them, and finds a tag
 * from a class name. The text of a tag is split at one of its dots: the part before is the asset
 * type, the rest the asset name. Loading by tag depends on that split matching the ids known to
 * the asset manager.
 */
#include "KestruneGame/Data/KestrunePrimaryAssetFunctionLibrary.h"

#include "Framework/AssetManager.h"
#include "Framework/AssetRegistry.h"
#include "KestruneGame/Core/QD_GameplayTagMixinLibrary.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestrunePrimaryAssetFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, ConvertGameplayTagToPrimaryAssetId,
             FUNC_Native | FUNC_BlueprintCallable, {"InAssetTag", "TagIndents", "OutAssetId"});
  const EFunctionFlags Pure = FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure;
  QD_FUNCTION(R, GetGameplayTagFromClassName, Pure,
             {"ClassName", "InCategoryTag"});
  QD_FUNCTION(R, GetPrimaryAssetType, Pure, {"InClass"});
  QD_FUNCTION(R, GetPrimaryDataAssetFromGameplayTag,
             FUNC_Native | FUNC_BlueprintCallable, {"InAssetTag", "TagIndents"});
}

bool UKestrunePrimaryAssetFunctionLibrary::ConvertGameplayTagToPrimaryAssetId(const FGameplayTag& InAssetTag,
                                                                              int32 TagIndents,
                                                                              FPrimaryAssetId& OutAssetId) {
  if (!InAssetTag.IsValid()) return false;
  const FString Text = InAssetTag.GetTagName().ToString();
  // Segment ends: Ends[k] is where the ancestor of depth k + 1 stops.
  TArray<size_t> Ends;
  // For "A.B.C" the ends are 1 and 3 and the depth is 3. TagIndents 1 gives type "A" and name
  // "B.C"; TagIndents 2 gives type "A.B" and name "C".
  for (size_t Pos = Text.find('.'); Pos != FString::npos; Pos = Text.find('.', Pos + 1)) Ends.push_back(Pos);
  const int32 Depth = static_cast<int32>(Ends.size()) + 1;
  if (Depth < 2) return false;
  // Two-level tags always take the root as their type.
  const int32 TypeDepth = Depth < 3 ? 1 : TagIndents;
  // At least one segment has to remain for the name, so TagIndents 3 fails for "A.B.C". OutAssetId
  // is left untouched on failure.
  if (TypeDepth < 1 || TypeDepth >= Depth) return false;
  const size_t TypeEnd = Ends[static_cast<size_t>(TypeDepth - 1)];
  OutAssetId = FPrimaryAssetId(FPrimaryAssetType(FName(Text.substr(0, TypeEnd))), FName(Text.substr(TypeEnd + 1)));
  return true;
}

FGameplayTag UKestrunePrimaryAssetFunctionLibrary::GetGameplayTagFromClassName(FName ClassName,
                                                                            const FGameplayTag& InCategoryTag) {
  const FString Text = ClassName.ToString();
  const size_t Underscore = Text.find('_');
  if (Underscore == FString::npos || !InCategoryTag.IsValid()) return FGameplayTag();
  // Only the first underscore splits: "Tool_Axe_Big" looks for "Axe_Big". The key is compared with
  // the last segment of each gathered tag, and the first match wins.
  const FName Key(Text.substr(Underscore + 1));
  TArray<const FGameplayTagNode*> Leaves;
  UQD_GameplayTagMixinLibrary::GatherSubTagNodes(UGameplayTagsManager::Get().FindTagNode(InCategoryTag), Leaves, false);
  for (const FGameplayTagNode* Leaf : Leaves) {
    if (Leaf->GetSimpleTagName() == Key) return Leaf->GetCompleteTag();
  }
  return FGameplayTag();
}

FPrimaryAssetType UKestrunePrimaryAssetFunctionLibrary::GetPrimaryAssetType(const UClass* InClass) {
  // The id is asked of the class default object, so no instance is needed; null or a class that is
  // not a primary data asset gives an empty type.
  const auto* Default = InClass ? Cast<UPrimaryDataAsset>(InClass->GetDefaultObject()) : nullptr;
  return Default ? Default->GetPrimaryAssetId().PrimaryAssetType : FPrimaryAssetType();
}

UPrimaryDataAsset* UKestrunePrimaryAssetFunctionLibrary::GetPrimaryDataAssetFromGameplayTag(const FGameplayTag& InAssetTag,
                                                                                          int32 TagIndents) {
  FPrimaryAssetId Id;
  // The conversion runs first because it fills Id for the lookup below.
  if (!ConvertGameplayTagToPrimaryAssetId(InAssetTag, TagIndents, Id) || !UAssetManager::IsInitialized()) return nullptr;
  FAssetData Data;
  if (!UAssetManager::Get().GetPrimaryAssetData(Id, Data) || !Data.IsValid()) return nullptr;
  // Loads synchronously when the asset is not in memory, so the caller may wait on disk.
  return Cast<UPrimaryDataAsset>(Data.GetSoftObjectPath().TryLoad());
}
