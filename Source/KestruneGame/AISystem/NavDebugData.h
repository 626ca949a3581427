#pragma once
// Debug drawing switches and styles of the grid analysis, and the list of timed steps with the
// flag that switches each one's tracking.

#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "KestruneGame/AISystem/RuzavGridTypes.h"
#include "KestruneGame/AISystem/KestruneNavigationDeveloperSettings.h"

class UQD_WorldGridController;
class UWorld;

struct FTraceProfileDebugData {
  QD_STRUCT(FTraceProfileDebugData)
  FLinearColor ShapeColor = FLinearColor(1, 1, 1, 1);
  float LineThickness = 5.f;
  FLinearColor LineColor = FLinearColor(1, 1, 1, 1);
  float BoxThickness = 5.f;
  FLinearColor BoxColor = FLinearColor(1, 1, 1, 1);
  FColor OverlapSuccessColor = FColor(0, 255, 0);
  FColor OverlapFailureColor = FColor(243, 156, 18);
  float ImpactPointThickness = 20.f;
  FColor ImpactPointColor = FColor(0, 255, 0);
  FColor ImpactPointWrongNormalColor = FColor(243, 156, 18);
  FColor ArrowColorImpactPoint = FColor(46, 204, 113);
  FColor ArrowColorImpactNormal = FColor(0, 255, 255);
};

struct FNavDebugData_TileData {
  QD_STRUCT(FNavDebugData_TileData)
  bool ShowTiles = false;
  FNavDebugData_Values TileColor;
  bool ShowImpactPoints = false;
  FNavDebugData_Values ImpactPointsColor;
  bool ShowImpactPointArrows = false;
  FNavDebugData_Values ImpactPointArrowColor;
  bool ShowNormals = false;
  FNavDebugData_Values NormalColor;
  bool ShowNormalArrows = false;
  FNavDebugData_Values NormalArrowColor;
  bool ShowTraces = false;
  FNavDebugData_Values TraceColor;
};

class UNavDebugData : public UPrimaryDataAsset {
  QD_CLASS(UNavDebugData, UPrimaryDataAsset)

  UNavDebugData();
  // Fills the per-pass styles with the default palette.
  void SetDefaultDebugValues();
  // Brings the tracker list in line with the controller's timed steps, passing the flags of
  // known steps on to it.
  void RefreshPerformanceTrackers(UQD_WorldGridController* Controller);
  // Draws the switched-on views of the analysed grids of the focus grid tile (and its 26
  // neighbours with IncludeNeighborGrid) into the world's debug drawing, each shape lasting
  // LifeTime. Only what the published grids keep can be drawn: the passes' intermediate traces
  // live on the workers and are gone once a grid is taken over. Returns the shapes drawn.
  int32 DrawGrids(const UWorld* World, const UQD_WorldGridController& Controller, const FKestruneTile& FocusGridTile,
                  float LifeTime) const;

  // General switches.
  bool UseDebugValues = true;
  bool ShowGridTiles = false, ShowTiles = false, ShowConnections = false, ShowGridConnections = false,
       ShowTileBorderDirection = false;
  ETileDirection TileBorderDirection = ETileDirection::Left;
  bool IncludeNeighborGrid = false, ShowMainGridNeighborTiles = false, ShowNavMemory = false;
  // Reflected as "RefreshPerformanceTrackers": the editor actor refreshes the trackers while set.
  bool RefreshPerformanceTrackersOnTick = false;
  // Grid views.
  FNavDebugDataSimple_Values ShowGridTileRange, ShowMainGridExtent, ShowLoadedGrids, ShowValidBorderTiles,
      ShowGridTilePartConnections, ShowGridTilePartIslands;
  TMap<int32, FColor> GridTilePartIslandColors;
  // Octree and air views.
  FNavDebugDataSimple_Values ShowOctree, ShowOnlyOverlappingOctree;
  int32 ShowOctreeDepth = 0;
  FNavDebugDataSimple_Values AirTiles_ShowNavigatableOctreeTiles, AirTiles_ShowCornerTiles,
      AirTiles_ShowNavigatableOctreeTileConnections, AirTiles_ShowGroundToAirTileConnections,
      AirTiles_ShowAirToGroundTileConnections, AirTiles_ShowAirBorderTiles, AirTiles_ShowAirGridTileConnections,
      AirTiles_ShowAirGridTileAirConnections, AirTiles_ShowNeighborBorderAirTiles,
      AirTiles_ShowAirTileToGroundFlowField;
  // The per-pass views, in the order of the passes.
  FNavDebugData_TileData FirstPass_ShowOverlappingOctreeTiles, FirstPass_ShowNonOverlappingOctreeTiles;
  FNavDebugData_TileData SecondPass_FoundImpactPoint, SecondPass_FoundImpactPointOppositeNormal,
      SecondPass_FoundImpactPointWrongTile, SecondPass_NoImpactPoint, SecondPass_IsOverlapping;
  FNavDebugData_TileData ThirdPass_ShowImpactPoints, ThirdPass_FoundImpactPointOppositeNormal,
      ThirdPass_FoundImpactPointWrongTile, ThirdPass_NoImpactPoint, ThirdPass_IsOverlappingNeighborGrid,
      ThirdPass_NeighborGrid_ImpactPoints, ThirdPass_NeighborGrid_ImpactPointsOppositeNormal,
      ThirdPass_NeighborGrid_ImpactPointsWrongTile, ThirdPass_NeighborGrid_NoImpactPoints;
  FNavDebugData_TileData FourthPass_ShowImpactPoints, FourthPass_NeighborGrid_ShowImpactPoints,
      FourthPass_NeighborGrid_ShowSortedImpactPoints;
  FNavDebugData_TileData FifthPass_ShowImpactPoints, FifthPass_ShowWalkableTiles, FifthPass_ShowClimbableTiles,
      FifthPass_ShowHangingTiles, FifthPass_NeighborGrid_ShowImpactPoints, FifthPass_NeighborGrid_ShowWalkableTiles,
      FifthPass_NeighborGrid_ShowClimbableTiles, FifthPass_NeighborGrid_ShowHangingTiles;
  FNavDebugData_TileData SixthPass_ShowAllWalkableTiles, SixthPass_ShowWalkableTiles, SixthPass_ShowUnwalkableTiles,
      SixthPas_NeighborGrids_ShowAllWalkableTiles, SixthPass_NeighborGrid_ShowWalkableTiles,
      SixthPass_NeighborGrid_ShowUnwalkableTiles;
  // What the seventh pass shows: which impact point, trace try and step, and which two tiles.
  int32 UseImpactPointIndex = 0;
  int32 ShowTraceTestTry = 0;
  FNavDebugDataSimple_Values SeventhPass_TraceTest, SeventhPass_TraceOverlapTest;
  FNavDebugData_TileData SeventhPass_ShowResult, SeventhPass_ShowAllProcessedTiles;
  FNavDebugDataSimple_Values SeventhPass_TileTraceComplexity;
  FNavDebugData_TileData SeventhPass_ShowWalkableTiles, SeventhPass_ShowClimbableTiles,
      SeventhPass_NeighborGrid_ShowClimbableTiles, SeventhPass_ShowStillOverlappingTiles,
      SeventhPass_ShowFoundImpactPointWrongTile, SeventhPass_NeighborGrid_ShowAllProcessedTiles,
      SeventhPass_NeighborGrid_ShowWalkableTiles, SeventhPass_NeighborGrid_ShowStillOverlappingTiles,
      SeventhPass_NeighborGrid_ShowFoundImpactPointWrongTile;
  int32 ShowTraceStep = 0;
  // Algorithm views.
  bool ShowWalkToAlgorithm = false, ShowSelectedTiles = false;
  FKestruneTile StartTile;
  int32 UseImpactPointIndexStartTile = 0;
  FKestruneTile EndTile;
  int32 UseImpactPointIndexEndTile = 0;
  bool Show_ClimbToAlgorithm = false;
  FNavDebugDataSimple_Values EighthPass_ShowGroundConnections, EighthPass_ShowGroundConnectionPoints,
      EighthPass_ShowClimbingConnections, EighthPass_ShowClimbingConnectionPoints, EighthPass_ShowClimbingTraces,
      EighthPass_ShowGroundAndAirConnections, EighthPass_ShowOneWayConnections;
  float HeightOffsetForConnectionLines = 0.f;
  FNavDebugData_TileData NinthPass_ShowFloodFill;
  TMap<int32, FColor> FloodFillColors;
  FNavDebugData_TileData NinthPass_ShowBorderTiles;
  // Trackers.
  TMap<FName, bool> PerformanceTrackers;
};
