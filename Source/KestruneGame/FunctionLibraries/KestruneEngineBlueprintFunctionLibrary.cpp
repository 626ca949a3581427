/*
 * Gives scripts a single 32-bit hash for a primary asset id, built from the text of its two parts.
 */
#include "FunctionLibraries/KestruneEngineBlueprintFunctionLibrary.h"

#include "Core/Hash.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestruneEngineBlueprintFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  R.Function("GetPrimaryAssetTypeHash", &UKestruneEngineBlueprintFunctionLibrary::GetPrimaryAssetTypeHash,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure, {"Key"});
}

uint32 UKestruneEngineBlueprintFunctionLibrary::GetPrimaryAssetTypeHash(const FPrimaryAssetId& Key) {
  const uint32 TypeHash = FCrc::Strihash_DEPRECATED(Key.PrimaryAssetType.ToString());
  const uint32 NameHash = FCrc::Strihash_DEPRECATED(Key.PrimaryAssetName.ToString());
  // Keep the type first: HashCombine need not give the same value with its arguments swapped.
  return HashCombine(TypeHash, NameHash);
}
