/*
 * Holds the navigation debug settings' reflection tables, their default styles and the code that
 * draws analysed grids with them. The constructor takes some styles from the developer settings,
 * and SetDefaultDebugValues overwrites the per-pass styles with fixed ones on request.
 * RefreshPerformanceTrackers exchanges on/off switches with the controller's timed stages under
 * their lock. DrawGrids reads the switches and styles, walks the grids around a focus grid, and
 * turns tiles, connections, air nodes and tile parts into debug boxes and lines, returning how
 * many it issued.
 */
#include "KestruneGame/AISystem/NavDebugData.h"

#include <algorithm>

#include "Framework/DebugDrawRecorder.h"
#include "KestruneGame/AISystem/KestruneNavGrid.h"
#include "Object/Reflection.h"

// Registers the fields with reflection by name. A field added to the struct stays unknown to
// reflection until it is listed here as well.
QD_IMPLEMENT_STRUCT(FTraceProfileDebugData, KestruneGame) {
  QD_PROPERTY(R, ShapeColor);
  QD_PROPERTY(R, LineThickness);
  QD_PROPERTY(R, LineColor);
  QD_PROPERTY(R, BoxThickness);
  QD_PROPERTY(R, BoxColor);
  QD_PROPERTY(R, OverlapSuccessColor);
  QD_PROPERTY(R, OverlapFailureColor);
  QD_PROPERTY(R, ImpactPointThickness);
  QD_PROPERTY(R, ImpactPointColor);
  QD_PROPERTY(R, ImpactPointWrongNormalColor);
  QD_PROPERTY(R, ArrowColorImpactPoint);
  QD_PROPERTY(R, ArrowColorImpactNormal);
}
// Each kind of shape has a Show switch paired with its own style, so one view can show, say, its
// normals without its tile boxes. DrawGrids reads the tile, impact point and normal pairs.
QD_IMPLEMENT_STRUCT(FNavDebugData_TileData, KestruneGame) {
  QD_PROPERTY(R, ShowTiles);
  QD_PROPERTY(R, TileColor);
  QD_PROPERTY(R, ShowImpactPoints);
  QD_PROPERTY(R, ImpactPointsColor);
  QD_PROPERTY(R, ShowImpactPointArrows);
  QD_PROPERTY(R, ImpactPointArrowColor);
  QD_PROPERTY(R, ShowNormals);
  QD_PROPERTY(R, NormalColor);
  QD_PROPERTY(R, ShowNormalArrows);
  QD_PROPERTY(R, NormalArrowColor);
  QD_PROPERTY(R, ShowTraces);
  QD_PROPERTY(R, TraceColor);
}
// Registers the switches, styles and colour maps of the debug object. Listing a switch here only
// exposes it; a switch affects the picture only where drawing code reads it, as DrawGrids does for
// a part of this list.
QD_IMPLEMENT_CLASS(UNavDebugData, KestruneGame) {
  QD_PROPERTY(R, UseDebugValues);
  QD_PROPERTY(R, ShowGridTiles);
  QD_PROPERTY(R, ShowTiles);
  QD_PROPERTY(R, ShowConnections);
  QD_PROPERTY(R, ShowGridConnections);
  QD_PROPERTY(R, ShowTileBorderDirection);
  QD_PROPERTY(R, TileBorderDirection);
  QD_PROPERTY(R, IncludeNeighborGrid);
  QD_PROPERTY(R, ShowMainGridNeighborTiles);
  QD_PROPERTY(R, ShowNavMemory);
  // Registered by hand because the reflected name differs from the member's: the class already has
  // a method called RefreshPerformanceTrackers, and C++ does not allow a data member with the same
  // name.
  R.Property("RefreshPerformanceTrackers", &UNavDebugData::RefreshPerformanceTrackersOnTick);
  QD_PROPERTY(R, ShowGridTileRange);
  QD_PROPERTY(R, ShowMainGridExtent);
  QD_PROPERTY(R, ShowLoadedGrids);
  QD_PROPERTY(R, ShowValidBorderTiles);
  QD_PROPERTY(R, ShowGridTilePartConnections);
  QD_PROPERTY(R, ShowGridTilePartIslands);
  QD_PROPERTY(R, GridTilePartIslandColors);
  QD_PROPERTY(R, ShowOctree);
  QD_PROPERTY(R, ShowOnlyOverlappingOctree);
  QD_PROPERTY(R, ShowOctreeDepth);
  QD_PROPERTY(R, AirTiles_ShowNavigatableOctreeTiles);
  QD_PROPERTY(R, AirTiles_ShowCornerTiles);
  QD_PROPERTY(R, AirTiles_ShowNavigatableOctreeTileConnections);
  QD_PROPERTY(R, AirTiles_ShowGroundToAirTileConnections);
  QD_PROPERTY(R, AirTiles_ShowAirToGroundTileConnections);
  QD_PROPERTY(R, AirTiles_ShowAirBorderTiles);
  QD_PROPERTY(R, AirTiles_ShowAirGridTileConnections);
  QD_PROPERTY(R, AirTiles_ShowAirGridTileAirConnections);
  QD_PROPERTY(R, AirTiles_ShowNeighborBorderAirTiles);
  QD_PROPERTY(R, AirTiles_ShowAirTileToGroundFlowField);
  QD_PROPERTY(R, FirstPass_ShowOverlappingOctreeTiles);
  QD_PROPERTY(R, FirstPass_ShowNonOverlappingOctreeTiles);
  QD_PROPERTY(R, SecondPass_FoundImpactPoint);
  QD_PROPERTY(R, SecondPass_FoundImpactPointOppositeNormal);
  QD_PROPERTY(R, SecondPass_FoundImpactPointWrongTile);
  QD_PROPERTY(R, SecondPass_NoImpactPoint);
  QD_PROPERTY(R, SecondPass_IsOverlapping);
  QD_PROPERTY(R, ThirdPass_ShowImpactPoints);
  QD_PROPERTY(R, ThirdPass_FoundImpactPointOppositeNormal);
  QD_PROPERTY(R, ThirdPass_FoundImpactPointWrongTile);
  QD_PROPERTY(R, ThirdPass_NoImpactPoint);
  QD_PROPERTY(R, ThirdPass_IsOverlappingNeighborGrid);
  QD_PROPERTY(R, ThirdPass_NeighborGrid_ImpactPoints);
  QD_PROPERTY(R, ThirdPass_NeighborGrid_ImpactPointsOppositeNormal);
  QD_PROPERTY(R, ThirdPass_NeighborGrid_ImpactPointsWrongTile);
  QD_PROPERTY(R, ThirdPass_NeighborGrid_NoImpactPoints);
  QD_PROPERTY(R, FourthPass_ShowImpactPoints);
  QD_PROPERTY(R, FourthPass_NeighborGrid_ShowImpactPoints);
  QD_PROPERTY(R, FourthPass_NeighborGrid_ShowSortedImpactPoints);
  QD_PROPERTY(R, FifthPass_ShowImpactPoints);
  QD_PROPERTY(R, FifthPass_ShowWalkableTiles);
  QD_PROPERTY(R, FifthPass_ShowClimbableTiles);
  QD_PROPERTY(R, FifthPass_ShowHangingTiles);
  QD_PROPERTY(R, FifthPass_NeighborGrid_ShowImpactPoints);
  QD_PROPERTY(R, FifthPass_NeighborGrid_ShowWalkableTiles);
  QD_PROPERTY(R, FifthPass_NeighborGrid_ShowClimbableTiles);
  QD_PROPERTY(R, FifthPass_NeighborGrid_ShowHangingTiles);
  QD_PROPERTY(R, SixthPass_ShowAllWalkableTiles);
  QD_PROPERTY(R, SixthPass_ShowWalkableTiles);
  QD_PROPERTY(R, SixthPass_ShowUnwalkableTiles);
  // The prefix is spelled with a single "s" in the member itself. SetDefaultDebugValues uses the
  // same spelling, so a rename has to cover both places.
  QD_PROPERTY(R, SixthPas_NeighborGrids_ShowAllWalkableTiles);
  QD_PROPERTY(R, SixthPass_NeighborGrid_ShowWalkableTiles);
  QD_PROPERTY(R, SixthPass_NeighborGrid_ShowUnwalkableTiles);
  QD_PROPERTY(R, UseImpactPointIndex);
  QD_PROPERTY(R, ShowTraceTestTry);
  QD_PROPERTY(R, SeventhPass_TraceTest);
  QD_PROPERTY(R, SeventhPass_TraceOverlapTest);
  QD_PROPERTY(R, SeventhPass_ShowResult);
  QD_PROPERTY(R, SeventhPass_ShowAllProcessedTiles);
  QD_PROPERTY(R, SeventhPass_TileTraceComplexity);
  QD_PROPERTY(R, SeventhPass_ShowWalkableTiles);
  QD_PROPERTY(R, SeventhPass_ShowClimbableTiles);
  QD_PROPERTY(R, SeventhPass_NeighborGrid_ShowClimbableTiles);
  QD_PROPERTY(R, SeventhPass_ShowStillOverlappingTiles);
  QD_PROPERTY(R, SeventhPass_ShowFoundImpactPointWrongTile);
  QD_PROPERTY(R, SeventhPass_NeighborGrid_ShowAllProcessedTiles);
  QD_PROPERTY(R, SeventhPass_NeighborGrid_ShowWalkableTiles);
  QD_PROPERTY(R, SeventhPass_NeighborGrid_ShowStillOverlappingTiles);
  QD_PROPERTY(R, SeventhPass_NeighborGrid_ShowFoundImpactPointWrongTile);
  QD_PROPERTY(R, ShowTraceStep);
  QD_PROPERTY(R, ShowWalkToAlgorithm);
  QD_PROPERTY(R, ShowSelectedTiles);
  QD_PROPERTY(R, StartTile);
  QD_PROPERTY(R, UseImpactPointIndexStartTile);
  QD_PROPERTY(R, EndTile);
  QD_PROPERTY(R, UseImpactPointIndexEndTile);
  QD_PROPERTY(R, Show_ClimbToAlgorithm);
  QD_PROPERTY(R, EighthPass_ShowGroundConnections);
  QD_PROPERTY(R, EighthPass_ShowGroundConnectionPoints);
  QD_PROPERTY(R, EighthPass_ShowClimbingConnections);
  QD_PROPERTY(R, EighthPass_ShowClimbingConnectionPoints);
  QD_PROPERTY(R, EighthPass_ShowClimbingTraces);
  QD_PROPERTY(R, EighthPass_ShowGroundAndAirConnections);
  QD_PROPERTY(R, EighthPass_ShowOneWayConnections);
  QD_PROPERTY(R, HeightOffsetForConnectionLines);
  QD_PROPERTY(R, NinthPass_ShowFloodFill);
  QD_PROPERTY(R, FloodFillColors);
  QD_PROPERTY(R, NinthPass_ShowBorderTiles);
  QD_PROPERTY(R, PerformanceTrackers);
  // Makes the reset callable through reflection; nothing in the constructor runs it.
  QD_FUNCTION(R, SetDefaultDebugValues);
}

// Takes the starting styles from the developer settings. Only DebugData is assigned, so the Show
// switches keep the values from their declarations. The copy happens once per object, at
// construction.
UNavDebugData::UNavDebugData() {
  const UKestruneNavigationDeveloperSettings* S = UKestruneNavigationDeveloperSettings::Get();
  // Without settings the object stays usable with the styles its members were declared with.
  if (!S) return;
  ShowLoadedGrids.DebugData = S->LoadedGrids;
  ShowOctree.DebugData = S->OverlappingOctreeTiles;
  // Both octree views start from the same setting, so they look alike until one of them is edited.
  ShowOnlyOverlappingOctree.DebugData = S->OverlappingOctreeTiles;
  AirTiles_ShowNavigatableOctreeTiles.DebugData = S->NavigatableOctreeTiles;
  AirTiles_ShowCornerTiles.DebugData = S->OctreeCornerTiles;
  AirTiles_ShowNavigatableOctreeTileConnections.DebugData = S->NavigatableOctreeTileConnections;
  AirTiles_ShowGroundToAirTileConnections.DebugData = S->GroundToAirTileConnections;
  AirTiles_ShowAirToGroundTileConnections.DebugData = S->AirToGroundTileConnections;
  AirTiles_ShowAirBorderTiles.DebugData = S->AirBorderTiles;
  AirTiles_ShowAirGridTileConnections.DebugData = S->AirGridTileConnections;
  AirTiles_ShowAirGridTileAirConnections.DebugData = S->AirGridTileAirConnections;
  AirTiles_ShowNeighborBorderAirTiles.DebugData = S->NeighborBorderAirTiles;
  AirTiles_ShowAirTileToGroundFlowField.DebugData = S->AirTileToGroundFlowField;
  // SetDefaultDebugValues replaces these eighth pass styles when it is called. The loaded grid,
  // octree and air tile styles above are not touched by it and keep what was copied here.
  EighthPass_ShowGroundConnections.DebugData = S->GroundConnections;
  EighthPass_ShowGroundConnectionPoints.DebugData = S->GroundConnectionPoints;
  EighthPass_ShowClimbingConnections.DebugData = S->ClimbingConnections;
  EighthPass_ShowClimbingConnectionPoints.DebugData = S->ClimbingConnectionPoints;
  EighthPass_ShowClimbingTraces.DebugData = S->ClimbingTraces;
  EighthPass_ShowGroundAndAirConnections.DebugData = S->GroundAndAirConnections;
}

// Overwrites colours, thicknesses and sizes but no Show switch, so calling it restyles the views
// without turning any on or off. Edits made earlier to the styles it covers are lost.
void UNavDebugData::SetDefaultDebugValues() {
  const FColor Emerald(46, 204, 113), Purple(169, 7, 228), Orange(243, 156, 18), Grey(160, 151, 144),
      Pink(255, 167, 171), Tan(218, 176, 126);
  // Derives a whole tile view from two colours, a thickness and a size. Impact points get twice
  // the thickness, because DrawGrids also uses that value as the half size of the point's box:
  // thickness 1 and size 0.82 give a point box with half size 2 * 0.82 = 1.64.
  auto Style = [](FNavDebugData_TileData& D, FColor Tiles, FColor Points, float Thickness, float Size) {
    D.TileColor = {Tiles, Thickness, Size};
    D.ImpactPointsColor = {Points, Thickness * 2.f, Size};
    D.ImpactPointArrowColor = {Points, Thickness, 1.f};
    D.NormalColor = {FColor::Cyan, Thickness, 1.f};
    D.NormalArrowColor = {FColor::Cyan, Thickness, 1.f};
    D.TraceColor = {FColor::White, 0.2f, 1.f};
  };
  // Gives several views one style, mostly a pass's own view and its neighbour grid twin, so that
  // the two cannot drift apart.
  auto Styles = [&](std::initializer_list<FNavDebugData_TileData*> Views, FColor Tiles, FColor Points, float Thickness,
                    float Size) {
    for (FNavDebugData_TileData* D : Views) Style(*D, Tiles, Points, Thickness, Size);
  };
  // The size is fixed at 1, so a connection point's box has its thickness as half size: 10 for the
  // ground connection points below.
  auto Simple = [](FNavDebugDataSimple_Values& D, FColor Color, float Thickness) { D.DebugData = {Color, Thickness, 1.f}; };
  // Sizes below 1 shrink a box around its centre. Adjacent tiles then keep a gap between them, and
  // views of one tile with different sizes nest instead of coinciding.
  Style(FirstPass_ShowOverlappingOctreeTiles, FColor::Red, FColor::Red, 1.f, 0.98f);
  Style(FirstPass_ShowNonOverlappingOctreeTiles, FColor::Green, FColor::Green, 0.5f, 0.98f);
  Style(SecondPass_FoundImpactPoint, Emerald, Emerald, 1.f, 0.9f);
  Style(SecondPass_FoundImpactPointOppositeNormal, Orange, Orange, 1.f, 0.9f);
  Style(SecondPass_FoundImpactPointWrongTile, Purple, Purple, 1.f, 0.9f);
  Style(SecondPass_NoImpactPoint, Grey, Grey, 0.5f, 0.9f);
  Style(SecondPass_IsOverlapping, FColor::Red, FColor::Red, 1.f, 0.9f);
  Styles({&ThirdPass_ShowImpactPoints, &ThirdPass_NeighborGrid_ImpactPoints}, Purple, Purple, 2.f, 0.9f);
  Styles({&ThirdPass_FoundImpactPointOppositeNormal, &ThirdPass_NeighborGrid_ImpactPointsOppositeNormal}, Orange,
         Orange, 2.f, 0.9f);
  Styles({&ThirdPass_FoundImpactPointWrongTile, &ThirdPass_NeighborGrid_ImpactPointsWrongTile}, Pink, Pink, 2.f, 0.9f);
  Styles({&ThirdPass_NoImpactPoint, &ThirdPass_NeighborGrid_NoImpactPoints}, Grey, Grey, 0.5f, 0.9f);
  Style(ThirdPass_IsOverlappingNeighborGrid, FColor::Red, FColor::Red, 1.f, 0.9f);
  Styles({&FourthPass_ShowImpactPoints, &FourthPass_NeighborGrid_ShowImpactPoints}, Orange, Orange, 2.f, 0.9f);
  Style(FourthPass_NeighborGrid_ShowSortedImpactPoints, Tan, Tan, 2.f, 0.9f);
  Styles({&FifthPass_ShowImpactPoints, &FifthPass_NeighborGrid_ShowImpactPoints}, FColor::White, FColor::White, 1.f,
         0.82f);
  Styles({&FifthPass_ShowWalkableTiles, &FifthPass_NeighborGrid_ShowWalkableTiles}, FColor::Blue, FColor::Blue, 1.f,
         0.82f);
  Styles({&FifthPass_ShowClimbableTiles, &FifthPass_NeighborGrid_ShowClimbableTiles}, FColor::Magenta,
         FColor::Magenta, 1.f, 0.82f);
  Styles({&FifthPass_ShowHangingTiles, &FifthPass_NeighborGrid_ShowHangingTiles}, FColor::Cyan, FColor::Cyan, 1.f,
         0.82f);
  // The combined view and the walkable view share one style, here and in the neighbour grids, so
  // with both switched on their boxes coincide.
  Styles({&SixthPass_ShowAllWalkableTiles, &SixthPas_NeighborGrids_ShowAllWalkableTiles, &SixthPass_ShowWalkableTiles,
          &SixthPass_NeighborGrid_ShowWalkableTiles},
         FColor::Green, FColor::Green, 1.f, 0.85f);
  Styles({&SixthPass_ShowUnwalkableTiles, &SixthPass_NeighborGrid_ShowUnwalkableTiles}, FColor::Red, FColor::Red, 1.f,
         0.85f);
  Simple(SeventhPass_TraceTest, FColor::White, 0.2f);
  Simple(SeventhPass_TraceOverlapTest, Orange, 0.2f);
  Simple(SeventhPass_TileTraceComplexity, Purple, 0.5f);
  Style(SeventhPass_ShowResult, Pink, Pink, 3.f, 0.9f);
  Styles({&SeventhPass_ShowAllProcessedTiles, &SeventhPass_NeighborGrid_ShowAllProcessedTiles}, Grey, Grey, 0.5f, 0.95f);
  Styles({&SeventhPass_ShowWalkableTiles, &SeventhPass_NeighborGrid_ShowWalkableTiles}, FColor::Green, FColor::Green,
         1.f, 0.9f);
  Styles({&SeventhPass_ShowClimbableTiles, &SeventhPass_NeighborGrid_ShowClimbableTiles}, FColor::Magenta,
         FColor::Magenta, 1.f, 0.9f);
  Styles({&SeventhPass_ShowStillOverlappingTiles, &SeventhPass_NeighborGrid_ShowStillOverlappingTiles}, FColor::Red,
         FColor::Red, 1.f, 0.9f);
  Styles({&SeventhPass_ShowFoundImpactPointWrongTile, &SeventhPass_NeighborGrid_ShowFoundImpactPointWrongTile}, Orange,
         Orange, 1.f, 0.9f);
  Simple(EighthPass_ShowGroundConnections, Tan, 5.f);
  Simple(EighthPass_ShowGroundConnectionPoints, Tan, 10.f);
  Simple(EighthPass_ShowClimbingConnections, FColor::Magenta, 5.f);
  Simple(EighthPass_ShowClimbingConnectionPoints, FColor::Magenta, 10.f);
  Simple(EighthPass_ShowClimbingTraces, FColor::White, 0.2f);
  Simple(EighthPass_ShowGroundAndAirConnections, FColor::Cyan, 2.f);
  Simple(EighthPass_ShowOneWayConnections, FColor::Red, 2.f);
  // White is only the fallback for tile boxes: DrawGrids replaces it with the island's entry in
  // FloodFillColors when there is one. Impact points keep the style's own colour.
  Style(NinthPass_ShowFloodFill, FColor::White, FColor::White, 10.f, 1.f);
  // Tile boxes and impact points differ in colour here, so a border tile's points stand out from
  // its red box.
  Style(NinthPass_ShowBorderTiles, FColor::Red, Orange, 2.f, 0.95f);
}

// Brings the PerformanceTrackers map and the controller's stage switches into line. With trackers
// {A: on, X: on} and stages {A: off, B: off}, the stages become {A: on, B: off} and the trackers a
// copy of that: X is dropped because no such stage exists, and B appears. Does nothing without a
// valid controller or stage names.
void UNavDebugData::RefreshPerformanceTrackers(UQD_WorldGridController* Controller) {
  if (!IsValid(Controller) || !Controller->TimedStageNames) return;
  FNavTimedStageNames& Stages = *Controller->TimedStageNames;
  // Held across both loops, so that code taking the same lock cannot change the stage names
  // between the write and the copy back.
  std::lock_guard Guard(Stages.Lock);
  // The edits must reach the stages before the map is cleared below; in the other order they would
  // be overwritten by the old stage values. Names are only looked up, so a tracker never creates a
  // stage.
  for (const auto& [Name, bOn] : PerformanceTrackers) {
    if (auto It = Stages.Names.find(Name); It != Stages.Names.end()) It.value() = bOn;
  }
  PerformanceTrackers.clear();
  for (const auto& [Name, bOn] : Stages.Names) PerformanceTrackers[Name] = bOn;
}

namespace {

// One frame of drawing: every shape lasts LifeTime and is counted.
struct FGridDraw {
  // World and LifeTime must stay the first two members in this order, because DrawGrids fills them
  // by position.
  const UWorld* World = nullptr;
  float LifeTime = 0.f;
  int32 Count = 0;
  // Extent is a half size, scaled by the style's multiplier before drawing. Color, when not null,
  // replaces the style's colour for this box only, which is how islands get their own colours
  // without a style each.
  void Box(const FVector& Centre, const FVector& Extent, const FNavDebugData_Values& Style, const FColor* Color = nullptr) {
    DrawDebugBox(World, Centre, Extent * double(Style.SizeMultiplier), Color ? *Color : Style.Color, false, LifeTime, 0,
                 Style.Thickness);
    ++Count;
  }
  void Line(const FVector& From, const FVector& To, const FNavDebugData_Values& Style) {
    DrawDebugLine(World, From, To, Style.Color, false, LifeTime, 0, Style.Thickness);
    ++Count;
  }
};

// Slopes count as ground, so they share the switches and styles of walkable links.
bool IsGroundLink(EPathConnectionType Type) {
  return Type == EPathConnectionType::Walkable || Type == EPathConnectionType::Slope;
}

}  // namespace

// Draws the analysed grid at FocusGridTile and, with IncludeNeighborGrid, the grids around it.
// Returns the number of boxes and lines issued, which is 0 when debug values are off, the world is
// null, the sizes are not positive or nothing is switched on.
int32 UNavDebugData::DrawGrids(const UWorld* World, const UQD_WorldGridController& Controller,
                               const FKestruneTile& FocusGridTile, float LifeTime) const {
  const FNavGenerationData& Data = Controller.NavGenerationData;
  if (!UseDebugValues || !World || Data.TileSize <= 0 || Data.GridSize <= 0) return 0;
  const int32 TileSize = Data.TileSize;
  const FVector TileExtent = UTileFunctionLibrary::GetTileExtent(TileSize);
  // Raises connection lines and their end points above the surface they run along; tile and impact
  // point boxes are not lifted.
  const FVector Lift(0, 0, HeightOffsetForConnectionLines);
  FGridDraw Draw{World, LifeTime};

  // A tile view: the tile's box, its impact points (of the given surface kind, when one is
  // asked for) and their normals.
  auto DrawTile = [&](const FNavDebugData_TileData& View, const FKestrunePathTileData& Record,
                      std::optional<ETileSurfaceType> Surface, const FColor* TileColor) {
    // This runs several times per tile, so a view with nothing to draw leaves before looping over
    // the impact points.
    if (!View.ShowTiles && !View.ShowImpactPoints && !View.ShowNormals) return;
    // Without a surface filter the tile's box is drawn even when it has no impact points. With a
    // filter, at least one point of that kind must be found first.
    bool bAny = !Surface;
    for (size_t I = 0; I < Record.ImpactPointLocations.size(); ++I) {
      // SurfaceTypes runs parallel to the locations but may be shorter; a point without an entry
      // matches no filter. For kinds {Walkable, Climbable} a climbable view draws point 1 only,
      // and then the tile's box.
      const bool bKind = !Surface || (I < Record.SurfaceTypes.size() && Record.SurfaceTypes[I] == *Surface);
      if (!bKind) continue;
      bAny = true;
      const FVector& Point = Record.ImpactPointLocations[I];
      if (View.ShowImpactPoints) Draw.Box(Point, FVector(View.ImpactPointsColor.Thickness), View.ImpactPointsColor);
      if (View.ShowNormals && I < Record.ImpactPointNormals.size()) {
        // Half a tile long for a unit normal: 50 units when TileSize is 100.
        Draw.Line(Point, Point + Record.ImpactPointNormals[I] * (0.5 * TileSize), View.NormalColor);
      }
    }
    if (View.ShowTiles && bAny) {
      Draw.Box(UTileFunctionLibrary::GetWorldByTile(Record.Tile, TileSize, true), TileExtent, View.TileColor, TileColor);
    }
  };

  // A reach of 1 visits 3 * 3 * 3 = 27 grid positions, diagonals included; 0 visits the focus grid
  // alone.
  const int32 Reach = IncludeNeighborGrid ? 1 : 0;
  for (int32 Dz = -Reach; Dz <= Reach; ++Dz) {
    for (int32 Dy = -Reach; Dy <= Reach; ++Dy) {
      for (int32 Dx = -Reach; Dx <= Reach; ++Dx) {
        const auto GridIt = Controller.Grids.find(FocusGridTile + FKestruneTile(Dx, Dy, Dz));
        if (GridIt == Controller.Grids.end()) continue;
        const UKestruneNavGrid* Grid = GridIt->second.Get();
        // Grids that have not finished analysis are passed over, so none of their maps are read.
        if (!IsValid(Grid) || !Grid->bAnalysed) continue;
        if (ShowLoadedGrids.Show) {
          Draw.Box(Grid->GridCenter, UTileFunctionLibrary::GetGridTileExtent(Data.GridSize, TileSize),
                   ShowLoadedGrids.DebugData);
        }
        // Snapshots: the published maps are replaced whole, never edited in place.
        const std::shared_ptr<const FPathTileMap> Tiles = Grid->PathTileMap;
        const std::shared_ptr<const FAirTileMap> Air = Grid->AirTileMap;
        TArray<std::shared_ptr<FKestruneGridTilePart>> Parts;
        {
          // The lock covers only the copying of the list. The copied shared pointers keep the
          // parts alive while they are drawn after its release.
          std::lock_guard Guard(Grid->Lock);
          Parts = Grid->GridTileParts;
        }
        // Stands in for a null map so that the loop needs no separate branch. The loop body then
        // never runs, which is why it can use Tiles without checking it again.
        static const FPathTileMap NoTiles;
        for (const auto& [Tile, Record] : Tiles ? *Tiles : NoTiles) {
          if (Record.IsBorderTile) {
            DrawTile(FifthPass_NeighborGrid_ShowImpactPoints, Record, std::nullopt, nullptr);
            DrawTile(FifthPass_NeighborGrid_ShowWalkableTiles, Record, ETileSurfaceType::Walkable, nullptr);
            DrawTile(FifthPass_NeighborGrid_ShowClimbableTiles, Record, ETileSurfaceType::Climbable, nullptr);
            DrawTile(FifthPass_NeighborGrid_ShowHangingTiles, Record, ETileSurfaceType::Hangable, nullptr);
            DrawTile(NinthPass_ShowBorderTiles, Record, std::nullopt, nullptr);
            // By now the border tile's own views are drawn; this switch decides only whether its
            // connections are drawn too.
            if (!ShowMainGridNeighborTiles) continue;
          } else {
            DrawTile(FifthPass_ShowImpactPoints, Record, std::nullopt, nullptr);
            DrawTile(FifthPass_ShowWalkableTiles, Record, ETileSurfaceType::Walkable, nullptr);
            DrawTile(FifthPass_ShowClimbableTiles, Record, ETileSurfaceType::Climbable, nullptr);
            DrawTile(FifthPass_ShowHangingTiles, Record, ETileSurfaceType::Hangable, nullptr);
            // An island without an entry passes null, and the box falls back to the flood fill
            // style's colour.
            const auto Island = FloodFillColors.find(Record.IslandId);
            DrawTile(NinthPass_ShowFloodFill, Record, std::nullopt,
                     Island != FloodFillColors.end() ? &Island->second : nullptr);
          }
          for (const auto& [Next, Links] : Record.Connections) {
            // One way: the neighbour has no way back into this tile.
            const auto Back = Tiles->find(Next);
            // The search covers this grid's map only, so a neighbour missing from it counts as one
            // way too.
            const bool bOneWay = Back == Tiles->end() || !Back->second.Connections.contains(Tile);
            for (const FKestrunePathConnection& Link : Links) {
              const FVector From = Link.FromPoint + Lift, To = Link.ConnectingPoint + Lift;
              const bool bGround = IsGroundLink(Link.PathConnection);
              const bool bClimb = Link.PathConnection == EPathConnectionType::Climbable;
              if (bGround && EighthPass_ShowGroundConnections.Show) Draw.Line(From, To, EighthPass_ShowGroundConnections.DebugData);
              if (bGround && EighthPass_ShowGroundConnectionPoints.Show) {
                Draw.Box(To, FVector(EighthPass_ShowGroundConnectionPoints.DebugData.Thickness),
                         EighthPass_ShowGroundConnectionPoints.DebugData);
              }
              if (bClimb && EighthPass_ShowClimbingConnections.Show) Draw.Line(From, To, EighthPass_ShowClimbingConnections.DebugData);
              if (bClimb && EighthPass_ShowClimbingConnectionPoints.Show) {
                Draw.Box(To, FVector(EighthPass_ShowClimbingConnectionPoints.DebugData.Thickness),
                         EighthPass_ShowClimbingConnectionPoints.DebugData);
              }
              if (Link.PathConnection == EPathConnectionType::Air && EighthPass_ShowGroundAndAirConnections.Show) {
                Draw.Line(From, To, EighthPass_ShowGroundAndAirConnections.DebugData);
              }
              // Drawn after the line for the link's type and between the same points, so a one-way
              // link can give two lines, both counted.
              if (bOneWay && EighthPass_ShowOneWayConnections.Show) Draw.Line(From, To, EighthPass_ShowOneWayConnections.DebugData);
            }
          }
        }
        if (Air && AirTiles_ShowNavigatableOctreeTiles.Show) {
          for (const auto& [Node, Record] : *Air) {
            // A node's tile coordinate is measured in its own edge length: TileSize 50 and Size 4
            // give an edge of 200, used for both position and extent. The max treats a Size of 0
            // as 1.
            const int32 Edge = Node.TileSize * std::max(1, Node.Size);
            Draw.Box(UTileFunctionLibrary::GetWorldByTile(Node.Tile, Edge, true), UTileFunctionLibrary::GetTileExtent(Edge),
                     AirTiles_ShowNavigatableOctreeTiles.DebugData);
          }
        }
        for (const auto& Part : Parts) {
          // An empty part has no tile that its representative tile could stand for, so it is
          // skipped here and as a link target below.
          if (!Part || Part->PathTileMap.empty()) continue;
          const FVector Centre =
              UTileFunctionLibrary::GetWorldByTile(Part->RepresentativeTile, TileSize, true);
          if (ShowGridTilePartIslands.Show) {
            // The id is read atomically, once per part. This is the part's world island, looked up
            // in a different colour map from the per-tile island ids used by the flood fill view.
            const auto Color = GridTilePartIslandColors.find(Part->WorldIslandId.load());
            Draw.Box(Centre, TileExtent, ShowGridTilePartIslands.DebugData,
                     Color != GridTilePartIslandColors.end() ? &Color->second : nullptr);
          }
          if (ShowGridTilePartConnections.Show) {
            TArray<std::shared_ptr<FKestruneGridTilePart>> Linked;
            {
              // Links hold weak references. Pinning them under the part's lock yields owning
              // pointers, so drawing can go on after the release without the linked parts
              // disappearing; those already gone are left out.
              std::lock_guard Guard(Part->Lock);
              for (const auto& [Ref, LinkTiles] : Part->PublishedWalkLinks) {
                if (auto Next = Ref.Pin()) Linked.push_back(std::move(Next));
              }
            }
            for (const auto& Next : Linked) {
              if (Next->PathTileMap.empty()) continue;
              // Joins the two representative tiles' centres, so the line shows that the parts are
              // linked, not where the crossing is. Parts that link to each other get a line from
              // each side when both are visited.
              Draw.Line(Centre,
                        UTileFunctionLibrary::GetWorldByTile(Next->RepresentativeTile, TileSize,
                                                             true),
                        ShowGridTilePartConnections.DebugData);
            }
          }
        }
      }
    }
  }
  return Draw.Count;
}
