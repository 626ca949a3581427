#include "KestruneGame/AISystem/NavDebugData.h"

#include "KestruneGame/AISystem/KestruneNavGrid.h"
#include "Object/Reflection.h"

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
QD_IMPLEMENT_CLASS(UNavDebugData, KestruneGame) {
  QD_PROPERTY(R, UseDebugValues);
  QD_PROPERTY(R, ShowGridTiles);
  QD_PROPERTY(R, ShowTiles);
  QD_PROPERTY(R, ShowConnections);
  QD_PROPERTY(R, ShowLoadedGrids);
  QD_PROPERTY(R, PerformanceTrackers);
  R.Function("SetDefaultDebugValues", &UNavDebugData::SetDefaultDebugValues);
}

UNavDebugData::UNavDebugData() {
  const UKestruneNavigationDeveloperSettings* S = UKestruneNavigationDeveloperSettings::Get();
  if (!S) return;
  ShowLoadedGrids.DebugData = S->LoadedGrids;
  ShowOctree.DebugData = S->OverlappingOctreeTiles;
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
}

void UNavDebugData::SetDefaultDebugValues() {
  const FColor Emerald(46, 204, 113), Purple(169, 7, 228), Orange(243, 156, 18), Grey(160, 151, 144),
      Pink(255, 167, 171), Tan(218, 176, 126);
  auto Style = [](FNavDebugData_TileData& D, FColor Tiles, FColor Points, float Thickness, float Size) {
    D.TileColor = {Tiles, Thickness, Size};
    D.ImpactPointsColor = {Points, Thickness * 2.f, Size};
    D.ImpactPointArrowColor = {Points, Thickness, 1.f};
    D.NormalColor = {FColor::Cyan, Thickness, 1.f};
    D.NormalArrowColor = {FColor::Cyan, Thickness, 1.f};
    D.TraceColor = {FColor::White, 0.2f, 1.f};
  };
  Style(FirstPass_ShowOverlappingOctreeTiles, FColor::Red, FColor::Red, 1.f, 0.98f);
  Style(FirstPass_ShowNonOverlappingOctreeTiles, FColor::Green, FColor::Green, 0.5f, 0.98f);
  Style(SecondPass_FoundImpactPoint, Emerald, Emerald, 1.f, 0.9f);
  Style(SecondPass_NoImpactPoint, Grey, Grey, 0.5f, 0.9f);
  Style(ThirdPass_ShowImpactPoints, Purple, Purple, 2.f, 0.9f);
  Style(FourthPass_ShowImpactPoints, Orange, Orange, 2.f, 0.9f);
  Style(FifthPass_ShowWalkableTiles, FColor::Blue, FColor::Blue, 1.f, 0.82f);
  Style(SixthPass_ShowWalkableTiles, FColor::Magenta, FColor::Magenta, 1.f, 0.85f);
  Style(SeventhPass_ShowResult, Pink, Pink, 3.f, 0.9f);
  Style(EighthPass_ShowGroundConnections, Tan, Tan, 5.f, 1.f);
  Style(NinthPass_ShowFloodFill, FColor::White, FColor::White, 10.f, 1.f);
  Style(NinthPass_ShowBorderTiles, FColor::Red, Orange, 2.f, 0.95f);
}

namespace {
// The controller's step names: a map under a lock, wherever the controller keeps them.
template <typename TController, typename TUse>
void WithTimedStageNames(TController& Controller, TUse&& Use) {
  if constexpr (requires { Controller.TimedStageNames->Names; }) {
    std::lock_guard Guard(Controller.TimedStageNames->Lock);
    Use(Controller.TimedStageNames->Names);
  } else {
    std::lock_guard Guard(Controller.TimedStageLock);
    Use(Controller.TimedStageNames);
  }
}
}  // namespace

void UNavDebugData::RefreshPerformanceTrackers(UQD_WorldGridController* Controller) {
  if (!IsValid(Controller)) return;
  WithTimedStageNames(*Controller, [&](TMap<FName, bool>& Names) {
    for (const auto& [Name, bOn] : PerformanceTrackers) {
      if (auto It = Names.find(Name); It != Names.end()) It.value() = bOn;
    }
    PerformanceTrackers.clear();
    for (const auto& [Name, bOn] : Names) PerformanceTrackers[Name] = bOn;
  });
}
