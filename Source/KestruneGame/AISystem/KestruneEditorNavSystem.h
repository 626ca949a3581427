#pragma once
// Editor tools of the Ruzav grid: an actor that builds and inspects the grid around a focus point
// in editor viewports (or in game on request), and an actor that repeats one trace-profile
// collision query between two points every tick. The editor actor draws the debug data's views of
// the grids at its focus point.

#include "KestruneGame/AISystem/KestruneNavGrid.h"
#include "KestruneGame/AISystem/KestruneNavigationTypes.h"
#include "KestruneGame/AISystem/NavDebugData.h"
#include "World/Actor.h"
#include "Core/Math/RandomStream.h"
#include "World/SceneComponent.h"

class AKestruneEditorNavSystem : public AActor {
  QD_CLASS(AKestruneEditorNavSystem, AActor)

  AKestruneEditorNavSystem();
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  void TickActor(float DeltaTime, ELevelTick TickType, FActorTickFunction& ThisTickFunction) override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // Editor buttons.
  void FindRandomValidPoint();
  void ResetGrid();
  void ResetIsolatedLocation() { FocusLocation = FVector::ZeroVector; }
  void RunOnce();

  // Requests the grid tile (and, when it is new, its 26 neighbours) once the interval is up.
  void UpdateGrid(const FKestruneTile& GridTile, float DeltaTime);

  TObjectPtr<USceneComponent> RootSceneComponent;
  bool ForceTickInGame = false;
  FVector FocusLocation = FVector(-25, 0, 0);
  FVector FocusWorldLocation = FVector::ZeroVector;
  int32 OctreeSize = 1;
  FKestruneTile FocusLocationOctreeTile;
  FKestruneTile FocusLocationTile;
  FKestruneTile FocusLocationGridTile;
  bool Activated = false;
  FKestruneTile Tile;
  FKestruneTile CurrentGridTile;
  TObjectPtr<UNavGenerationDataAsset> NavGenerationData;
  TObjectPtr<UNavDebugData> NavDebugData;
  float GridUpdateInterval = 0.5f;
  float DebugTickInterval = 0.05f;
  TObjectPtr<UKestruneNavGridSystemController> NavGridSystemController;
  float RandomPointRadius = 1000.f;
  TObjectPtr<AActor> RandomPointActor;
  FString TestPathResult = "No Test";

  // Inspection switches and values for the debug drawing.
  bool ShowOnlySpecificTile = false, ShowTilePosition = false, ShowFocusedLocationAsTile = false,
       TryCalculatePath = false, VisualizeClosedSet = false, ShowTargetTiles = false, ShowAllBorderTiles = false,
       DrawStartAndEndLocation = false, FindClosestGridTilePartAndTile = false, ShowStart = false, ShowEnd = false,
       ShowPathTiles = false, ShowOnlyFoundTile = false, VisualizeRange = false, FindOnlyOpenArea = false,
       VisualizeSearchedGridTiles = false, ShowRandomPoint = false, ShowFindNearbyGridsThreshold = false,
       FindClosestGroundDirection = false, TestPath = false, GetAllOctreeTileSizesByLocation = false,
       OnlyUseDetailedCanWalkTo = false, TryClimbToDebug = false;
  FVector StartPathLocation = FVector(0, 0, -25);
  FVector EndPathLocation = FVector(0, 0, -50);
  int32 GridSearches = 2;
  float PathPointPointSize = 2.f;
  float ClosedSetPathPointPointSize = 1.f;
  float GridPathPointPointSize = 2.f;
  float GridPathPointBoxSizeMultiplier = 0.98f;
  float GridPathPointThickness = 1.f;
  float HeightOffset = 0.f;
  float MinRange = 500.f;
  float MaxRange = 2000.f;
  TMap<int32, FColor> PathColors;
  TArray<int32> ValidWorldGridIslandIds;
  FVector ClimbFrom = FVector(-55, 0, 0);
  FVector ClimbTo = FVector(-55, 0, 0);

  double TimeSinceGridRequest = 0.0;
  double TimeSinceDebugDraw = 0.0;
  // Shapes the last debug drawing made (debug views).
  int32 LastDebugShapeCount = 0;
  FKestruneTile LastFocusGridTile;
  FVector LastRandomPoint = FVector::ZeroVector;
  // Draws random points; seeded so a session repeats.
  FRandomStream RandomStream{0};
};

class AKestruneTraceTester : public AActor {
  QD_CLASS(AKestruneTraceTester, AActor)

  AKestruneTraceTester();
  void TickActor(float DeltaTime, ELevelTick TickType, FActorTickFunction& ThisTickFunction) override;

  TObjectPtr<USceneComponent> StartPosition;
  TObjectPtr<USceneComponent> EndPosition;
  FName CollisionProfile = "Druvel";
  bool DoOverlapTest = false;
  bool DoLineTrace = false;
  bool DoSweepTrace = false;
  float ShapeSize = 0.f;
  FTraceProfile TraceProfile;
  FTraceProfileDebugData TraceProfileDebugData;
  // What the last query found (debug views).
  int32 LastResultCount = 0;
};
