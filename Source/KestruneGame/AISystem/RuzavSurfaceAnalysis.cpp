#include "KestruneGame/AISystem/RuzavSurfaceAnalysis.h"

#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"

namespace RuzavSurfaceAnalysis {

void Analyse(FRuzavSurfaceAnalyzerWorker& Worker) {
  Worker.PathTileMap = std::make_shared<const FPathTileMap>();
  Worker.BorderTileMap = std::make_shared<const FBorderTileMap>();
  std::lock_guard Guard(Worker.Lock);
  Worker.AirTileMap = std::make_shared<const FAirTileMap>();
}

void RunGridTask(FWorldGridTaskWorker& Worker) {
  FWorldFlowFieldData* Data = Worker.FlowFieldData.get();
  if (!Data) return;
  std::lock_guard Guard(Data->Lock);
  // Parts the grid had before are replaced by its new ones.
  auto& Parts = Data->PartsByGridTile[Worker.GridTile];
  for (const std::shared_ptr<FKestruneGridTilePart>& Old : Parts) {
    auto Island = Data->PartIslands.find(Old.get());
    if (Island == Data->PartIslands.end()) continue;
    if (auto Members = Data->IslandParts.find(Island->second); Members != Data->IslandParts.end()) {
      std::erase(Members->second, Old);
      if (Members->second.empty()) Data->IslandParts.erase(Members);
    }
    Data->PartIslands.erase(Island);
  }
  Parts = Worker.NewParts;
  for (const std::shared_ptr<FKestruneGridTilePart>& Part : Worker.NewParts) {
    if (!Worker.ShouldKeepRunning()) return;
    const int32 Island = Data->NextIslandId++;
    Data->PartIslands[Part.get()] = Island;
    Data->IslandParts[Island].push_back(Part);
    Worker.TouchedParts.push_back(Part);
  }
  Data->ResultPartsByGridTile = std::make_shared<const FWorldFlowFieldData::FPartsByGridTile>(Data->PartsByGridTile);
  Data->ResultPartIslands = std::make_shared<const FWorldFlowFieldData::FPartIslands>(Data->PartIslands);
  Data->ResultIslandParts = std::make_shared<const FWorldFlowFieldData::FIslandParts>(Data->IslandParts);
}

}  // namespace RuzavSurfaceAnalysis
