/*
 * Holds the current shader platform and two lookup tables, virtual folders and shader types, whose
 * changes and lookups share one mutex.
 */
#include "Render/ShaderCore.h"

#include <mutex>

namespace {
FShaderPlatformInfo GPlatform;
std::mutex GTablesLock;
TMap<FString, FString> GMappings;
// A function-local static is built on first use, so registering during static initialisation
// elsewhere finds a live table.
TMap<FName, FGlobalShaderType>& ShaderTypes() {
  static TMap<FName, FGlobalShaderType> Types;
  return Types;
}
}  // namespace

namespace ShaderPlatform {
const FShaderPlatformInfo& Get() { return GPlatform; }
void SetForTesting(const FShaderPlatformInfo& Info) { GPlatform = Info; }
void ResetForTesting() { GPlatform = FShaderPlatformInfo(); }
}  // namespace ShaderPlatform

namespace ShaderDirectories {
bool AddShaderSourceDirectoryMapping(const FString& VirtualDirectory, const FString& RealDirectory) {
  std::lock_guard Guard(GTablesLock);
  // The empty test has to precede the read of the first character.
  if (VirtualDirectory.empty() || VirtualDirectory[0] != '/' || GMappings.contains(VirtualDirectory)) return false;
  GMappings[VirtualDirectory] = RealDirectory;
  return true;
}
void ResetAllShaderSourceDirectoryMappings() {
  std::lock_guard Guard(GTablesLock);
  GMappings.clear();
}
FString FindMapping(const FString& VirtualDirectory) {
  std::lock_guard Guard(GTablesLock);
  auto It = GMappings.find(VirtualDirectory);
  return It == GMappings.end() ? FString() : It->second;
}
const TMap<FString, FString>& GetMappings() { return GMappings; }
}  // namespace ShaderDirectories

bool FGlobalShaderType::ShouldCompile(int32 PermutationId, const FShaderPlatformInfo& Platform) const {
  // Valid ids run from 0 to NumPermutations - 1, so with the default of 1 only id 0 passes. This
  // holds even when no predicate is set.
  if (PermutationId < 0 || PermutationId >= NumPermutations) return false;
  return !ShouldCompilePermutation || ShouldCompilePermutation(PermutationId, Platform);
}

namespace GlobalShaderTypes {
void Register(FGlobalShaderType Type) {
  std::lock_guard Guard(GTablesLock);
  // Copied before the move, so the key does not depend on a moved-from Type.
  const FName Name = Type.Name;
  ShaderTypes()[Name] = std::move(Type);
}
const FGlobalShaderType* Find(FName Name) {
  std::lock_guard Guard(GTablesLock);
  auto It = ShaderTypes().find(Name);
  return It == ShaderTypes().end() ? nullptr : &It->second;
}
}  // namespace GlobalShaderTypes
