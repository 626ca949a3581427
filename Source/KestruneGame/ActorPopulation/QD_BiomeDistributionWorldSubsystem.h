#pragma once
// UQD_BiomeDistributionWorldSubsystem: which share of a cell each micro-biome covers. A request
// samples the voxel layer's biome metadata on a grid over the cell, off the game thread, turns
// the weights into shares and caches the answer per cell on the game thread. The cache keeps the
// cells near players only: past MaxCachedCells the least recently asked cell leaves, so a long
// walk does not grow it. Shown on the debug display under "BiomeDistribution".

#include <functional>

#include "Core/CoreMinimal.h"
#include "Core/Math/Vector2D.h"
#include "Object/Class.h"
#include "Voxel/VoxelLayers.h"
#include "World/WorldSubsystem.h"

class AHUD;
class FDebugDisplayInfo;
class UCanvas;
class UVoxelFloatMetadata;
class UVoxelMetadata;

struct FQD_BiomeDistributionResult {
  QD_STRUCT(FQD_BiomeDistributionResult)
  // Metadata to share (0 to 1); the shares of one result add up to 1, or there are none.
  TMap<TObjectPtr<UVoxelMetadata>, float> BiomeDistribution;
};

using FQD_OnBiomeDistributionReady = std::function<void(const FQD_BiomeDistributionResult&)>;

struct FQD_BiomeDistributionRequest {
  FVector2D Center = FVector2D::ZeroVector;
  FVector2D HalfExtents = FVector2D::ZeroVector;
  float SampleSpacing = 0.f;
  // Empty: the subsystem's own layer and metadata.
  TOptional<FVoxelStackLayer> StackLayer;
  TOptional<TArray<UVoxelFloatMetadata*>> Metadata;
  // Evaluate the samples on the game thread rather than on the worker that sampled them.
  bool bEvaluateOnGameThread = false;
};

// One sample position's (metadata, weight) pairs.
struct FQD_BiomeSample {
  TArray<std::pair<const UVoxelMetadata*, float>> Weights;
};

class UQD_BiomeDistributionWorldSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_BiomeDistributionWorldSubsystem, UWorldSubsystem)

  // Cells near up to eight players at the largest sample radius fit many times over.
  static constexpr int32 MaxCachedCells = 512;
  // More samples than a 300 m cell at 1 m spacing is a malformed request, not a query.
  static constexpr int64 MaxSamplesPerRequest = 300 * 300;

  static UQD_BiomeDistributionWorldSubsystem* Get(const UObject* WorldContextObject);

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  // Answers from the cache before returning, or later on the game thread once sampled. A
  // subsystem gone meanwhile never answers.
  void RequestBiomeDistribution(const FQD_BiomeDistributionRequest& Request, FQD_OnBiomeDistributionReady Callback);
  const FQD_BiomeDistributionResult* FindCachedResult(const FIntPoint& Cell) const;
  int32 GetNumCachedResults() const { return Num(CachedBiomeDistributions); }

  // Grid positions (i x s, j x s) inside the box, both edges included; empty for a bad spacing
  // or too many samples.
  static TArray<FVector2D> MakeSamplePositions(const FVector2D& Center, const FVector2D& HalfExtents, float Spacing);
  // Weights of at least 1e-4 summed per metadata, divided by the grand total.
  static FQD_BiomeDistributionResult EvaluateSamples(const TArray<FQD_BiomeSample>& Samples);
  // Worker-side completion: evaluates and queues StoreDistributionResult on the game thread.
  static void OnDistributionSamplesReady(const TArray<FQD_BiomeSample>& Samples, FIntPoint CacheKey,
                                         TWeakObjectPtr<UQD_BiomeDistributionWorldSubsystem> WeakSubsystem,
                                         FQD_OnBiomeDistributionReady Callback);
  void StoreDistributionResult(FQD_BiomeDistributionResult Result, FIntPoint CacheKey, const FQD_OnBiomeDistributionReady& Callback);

  void DisplayDebug(UCanvas* Canvas, const FVector& ViewLocation) const;

  TMap<FIntPoint, FQD_BiomeDistributionResult> CachedBiomeDistributions;

 private:
  void GatherSamplingSources();
  void OnShowDebugInfo(AHUD* HUD, UCanvas* Canvas, const FDebugDisplayInfo& DisplayInfo);
  void Touch(const FIntPoint& Cell);
  void EvictLeastRecentlyUsed();

  FVoxelStackLayer StackLayer;
  TArray<TWeakObjectPtr<UVoxelFloatMetadata>> BiomeMetadata;
  TMap<FIntPoint, uint64> LastUse;
  uint64 UseCounter = 0;
};
