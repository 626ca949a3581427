#pragma once
// Tiles of the navigation grid, the generation settings of an agent, the navigation data
// assets and the result of following a path.

#include "Core/Math/IntVector.h"
#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "Object/SubclassOf.h"

class UKestrunePathFollower;

// A tile of the navigation grid.
struct FKestruneTile {
  int32 X = 0;
  int32 Y = 0;
  int32 Z = 0;
  bool operator==(const FKestruneTile&) const = default;
  // The tile of a world location: each coordinate floored, then floor-divided by the tile
  // size; a tile size of 0 gives the tile (0, 0, 0).
  static FKestruneTile FromLocation(const FVector& Location, int32 TileSize);
};

struct FNavGenerationData {
  int32 GridSize = 0;
  int32 TileSize = 0;
  FIntVector CharacterGridCoverage;
  float MaxWalkableSlopeAngle = 45.f;
  float MaxHangingAngle = 0.f;
  float MaxStepHeight = 45.f;
  float CharacterCapsuleHalfHeight = 88.f;
  float CharacterCapsuleRadius = 34.f;
  bool TraceMoveSimulationAsync = false;
  int32 TileIterationsPerGameFrame = 0;
  FName CollisionProfile;
  TObjectPtr<UObject> TraceProfiles;
  // With bAddOffset the value grows by 0.05.
  float GetCharacterCapsuleHalfHeight(bool bAddOffset) const { return CharacterCapsuleHalfHeight + (bAddOffset ? 0.05f : 0.f); }
  float GetCharacterCapsuleRadius(bool bAddOffset) const { return CharacterCapsuleRadius + (bAddOffset ? 0.05f : 0.f); }
};

class UNavGenerationDataAsset : public UPrimaryDataAsset {
  QD_CLASS(UNavGenerationDataAsset, UPrimaryDataAsset)
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  int32 GridTileSearches = 0;
  FNavGenerationData NavGenerationData;
};

class UNavigationComponentDataAsset : public UCharacterComponentDataAsset {
  QD_CLASS(UNavigationComponentDataAsset, UCharacterComponentDataAsset)
  TSubclassOf<UObject> PathFollower;
  TObjectPtr<UNavGenerationDataAsset> NavGenerationDataAsset;
  bool UseBlockDetection = false;
  float BlockDetectionDistance = 0.f;
  float BlockDetectionInterval = 0.f;
  int32 BlockDetectionSampleCount = 0;
};

enum class EPathFollowingResult : uint8 { Success = 0, Blocked = 1, OffPath = 2, Aborted = 3, Skipped_DEPRECATED = 4, Invalid = 5 };

namespace FPathFollowingResultFlags {
constexpr uint16 Success = 1 << 0;
constexpr uint16 Blocked = 1 << 1;
constexpr uint16 OffPath = 1 << 2;
constexpr uint16 UserAbort = 1 << 3;
}  // namespace FPathFollowingResultFlags

// Flags, and the code the flags give.
struct FPathFollowingResult {
  FPathFollowingResult() = default;
  explicit FPathFollowingResult(uint16 InFlags);
  explicit FPathFollowingResult(EPathFollowingResult InCode);
  uint16 Flags = 0;
  EPathFollowingResult Code = EPathFollowingResult::Invalid;
  bool IsSuccess() const { return Code == EPathFollowingResult::Success; }
};
