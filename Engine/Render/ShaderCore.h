#pragma once
// Shaders as tables: virtual shader folders mapped to real ones, the global shader types a
// module registers (source file, entry point, permutation count and which permutations and
// platforms compile), and the shader platform the renderer runs on. Headless nothing compiles;
// the platform is a setting tools and tests choose.

#include <functional>

#include "Core/CoreMinimal.h"

enum class ERHIFeatureLevel : uint8 { ES3_1 = 0, SM5 = 1, SM6 = 2 };

struct FShaderPlatformInfo {
  ERHIFeatureLevel MaxFeatureLevel = ERHIFeatureLevel::SM5;
  bool bForwardShading = false;
  bool bSubstrate = false;
};

namespace ShaderPlatform {
// The running renderer's platform (SM5, deferred shading, no Substrate by default).
const FShaderPlatformInfo& Get();
void SetForTesting(const FShaderPlatformInfo& Info);
void ResetForTesting();
}  // namespace ShaderPlatform

namespace ShaderDirectories {
// False (and unchanged) when the virtual folder is already mapped or does not start with "/".
bool AddShaderSourceDirectoryMapping(const FString& VirtualDirectory, const FString& RealDirectory);
void ResetAllShaderSourceDirectoryMappings();
// The real folder of a virtual one; empty when unmapped.
FString FindMapping(const FString& VirtualDirectory);
const TMap<FString, FString>& GetMappings();
}  // namespace ShaderDirectories

enum class EShaderFrequency : uint8 { Compute, Pixel, Vertex };

struct FGlobalShaderType {
  FName Name;
  FString SourceFile;
  FString EntryPoint;
  EShaderFrequency Frequency = EShaderFrequency::Compute;
  int32 NumPermutations = 1;
  // Whether a permutation compiles for a platform; none compiles everything.
  std::function<bool(int32 PermutationId, const FShaderPlatformInfo&)> ShouldCompilePermutation;

  bool ShouldCompile(int32 PermutationId, const FShaderPlatformInfo& Platform) const;
};

namespace GlobalShaderTypes {
// Replaces a type of the same name.
void Register(FGlobalShaderType Type);
const FGlobalShaderType* Find(FName Name);
}  // namespace GlobalShaderTypes
