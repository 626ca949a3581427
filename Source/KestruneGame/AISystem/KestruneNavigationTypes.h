#pragma once
// Tiles of the navigation grid, the generation settings of an agent, the navigation data
// assets and the result of following a path.

#include "AI/PathFollowingTypes.h"
#include "Core/Math/IntVector.h"
#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "Object/SubclassOf.h"

class AActor;
class UKestrunePathFollower;

#include "KestruneGame/AISystem/RuzavGridTypes.h"

enum class ETraceShape : uint8 { Line = 0, Sphere = 1, Capsule = 2, Box = 3 };
QD_DECLARE_ENUM(ETraceShape)
enum class ETraceType : uint8 { Single = 0, Multi = 1, Any = 2, Blocking = 3 };
QD_DECLARE_ENUM(ETraceType)

// One collision query of the grid analysis, described as data.
struct FTraceProfile {
  QD_STRUCT(FTraceProfile)
  FName CollisionProfile = "Druvel";
  ETraceShape ShapeType = ETraceShape::Line;
  ETraceType TraceType = ETraceType::Multi;
  bool TraceComplexAndSimple = false;
  bool TraceComplex = true;
  bool SkipNarrowPhase = false;
  bool FindInitialOverlaps = true;
  bool ReturnPhysicalMaterial = false;
  // The query's mobility filter (0: any); not reflected.
  int32 QueryMobility = 0;
  bool IgnoreBlocks = false;
  bool IgnoreTouches = true;
};

struct FTraceShapeArgs {
  QD_STRUCT(FTraceShapeArgs)
  ETraceShape CollisionShapeType = ETraceShape::Line;
  float Radius = 0.f;
  float Extent = 0.f;
};

// A worker's own copy of a trace-profile asset, taken on the game thread.
struct FNavTraceProfilesCopy {
  FTraceProfile OctreeOverlapProfile;
  FTraceProfile NeighborTraceProfile;
  float MergeImpactPointsTolerance = 10.f;
  float MergeNormalsTolerance = 0.8f;
  FTraceProfile SurfaceTraceProfile;
  int32 CapsuleTries = 5;
  FTraceProfile CharacterCapsuleOverlapProfile;
  float DistanceToTargetThreshold = 2.f;
  FTraceProfile GridConnectionProfile;
};

// The collision queries of one agent profile's analysis.
class UNavGenerationDataTraceProfiles : public UPrimaryDataAsset {
  QD_CLASS(UNavGenerationDataTraceProfiles, UPrimaryDataAsset)
  FTraceProfile OctreeOverlapProfile;
  FTraceProfile NeighborTraceProfile;
  float MergeImpactPointsTolerance = 10.f;
  float MergeNormalsTolerance = 0.8f;
  FTraceProfile SurfaceTraceProfile;
  int32 CapsuleTries = 5;
  FTraceProfile CharacterCapsuleOverlapProfile;
  float DistanceToTargetThreshold = 2.f;
  FTraceProfile GridConnectionProfile;

  // A copy with every profile's collision profile set to the given one: each analysis queries
  // with its own copy, so an asset that several profiles share is never written while workers
  // read it.
  FNavTraceProfilesCopy MakeAnalysisCopy(FName CollisionProfile) const;
};

struct FNavGenerationData {
  QD_STRUCT(FNavGenerationData)
  int32 GridSize = 16;
  int32 TileSize = 100;
  FIntVector CharacterGridCoverage = FIntVector(1, 1, 1);
  float MaxWalkableSlopeAngle = 35.f;
  float MaxHangingAngle = 91.f;
  float MaxStepHeight = 35.f;
  float CharacterCapsuleHalfHeight = 50.f;
  float CharacterCapsuleRadius = 25.f;
  bool TraceMoveSimulationAsync = false;
  int32 TileIterationsPerGameFrame = 10;
  FName CollisionProfile = "Nav_SmallCharacter";
  TObjectPtr<UNavGenerationDataTraceProfiles> TraceProfiles;
  // With bAddOffset the value grows by 0.05.
  float GetCharacterCapsuleHalfHeight(bool bAddOffset) const { return CharacterCapsuleHalfHeight + (bAddOffset ? 0.05f : 0.f); }
  float GetCharacterCapsuleRadius(bool bAddOffset) const { return CharacterCapsuleRadius + (bAddOffset ? 0.05f : 0.f); }
};

// One agent profile.
class UNavGenerationDataAsset : public UPrimaryDataAsset {
  QD_CLASS(UNavGenerationDataAsset, UPrimaryDataAsset)
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  FNavGenerationData GetNavGenerationData() const { return NavGenerationData; }
  // Resets the editor navigation actors that use the profile (none in a game).
  void ResetGrid();
  // The editor navigation actors working on the profile; each adds itself as it ticks.
  TArray<TWeakObjectPtr<AActor>> EditorNavSystems;

  float DefaultAcceptableRadius = 5.f;
  int32 GridTileSearches = 2;
  float GridTilePartPathfindingGreediness = 0.f;
  float TilePathfindingGreediness = 0.f;
  bool UseFunnelSmoothing = true;
  bool UseHierarchicalSearch = false;
  int32 HierarchicalRefinementPasses = 1;
  float LOSCheckRadius = 50.f;
  uint8 LOSCollisionChannel = 3;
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
