#pragma once
// The GPU side as a record: textures are identities with a float per texel, and every pass a
// render graph would run (compute dispatch, raster draw, copy) is kept with its name, shader,
// permutation and parameters, so that callers' decisions can be read back. CPU kernels may run
// beside a recorded pass to fill the textures it writes.

#include <memory>

#include "Core/CoreMinimal.h"
#include "Core/Math/IntVector.h"

// A GPU texture: a new identity whenever a resource is (re)created.
struct FRHITexture {
  FString Name;
  FIntVector Size;
  TArray<float> Texels;  // one float per texel, X fastest
  uint64 Id = 0;

  static std::shared_ptr<FRHITexture> Create(const FString& Name, const FIntVector& Size);
  float& At(int32 X, int32 Y, int32 Z) {
    return Texels[(static_cast<size_t>(Z) * static_cast<size_t>(Size.Y) + static_cast<size_t>(Y)) * static_cast<size_t>(Size.X) +
                  static_cast<size_t>(X)];
  }
  float At(int32 X, int32 Y, int32 Z) const { return const_cast<FRHITexture*>(this)->At(X, Y, Z); }
};
using FTextureRHIRef = std::shared_ptr<FRHITexture>;

enum class ERecordedPassKind : uint8 { Compute, Raster, Copy };

struct FRecordedPass {
  ERecordedPassKind Kind = ERecordedPassKind::Compute;
  FString EventName;
  FName Shader;
  int32 PermutationId = 0;
  FIntVector GroupCount;
  // Parameters by name: numbers flattened in order (vectors and buffers element by element),
  // resources by the name they were registered under.
  TMap<FName, TArray<double>> Values;
  TMap<FName, FString> Resources;

  double Value(FName Name, int32 Index = 0) const;
  bool HasValue(FName Name) const { return Values.contains(Name); }
};

// Every pass run in the process, newest last (the latest few thousand).
namespace RenderPassRecorder {
void Record(FRecordedPass Pass);
const TArray<FRecordedPass>& GetPasses();
void Clear();
int32 CountPasses(const FString& EventName);
}  // namespace RenderPassRecorder
