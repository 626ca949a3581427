#pragma once
// Debug drawing switches and styles of the grid analysis, and the list of timed steps with the
// flag that switches each one's tracking.

#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "KestruneGame/Settings/KestruneNavigationDeveloperSettings.h"

class UQD_WorldGridController;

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

  bool UseDebugValues = true;
  bool ShowGridTiles = false, ShowTiles = false, ShowConnections = false, ShowGridConnections = false,
       ShowTileBorderDirection = false, IncludeNeighborGrid = false, ShowMainGridNeighborTiles = false,
       ShowNavMemory = false, RefreshPerformanceTrackersOnTick = false;
  ETileDirection TileBorderDirection = ETileDirection::Left;
  FNavDebugDataSimple_Values ShowGridTileRange, ShowMainGridExtent, ShowLoadedGrids, ShowValidBorderTiles,
      ShowGridTilePartConnections, ShowGridTilePartIslands, ShowOctree, ShowOnlyOverlappingOctree,
      AirTiles_ShowNavigatableOctreeTiles, AirTiles_ShowCornerTiles, AirTiles_ShowNavigatableOctreeTileConnections,
      AirTiles_ShowGroundToAirTileConnections, AirTiles_ShowAirToGroundTileConnections, AirTiles_ShowAirBorderTiles,
      AirTiles_ShowAirGridTileConnections, AirTiles_ShowAirGridTileAirConnections,
      AirTiles_ShowNeighborBorderAirTiles, AirTiles_ShowAirTileToGroundFlowField;
  int32 ShowOctreeDepth = 0;
  TMap<int32, FColor> GridTilePartIslandColors;
  // The per-pass views.
  FNavDebugData_TileData FirstPass_ShowOverlappingOctreeTiles, FirstPass_ShowNonOverlappingOctreeTiles,
      SecondPass_FoundImpactPoint, SecondPass_NoImpactPoint, ThirdPass_ShowImpactPoints, FourthPass_ShowImpactPoints,
      FifthPass_ShowWalkableTiles, SixthPass_ShowWalkableTiles, SeventhPass_ShowResult, EighthPass_ShowGroundConnections,
      NinthPass_ShowFloodFill, NinthPass_ShowBorderTiles;
  TMap<int32, FColor> FloodFillColors;
  float HeightOffsetForConnectionLines = 0.f;
  bool ShowWalkToAlgorithm = false, ShowSelectedTiles = false, Show_ClimbToAlgorithm = false;
  TMap<FName, bool> PerformanceTrackers;
};
