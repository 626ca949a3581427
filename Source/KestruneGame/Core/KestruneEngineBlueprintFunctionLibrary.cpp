/*
 * Answers script queries about the running build, asset types and loaded classes through stateless
 * static functions, so no call order matters. Build facts are fixed at compile time by macros and
 * preprocessor branches. The two registration blocks expose the enum and the functions to
 * reflection, and ToString later reads the names registered there. BranchNameFrom is not
 * registered, so only C++ reaches it.
 */
#include "KestruneGame/Core/KestruneEngineBlueprintFunctionLibrary.h"

#include "Core/Hash.h"
#include "Object/Reflection.h"

// The build system may name the branch and change; a local build has neither.
#ifndef QD_BUILD_BRANCH_NAME
#define QD_BUILD_BRANCH_NAME "++SkarnvikDruvels+Main"
#endif
#ifndef QD_BUILD_CHANGELIST
// Must expand to a number because GetCurrentChangelist passes it to std::to_string; the default
// gives "0".
#define QD_BUILD_CHANGELIST 0
#endif

QD_IMPLEMENT_ENUM(EKestruneBuildConfiguration, KestruneGame) {
  E.Value("EKestruneBuildConfiguration::Unknown", int64(EKestruneBuildConfiguration::Unknown));
  E.Value("EKestruneBuildConfiguration::Debug", int64(EKestruneBuildConfiguration::Debug));
  E.Value("EKestruneBuildConfiguration::DebugGame", int64(EKestruneBuildConfiguration::DebugGame));
  E.Value("EKestruneBuildConfiguration::Development", int64(EKestruneBuildConfiguration::Development));
  E.Value("EKestruneBuildConfiguration::Shipping", int64(EKestruneBuildConfiguration::Shipping));
  E.Value("EKestruneBuildConfiguration::Test", int64(EKestruneBuildConfiguration::Test));
}

QD_IMPLEMENT_CLASS(UKestruneEngineBlueprintFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  const EFunctionFlags Pure = FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure;
  QD_FUNCTION(R, GetPrimaryAssetTypeHash, Pure, {"Key"});
  QD_FUNCTION(R, FindFirstClass, Pure, {"ClassName"});
  QD_FUNCTION(R, GetBranchName, Pure, {"WithStreamRoot"});
  QD_FUNCTION(R, GetBuildConfiguration, Pure);
  QD_FUNCTION(R, GetBuildDate, Pure);
  QD_FUNCTION(R, GetBuildDateAndTime, Pure);
  QD_FUNCTION(R, GetCurrentChangelist, Pure);
  QD_FUNCTION(R, GetPrimaryAssetType, Pure, {"Object"});
  QD_FUNCTION(R, IsShippingOrTest, Pure);
  QD_FUNCTION(R, ToString, Pure, {"BuildConfiguration"});
}

// Type goes in first and name second; keep that order, since a swap may change the hash of the
// same id.
uint32 UKestruneEngineBlueprintFunctionLibrary::GetPrimaryAssetTypeHash(const FPrimaryAssetId& Key) {
  const uint32 TypeHash = FCrc::Strihash_DEPRECATED(Key.PrimaryAssetType.ToString());
  const uint32 NameHash = FCrc::Strihash_DEPRECATED(Key.PrimaryAssetName.ToString());
  return HashCombine(TypeHash, NameHash);
}

UClass* UKestruneEngineBlueprintFunctionLibrary::FindFirstClass(const FString& ClassName) {
  return ClassName.empty() ? nullptr : FindClassByName(FName(ClassName));
}

// With "++Proj+" the last slash ends the string, so the whole "//Proj/" comes back rather than an
// empty name. A name without a slash also returns whole.
FString UKestruneEngineBlueprintFunctionLibrary::BranchNameFrom(const FString& RawBranchName, bool WithStreamRoot) {
  FString Branch = RawBranchName;
  for (char& C : Branch) {
    if (C == '+') C = '/';
  }
  if (WithStreamRoot) return Branch;
  const size_t Slash = Branch.rfind('/');
  if (Slash == FString::npos || Slash + 1 >= Branch.size()) return Branch;
  return Branch.substr(Slash + 1);
}

FString UKestruneEngineBlueprintFunctionLibrary::GetBranchName(bool WithStreamRoot) {
  return BranchNameFrom(QD_BUILD_BRANCH_NAME, WithStreamRoot);
}

// Shipping and Test are tested before NDEBUG because optimised builds usually define NDEBUG too
// and would otherwise report Development. Unknown and DebugGame are never returned.
EKestruneBuildConfiguration UKestruneEngineBlueprintFunctionLibrary::GetBuildConfiguration() {
#if defined(QD_BUILD_SHIPPING)
  return EKestruneBuildConfiguration::Shipping;
#elif defined(QD_BUILD_TEST)
  return EKestruneBuildConfiguration::Test;
#elif defined(NDEBUG)
  return EKestruneBuildConfiguration::Development;
#else
  return EKestruneBuildConfiguration::Debug;
#endif
}

// The date is when this source file was last compiled, so an incremental build that skips it keeps
// the old one.
FString UKestruneEngineBlueprintFunctionLibrary::GetBuildDate() { return __DATE__; }

FString UKestruneEngineBlueprintFunctionLibrary::GetBuildDateAndTime() { return FString(__TIME__) + " - " + __DATE__; }

FString UKestruneEngineBlueprintFunctionLibrary::GetCurrentChangelist() { return std::to_string(QD_BUILD_CHANGELIST); }

FPrimaryAssetType UKestruneEngineBlueprintFunctionLibrary::GetPrimaryAssetType(const UObject* Object) {
  if (!IsValid(Object)) return FPrimaryAssetType();
  if (const auto* Asset = Cast<UPrimaryDataAsset>(Object)) {
    const FPrimaryAssetType Type = Asset->GetPrimaryAssetId().PrimaryAssetType;
    if (Type.IsValid()) return Type;
  }
  // Reached by objects that are no primary data asset and by assets whose id has no valid type.
  return FPrimaryAssetType(Object->GetClass()->GetFName());
}

// Relies on Shipping (4) and Test (5) being the highest enumerators; one added above them would
// count as well.
bool UKestruneEngineBlueprintFunctionLibrary::IsShippingOrTest() {
  // Shipping counts too: a test build alone would leave release builds showing development UI.
  return GetBuildConfiguration() >= EKestruneBuildConfiguration::Shipping;
}

FString UKestruneEngineBlueprintFunctionLibrary::ToString(EKestruneBuildConfiguration BuildConfiguration) {
  const FString Name = StaticEnum<EKestruneBuildConfiguration>()->GetNameStringByValue(int64(BuildConfiguration));
  // "EKestruneBuildConfiguration::Test" is cut after its last colon to "Test"; an unqualified name
  // passes unchanged.
  const size_t Colon = Name.rfind(':');
  return Colon == FString::npos ? Name : FString(Name.substr(Colon + 1));
}
