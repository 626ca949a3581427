#pragma once
// Latent voxel queries: an object asks for the height, normal, surface types and metadata
// values of a layer at a point; the answer arrives on a later frame through the world's latent
// action manager, filed under the object and action id 0.

#include <functional>

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Voxel/VoxelLayers.h"

struct FVoxelSeed {
  QD_STRUCT(FVoxelSeed)
  FVoxelSeed() = default;
  explicit FVoxelSeed(int32 InSeed) : Seed(InSeed) {}
  int32 Seed = 0;
};

// A value of a voxel graph pin; metadata values are floats.
struct FVoxelPinValue {
  QD_STRUCT(FVoxelPinValue)
  float Float = 0.f;
  float GetFloat() const { return Float; }
};

struct FVoxelQueryResult {
  QD_STRUCT(FVoxelQueryResult)
  float Value = 0.f;
  FVector Normal = FVector(0.0, 0.0, 1.0);
  TArray<FName> SurfaceTypes;
  TMap<TObjectPtr<UVoxelMetadata>, FVoxelPinValue> MetadataToValue;
};

namespace QD::Voxel {
inline constexpr int32 QueryActionId = 0;
// Starts the query; false when the owner has no world. OnDone runs on the game thread unless
// the action is aborted first.
bool StartLatentQuery(UObject* Owner, const FVoxelStackLayer& Layer, const FVector2D& Position,
                      const TArray<UVoxelMetadata*>& Metadatas, std::function<void(const FVoxelQueryResult&)> OnDone);
}  // namespace QD::Voxel
