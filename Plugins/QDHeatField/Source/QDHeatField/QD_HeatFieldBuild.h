#pragma once
// The render side of the heat field: one compute shader in two passes. The target pass turns
// the sources into the target heat, kept between updates and redone only when its inputs
// change; the output pass moves the volume's heat towards it, shifting the previous heat along
// when the field followed the camera. CPU kernels stand in for the shader.

#include <memory>

#include "Core/CoreMinimal.h"
#include "Core/Math/IntVector.h"
#include "Core/Math/Vector.h"
#include "Render/RenderGraph.h"

class FTextureRenderTargetResource;

struct FQD_Float4 {
  float X = 0.0f, Y = 0.0f, Z = 0.0f, W = 0.0f;
  bool operator==(const FQD_Float4&) const = default;
};

// Render thread only, after its creation on the game thread.
struct FQD_HeatFieldHistoryState {
  FTextureRHIRef CachedTarget;
  FTextureRHIRef LastTarget;
  TArray<FQD_Float4> CachedSourceData;
  TArray<float> CachedFalloffSamples;
  double CachedCenter[3] = {0.0, 0.0, 0.0};
  float CachedWorldSize = 0.0f;
  float Residual = 1.0f;
};

struct FQD_HeatFieldUpdate {
  std::shared_ptr<FTextureRenderTargetResource> Resource;
  int32 Resolution = 32;
  int32 SourceCount = 0;
  float WorldSize = 3200.0f;
  float BuildupStep = 1.0f;
  float CooldownStep = 1.0f;
  bool bHasHistory = false;
  FIntVector HistoryOffset;
  double FieldCenter[3] = {0.0, 0.0, 0.0};
  std::shared_ptr<FQD_HeatFieldHistoryState> HistoryState;
  TArray<FQD_Float4> SourceData;
  TArray<float> FalloffSamples;
};

namespace QDHeatField {
constexpr int32 SamplesPerSource = 32;
constexpr int32 NumPermutations = 12;
// pass + 2 × multi + 4 × history.
constexpr int32 PermutationId(int32 Pass, int32 Multi, int32 History) { return Pass + 2 * Multi + 4 * History; }
bool IsValidPermutation(int32 PermutationId);
// The "QDBuildHeatField" command's work (render thread).
void BuildHeatField(FQD_HeatFieldUpdate& Update);
}  // namespace QDHeatField
