#pragma once
// Engine-side helpers for scripts.

#include "Framework/PrimaryDataAsset.h"
#include "Object/Class.h"

// The configurations a program can be built in, in the engine's order.
enum class EKestruneBuildConfiguration : uint8 {
  Unknown = 0,
  Debug = 1,
  DebugGame = 2,
  Development = 3,
  Shipping = 4,
  Test = 5,
};
QD_DECLARE_ENUM(EKestruneBuildConfiguration)

class UKestruneEngineBlueprintFunctionLibrary : public UObject {
  QD_CLASS(UKestruneEngineBlueprintFunctionLibrary, UObject)

  // The engine's hash combination of the case-insensitive string hashes of the type text and of
  // the name text: ids that differ only in letter case hash alike.
  static uint32 GetPrimaryAssetTypeHash(const FPrimaryAssetId& Key);

  // The first class of that name in memory; none when there is none.
  static UClass* FindFirstClass(const FString& ClassName);
  // The build's branch with "+" read as "/": the whole path with WithStreamRoot, else its last
  // part ("++Proj+Main" gives "Main" or "//Proj/Main").
  static FString GetBranchName(bool WithStreamRoot);
  static FString BranchNameFrom(const FString& RawBranchName, bool WithStreamRoot);
  static EKestruneBuildConfiguration GetBuildConfiguration();
  static FString GetBuildDate();
  static FString GetBuildDateAndTime();
  static FString GetCurrentChangelist();
  // The object's primary asset type, else its class's name; none for no object.
  static FPrimaryAssetType GetPrimaryAssetType(const UObject* Object);
  // True in the builds players get: Shipping and Test.
  static bool IsShippingOrTest();
  // The enumerator's own name ("Shipping").
  static FString ToString(EKestruneBuildConfiguration BuildConfiguration);
};
