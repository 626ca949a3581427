// The grid task: part links across grid tiles, world islands and their merging, and the flow
// fields of a part's air.

#include <gtest/gtest.h>

#include "KestruneGame/AISystem/KestruneRuzavNavigationSubsystem.h"
#include "KestruneGame/AISystem/RuzavGridTask.h"
#include "KestruneGame/AISystem/RuzavSurfaceAnalysis.h"

namespace {

using namespace RuzavGridTask;
using FPart = std::shared_ptr<FKestruneGridTilePart>;

// Makes the empty parts from which the tests check linking, island numbering and air flow, all on
// the calling thread. An island number is recorded in three places: in the part, in PartIslands
// and, the other way round, in IslandParts. A test that presets an island has to fill all of them.
// Links and islands are keyed by weak references to the part object, so a part that is analysed
// again is a new key even if its tiles are the same.
FPart MakePart(const FKestruneTile& GridTile) { return std::make_shared<FKestruneGridTilePart>(GridTile, 100, 0); }

// Runs the grid task for one grid's parts beside its neighbours' parts.
void RunTask(const std::shared_ptr<FWorldFlowFieldData>& Data, const FKestruneTile& GridTile,
             const TArray<FPart>& Parts, const TArray<TArray<FPart>>& Neighbours) {
  FWorldGridTaskWorker Worker(std::make_shared<FRuzavWorkerCounters>());
  // No pool starts this worker, so the flag that lets it go on is set by hand.
  Worker.bKeepRunning = true;
  // Shared between calls, so that a later run sees the islands which earlier runs left behind.
  Worker.FlowFieldData = Data;
  Worker.GridTile = GridTile;
  Worker.GridState = std::make_shared<FNavGridSharedState>();
  Worker.NewParts = Parts;
  Worker.NeighbourParts = Neighbours;
  RuzavSurfaceAnalysis::RunGridTask(Worker);
}

TEST(RuzavWorldIslands, NewPartsTakeNewNumbersAndJoinedIslandsMerge) {
  FWorldFlowFieldData Data;
  TArray<FPart> First = {MakePart({0, 0, 0}), MakePart({0, 0, 0}), MakePart({0, 0, 0})};
  // None of the three parts has a walk link, so each opens an island of its own.
  for (const FPart& Part : First) AssignWorldIsland(Data, Part);
  EXPECT_EQ(First[0]->WorldIslandId, 0);
  EXPECT_EQ(First[1]->WorldIslandId, 1);
  EXPECT_EQ(First[2]->WorldIslandId, 2);

  // Islands 3 and 5, each one part; a new part walks into both.
  Data.NextIslandId = 6;
  const FPart Three = MakePart({1, 0, 0}), Five = MakePart({2, 0, 0});
  for (const auto& [Part, Number] : {std::pair{Three, 3}, std::pair{Five, 5}}) {
    // The same fact is written to all three records, as the merge below moves parts by them.
    Data.PartIslands[FWeakPartRef(Part)] = Number;
    Data.IslandParts[Number].insert(FWeakPartRef(Part));
    Part->WorldIslandId = Number;
  }
  const FPart Joining = MakePart({1, 1, 0});
  Joining->WalkLinks[FWeakPartRef(Five)] = {FKestruneTile(1, 1, 1)};
  Joining->WalkLinks[FWeakPartRef(Three)] = {FKestruneTile(1, 1, 2)};
  AssignWorldIsland(Data, Joining);
  // The lower number survives, although the link to Five is added first.
  EXPECT_EQ(Joining->WorldIslandId, 3);
  EXPECT_EQ(Five->WorldIslandId, 3) << "island 5 merged into 3";
  EXPECT_EQ(Data.PartIslands[FWeakPartRef(Five)], 3);
  EXPECT_FALSE(Data.IslandParts.contains(5));
  // Three, Five and the joining part.
  EXPECT_EQ(Data.IslandParts[3].size(), 3u);
  // This part has no links and needs a number. It gets 5, freed by the merge, and not 6, which
  // NextIslandId would hand out next.
  const FPart Next = MakePart({9, 9, 9});
  AssignWorldIsland(Data, Next);
  EXPECT_EQ(Next->WorldIslandId, 5) << "the freed number is taken first";
}

TEST(RuzavGridTask, PartsWalkingIntoEachOtherShareAnIslandAndReanalysisRelinks) {
  auto Data = std::make_shared<FWorldFlowFieldData>();
  // Q's grid tile lies Forward of P's; their shared tiles are P's face row, which Q's
  // analysis also covers as its outer tiles, and Q's face row, which P covers.
  const FKestruneTile GP(0, 0, 0), GQ(1, 0, 0);
  auto MakeP = [&] {
    FPart P = MakePart(GP);
    // The bare index expression inserts a default tile; for linking, it is enough that the key is
    // present.
    P->PathTileMap[FKestruneTile(15, 0, 0)];
    P->PathTileMap[FKestruneTile(16, 0, 0)];
    // Keyed by the grid tile on the other side. With 16 tiles to a grid tile, X 15 is the last row
    // of P's grid tile and X 16 the first of Q's.
    P->BorderFaceTiles[GQ] = {FKestruneTile(15, 0, 0)};
    return P;
  };
  const FPart Q = MakePart(GQ);
  Q->PathTileMap[FKestruneTile(15, 0, 0)];
  Q->PathTileMap[FKestruneTile(16, 0, 0)];
  Q->BorderFaceTiles[GP] = {FKestruneTile(16, 0, 0)};
  const FPart Lone = MakePart(GQ);  // nothing in common with P

  // Q and Lone are processed first and without neighbours, so they open islands 0 and 1, which the
  // next run finds in Data.
  RunTask(Data, GQ, {Q, Lone}, {});
  EXPECT_EQ(Q->WorldIslandId, 0);
  EXPECT_EQ(Lone->WorldIslandId, 1);

  const FPart P = MakeP();
  RunTask(Data, GP, {P}, {{Q, Lone}});
  EXPECT_EQ(P->WalkLinks.size(), 1u) << "no link to a part without shared tiles";
  // Each side stores its own border tiles: P leaves from tile 15 towards Q, and Q from tile 16
  // towards P.
  EXPECT_EQ(P->WalkLinks[FWeakPartRef(Q)], TArray<FKestruneTile>{FKestruneTile(15, 0, 0)});
  EXPECT_EQ(Q->WalkLinks[FWeakPartRef(P)], TArray<FKestruneTile>{FKestruneTile(16, 0, 0)});
  EXPECT_EQ(P->WorldIslandId, 0) << "joins Q's island";
  ASSERT_NE(Data->ResultPartIslands, nullptr);
  EXPECT_EQ(Data->ResultPartIslands->size(), 3u);

  // P's grid is analysed again: Q drops its link to the old part, links to the new one, and
  // an invalidated neighbour gets no links.
  const FPart P2 = MakeP();
  Lone->bInvalidated = true;
  // Lone now holds a tile of P2's face row and would match it, so the invalidated flag alone keeps
  // the two unlinked.
  Lone->PathTileMap[FKestruneTile(15, 0, 0)];
  RunTask(Data, GP, {P2}, {{Q, Lone}});
  EXPECT_FALSE(Q->WalkLinks.contains(FWeakPartRef(P)));
  EXPECT_TRUE(Q->WalkLinks.contains(FWeakPartRef(P2)));
  EXPECT_FALSE(P2->WalkLinks.contains(FWeakPartRef(Lone)));
  EXPECT_FALSE(Data->PartIslands.contains(FWeakPartRef(P))) << "the old part left its island";
  // Q stayed on island 0 when P left, and P2 joins it there.
  EXPECT_EQ(P2->WorldIslandId, 0);
}

TEST(RuzavFlowFields, AirFlowsDownToTheSurfaceCheapestFromAbove) {
  const FKestruneOctreeTile Seed{{0, 0, 1}, 100, 1}, Above{{0, 0, 2}, 100, 1}, Beside{{1, 0, 1}, 100, 1};
  const FPart Part = MakePart({0, 0, 0});
  // Records the connection on both tiles, so the flow can spread either way from the seed.
  auto Connect = [&](const FKestruneOctreeTile& A, const FKestruneOctreeTile& B) {
    Part->AirTileMap[A].AirConnections[B].push_back(FKestruneAirConnection());
    Part->AirTileMap[B].AirConnections[A].push_back(FKestruneAirConnection());
  };
  for (const FKestruneOctreeTile& Air : {Seed, Above, Beside}) Part->AirTileMap[Air].OctreeTile = Air;
  Connect(Seed, Above);
  Connect(Seed, Beside);
  // Copied after the Connect calls, so the linked entry carries the seed's connections as well.
  // The overlapping surface tile is what makes it a starting point for the flow.
  FKestruneAirTileData Linked = Part->AirTileMap[Seed];
  Linked.OverlappingSurfaceTiles.insert(FKestruneTile(0, 0, 0));
  Part->LinkedAirTileMap[Seed] = Linked;

  ComputeFlowFieldForIsland({Part}, 16);
  const FKestruneAirTileData& S = Part->AirTileMap[Seed];
  EXPECT_FLOAT_EQ(S.FlowCost, 0.f);
  EXPECT_EQ(S.FlowTargetTile, FKestruneTile(0, 0, 0));
  EXPECT_EQ(S.FlowDirection, FVector(0, 0, -1));
  // The centre of surface tile (0, 0, 0).
  EXPECT_EQ(S.FlowTargetLocation, FVector(50, 50, 50));
  const FKestruneAirTileData& U = Part->AirTileMap[Above];
  // Above and Beside are both one tile from the seed, yet coming down costs 1.5 and coming
  // sideways 9, so air prefers to flow in from above.
  EXPECT_FLOAT_EQ(U.FlowCost, 1.5f);
  EXPECT_EQ(U.FlowDirection, FVector(0, 0, -1));
  EXPECT_EQ(U.FlowNextTile, Seed);
  // The seed alone names the surface tile; the others lead there step by step through
  // FlowNextTile.
  EXPECT_FALSE(U.FlowTargetTile.has_value());
  EXPECT_FLOAT_EQ(Part->AirTileMap[Beside].FlowCost, 9.f);
}

TEST(RuzavFlowFields, WithoutSurfaceBelowEveryAirTilePointsFromTheTileBelowIt) {
  const FKestruneOctreeTile Low{{0, 0, 1}, 100, 1}, High{{0, 0, 2}, 100, 1};
  const FPart Part = MakePart({0, 0, 0});
  Part->AirTileMap[Low].OctreeTile = Low;
  Part->AirTileMap[High].OctreeTile = High;
  // High lists Low but not the reverse, and no tile is entered as linked to a surface, so there is
  // no seed to start from.
  Part->AirTileMap[High].AirConnections[Low].push_back(FKestruneAirConnection());
  ComputeFlowFieldForIsland({Part}, 16);
  const FKestruneAirTileData& H = Part->AirTileMap[High];
  EXPECT_FLOAT_EQ(H.FlowCost, 1.f);
  EXPECT_EQ(H.FlowNextTile, Low);
  EXPECT_EQ(H.FlowDirection, FVector(0, 0, 1)) << "from the tile below towards itself";
  // Tall air: the downward probe ends inside the cube, so no surface is found below.
  FKestruneAirTileData Tall;
  // Twelve tiles of 100 make a cube 1200 high. Its centre is at 600, so the floor tile directly
  // below is 600 away from where the probe starts.
  Tall.OctreeTile = {{0, 0, 0}, 100, 12};
  Tall.OverlappingSurfaceTiles.insert(FKestruneTile(0, 0, -1));
  EXPECT_FALSE(FindSurfaceTileBelow(Tall, FVector(600, 600, 600)).has_value());
  EXPECT_EQ(GetCandidateAirTiles(FVector(1, 1, 1), 400, 100).back().Size, 12);
}

}  // namespace
