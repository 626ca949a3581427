/*
 * Splits a gameplay tag's text at one of its dots, giving the part before it as the asset type and
 * the part after it as the asset name. It first collects the dot positions, then uses the
 * requested depth to pick one of them.
 */
#include "FunctionLibraries/KestrunePrimaryAssetFunctionLibrary.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestrunePrimaryAssetFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  R.Function("ConvertGameplayTagToPrimaryAssetId",
             &UKestrunePrimaryAssetFunctionLibrary::ConvertGameplayTagToPrimaryAssetId,
             FUNC_Native | FUNC_BlueprintCallable, {"InAssetTag", "TagIndents", "OutAssetId"});
}

bool UKestrunePrimaryAssetFunctionLibrary::ConvertGameplayTagToPrimaryAssetId(const FGameplayTag& InAssetTag,
                                                                              int32 TagIndents,
                                                                              FPrimaryAssetId& OutAssetId) {
  if (!InAssetTag.IsValid()) return false;
  const FString Text = InAssetTag.GetTagName().ToString();
  // Segment ends: Ends[k] is where the ancestor of depth k + 1 stops.
  TArray<size_t> Ends;
  for (size_t Pos = Text.find('.'); Pos != FString::npos; Pos = Text.find('.', Pos + 1)) Ends.push_back(Pos);
  const int32 Depth = static_cast<int32>(Ends.size()) + 1;
  // Without a dot there is nothing left over to serve as a name.
  if (Depth < 2) return false;
  // Two-level tags always take the root as their type.
  const int32 TypeDepth = Depth < 3 ? 1 : TagIndents;
  // Keeps the index below inside Ends, which has Depth - 1 entries; a depth equal to Depth would
  // also leave no name.
  if (TypeDepth < 1 || TypeDepth >= Depth) return false;
  // For A.B.C.D the dots are at 1, 3 and 5 and Depth is 4; with TagIndents 2 this picks Ends[1] =
  // 3, so the type is the first three characters, A.B, and the name starts at 4, C.D.
  const size_t TypeEnd = Ends[static_cast<size_t>(TypeDepth - 1)];
  OutAssetId = FPrimaryAssetId(FPrimaryAssetType(FName(Text.substr(0, TypeEnd))), FName(Text.substr(TypeEnd + 1)));
  return true;
}
