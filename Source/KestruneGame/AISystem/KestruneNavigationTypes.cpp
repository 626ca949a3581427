/*
 * Registers the trace, generation and agent profile types with reflection and implements the few
 * asset methods that need code. An agent profile holds its generation data by value, and that data
 * points to a trace-profile asset which several profiles may share. MakeAnalysisCopy turns that
 * shared asset into a separate plain value for one analysis, while AddReferencedObjects reports
 * the pointer to the collector.
 */
#include "KestruneGame/AISystem/KestruneNavigationTypes.h"

#include "KestruneGame/AISystem/KestruneEditorNavSystem.h"

#include <cmath>

#include "KestruneGame/AISystem/KestruneAISubsystem.h"
#include "KestruneGame/AISystem/KestruneAITask_MoveTo.h"
#include "KestruneGame/AISystem/KestruneNavigationComponent.h"
#include "KestruneGame/AISystem/KestruneNavigationHelpers.h"
#include "KestruneGame/AISystem/KestrunePathFollower.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Character/QD_CharacterFunctionLibrary.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/GameInstance.h"
#include "World/World.h"

using namespace NavigationHelpers;

// Names and numbers repeat those of the enum class in the header, so a new shape has to be added
// in both places with the same number.
QD_IMPLEMENT_ENUM(ETraceShape, KestruneGame) {
  E.Value("Line", 0);
  E.Value("Sphere", 1);
  E.Value("Capsule", 2);
  E.Value("Box", 3);
}
QD_IMPLEMENT_ENUM(ETraceType, KestruneGame) {
  E.Value("Single", 0);
  E.Value("Multi", 1);
  E.Value("Any", 2);
  E.Value("Blocking", 3);
}
QD_IMPLEMENT_STRUCT(FTraceProfile, KestruneGame) {
  QD_PROPERTY(R, CollisionProfile, CPF_Edit);
  QD_PROPERTY(R, ShapeType, CPF_Edit);
  QD_PROPERTY(R, TraceType, CPF_Edit);
  QD_PROPERTY(R, TraceComplexAndSimple, CPF_Edit);
  QD_PROPERTY(R, TraceComplex, CPF_Edit);
  QD_PROPERTY(R, SkipNarrowPhase, CPF_Edit);
  QD_PROPERTY(R, FindInitialOverlaps, CPF_Edit);
  QD_PROPERTY(R, ReturnPhysicalMaterial, CPF_Edit);
  QD_PROPERTY(R, IgnoreBlocks, CPF_Edit);
  QD_PROPERTY(R, IgnoreTouches, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FTraceShapeArgs, KestruneGame) {
  QD_PROPERTY(R, CollisionShapeType, CPF_Edit);
  QD_PROPERTY(R, Radius, CPF_Edit);
  QD_PROPERTY(R, Extent, CPF_Edit);
}
// The CollisionProfile inside the five trace profiles does not survive MakeAnalysisCopy, which
// puts the caller's name in its place. Their other fields carry over as edited.
QD_IMPLEMENT_CLASS(UNavGenerationDataTraceProfiles, KestruneGame) {
  QD_PROPERTY(R, OctreeOverlapProfile, CPF_Edit);
  QD_PROPERTY(R, NeighborTraceProfile, CPF_Edit);
  QD_PROPERTY(R, MergeImpactPointsTolerance, CPF_Edit);
  QD_PROPERTY(R, MergeNormalsTolerance, CPF_Edit);
  QD_PROPERTY(R, SurfaceTraceProfile, CPF_Edit);
  QD_PROPERTY(R, CapsuleTries, CPF_Edit);
  QD_PROPERTY(R, CharacterCapsuleOverlapProfile, CPF_Edit);
  QD_PROPERTY(R, DistanceToTargetThreshold, CPF_Edit);
  QD_PROPERTY(R, GridConnectionProfile, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FNavGenerationData, KestruneGame) {
  QD_PROPERTY(R, GridSize, CPF_Edit);
  QD_PROPERTY(R, TileSize, CPF_Edit);
  QD_PROPERTY(R, CharacterGridCoverage, CPF_Edit);
  QD_PROPERTY(R, MaxWalkableSlopeAngle, CPF_Edit);
  QD_PROPERTY(R, MaxHangingAngle, CPF_Edit);
  QD_PROPERTY(R, MaxStepHeight, CPF_Edit);
  QD_PROPERTY(R, CharacterCapsuleHalfHeight, CPF_Edit);
  QD_PROPERTY(R, CharacterCapsuleRadius, CPF_Edit);
  QD_PROPERTY(R, TraceMoveSimulationAsync, CPF_Edit);
  QD_PROPERTY(R, TileIterationsPerGameFrame, CPF_Edit);
  QD_PROPERTY(R, CollisionProfile, CPF_Edit);
  // This is an object pointer inside a plain struct; the asset that owns the struct reports it in
  // AddReferencedObjects.
  QD_PROPERTY(R, TraceProfiles, CPF_Edit);
}
// EditorNavSystems is left out on purpose of the property list below: it is filled at run time
// with weak pointers and is not something to edit.
QD_IMPLEMENT_CLASS(UNavGenerationDataAsset, KestruneGame) {
  QD_PROPERTY(R, DefaultAcceptableRadius, CPF_Edit);
  QD_PROPERTY(R, GridTileSearches, CPF_Edit);
  QD_PROPERTY(R, GridTilePartPathfindingGreediness, CPF_Edit);
  QD_PROPERTY(R, TilePathfindingGreediness, CPF_Edit);
  QD_PROPERTY(R, UseFunnelSmoothing, CPF_Edit);
  QD_PROPERTY(R, UseHierarchicalSearch, CPF_Edit);
  QD_PROPERTY(R, HierarchicalRefinementPasses, CPF_Edit);
  QD_PROPERTY(R, LOSCheckRadius, CPF_Edit);
  QD_PROPERTY(R, LOSCollisionChannel, CPF_Edit);
  QD_PROPERTY(R, NavGenerationData, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UNavigationComponentDataAsset, KestruneGame) {
  QD_PROPERTY(R, PathFollower, CPF_Edit);
  QD_PROPERTY(R, NavGenerationDataAsset, CPF_Edit);
  QD_PROPERTY(R, UseBlockDetection, CPF_Edit);
  QD_PROPERTY(R, BlockDetectionDistance, CPF_Edit);
  QD_PROPERTY(R, BlockDetectionInterval, CPF_Edit);
  // A UKestrunePathFollower initialised with a count below 1 takes no samples, so passing on the
  // default of 0 keeps detection off even where UseBlockDetection is set.
  QD_PROPERTY(R, BlockDetectionSampleCount, CPF_Edit);
}  // namespace

void UNavGenerationDataAsset::ResetGrid() {
  // Looping over a copy keeps the iteration valid if a reset adds to or removes from
  // EditorNavSystems.
  const TArray<TWeakObjectPtr<AActor>> Actors = EditorNavSystems;
  for (const TWeakObjectPtr<AActor>& Actor : Actors) {
    // Entries whose actor is gone, or is of another class, are passed over and stay in the list.
    if (auto* EditorNav = Cast<AKestruneEditorNavSystem>(Actor.Get())) EditorNav->ResetGrid();
  }
}

void UNavGenerationDataAsset::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // Reporting the asset here lets the collector see that this profile still uses it. The base call
  // above does the same for whatever the parent class holds, so keep both.
  Collector.AddReferencedObject(NavGenerationData.TraceProfiles);
}

// Copies field by field, so a field added to the asset needs a line here too. Without one the copy
// silently keeps its own default: an asset with CapsuleTries at 8 would be analysed with 5.
FNavTraceProfilesCopy UNavGenerationDataTraceProfiles::MakeAnalysisCopy(FName CollisionProfile) const {
  FNavTraceProfilesCopy Copy;
  Copy.OctreeOverlapProfile = OctreeOverlapProfile;
  Copy.NeighborTraceProfile = NeighborTraceProfile;
  Copy.MergeImpactPointsTolerance = MergeImpactPointsTolerance;
  Copy.MergeNormalsTolerance = MergeNormalsTolerance;
  Copy.SurfaceTraceProfile = SurfaceTraceProfile;
  Copy.CapsuleTries = CapsuleTries;
  Copy.CharacterCapsuleOverlapProfile = CharacterCapsuleOverlapProfile;
  Copy.DistanceToTargetThreshold = DistanceToTargetThreshold;
  Copy.GridConnectionProfile = GridConnectionProfile;
  // The pointers refer to members of Copy, so the asset itself is not written. A trace profile
  // missing from this list would go on querying with the collision name stored in the asset.
  for (FTraceProfile* Profile : {&Copy.OctreeOverlapProfile, &Copy.NeighborTraceProfile, &Copy.SurfaceTraceProfile,
                                 &Copy.CharacterCapsuleOverlapProfile, &Copy.GridConnectionProfile}) {
    Profile->CollisionProfile = CollisionProfile;
  }
  return Copy;
}
