// Reachability on the grid and the editor navigation actor.

#include <gtest/gtest.h>

#include "Framework/Character.h"
#include "Framework/DebugDrawRecorder.h"
#include "Framework/GameModeBase.h"
#include "KestruneGame/AISystem/KestruneEditorNavSystem.h"
#include "KestruneGame/AISystem/KestruneNavGrid.h"
#include "KestruneGame/AISystem/KestruneNavigationFunctionLibrary.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "KestruneGame/AISystem/NavDebugData.h"
#include "KestruneGame/Game/KestruneGameMode.h"
#include "Object/UObjectGlobals.h"
#include "RuzavPartFixtures.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {

// Checks reachability queries, the editor navigation actor and the debug drawing in a world that
// has begun play. The fixture supplies one Profile, and the tests use it to obtain a grid
// controller in three ways: through the navigation system, through the editor actor's ticks, and
// by building one by hand. Grid data comes either from hand-written tiles or from requests the
// actor makes, and the results are read back from the controller or the shape recorder. The
// default game mode is static state, so SetUp and TearDown have to stay paired.
class NavigationToolsTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    // Saved before the override, because the default game mode class outlives this fixture and
    // TearDown has to put the old one back for the tests that follow.
    PreviousGameMode = AGameModeBase::GetDefaultGameModeClass();
    AGameModeBase::SetDefaultGameModeClass(AKestruneGameMode::StaticClass());
    FEngineTestFixture::SetUp();
    World->BeginPlay();
    Profile = NewObject<UNavGenerationDataAsset>();
    // The fixture holds Profile in a plain pointer, which does not keep an object alive through
    // garbage collection. Rooting it does, until TearDown removes it from the root.
    Profile->AddToRoot();
    Profile->UseFunnelSmoothing = false;
  }
  void TearDown() override {
    // Unrooted first: a rooted object is one that must stay alive, so it cannot be marked as
    // garbage while the root still holds it.
    Profile->RemoveFromRoot();
    Profile->MarkAsGarbage();
    FEngineTestFixture::TearDown();
    AGameModeBase::SetDefaultGameModeClass(PreviousGameMode);
  }
  UNavGenerationDataAsset* Profile = nullptr;
  UClass* PreviousGameMode = nullptr;
};

TEST_F(NavigationToolsTest, ReachableMeansAPlanToTheGoalTileWithinACapsuleHeight) {
  auto* Character = World->SpawnActor<ACharacter>(FVector(250, 250, 10), FRotator::ZeroRotator);
  auto* System = UKestruneRuzavNavigation::Get(World)->NavGridSystemController.Get();
  // Has to run before RegisterCharacterAsset below, since it checks the answer for a character
  // that has no profile yet.
  EXPECT_FALSE(UKestruneNavigationFunctionLibrary::IsLocationReachable(Character, FVector(550, 250, 50)))
      << "no profile for the character";
  System->RegisterCharacterAsset(Character, Profile);
  UQD_WorldGridController* Controller = System->GetOrCreateWorldGridController(Profile);
  // One floor part of tiles x, y in [0, 7], each linked to its four neighbours.
  auto Part = std::make_shared<FKestruneGridTilePart>();
  for (int32 X = 0; X < 8; ++X) {
    for (int32 Y = 0; Y < 8; ++Y) {
      FKestrunePathTileData Data;
      Data.ImpactPointLocations = {FVector(X * 100 + 50, Y * 100 + 50, 0)};
      for (const FKestruneTile& D : {FKestruneTile(1, 0, 0), FKestruneTile(-1, 0, 0), FKestruneTile(0, 1, 0),
                                     FKestruneTile(0, -1, 0)}) {
        const FKestruneTile N(X + D.X, Y + D.Y, 0);
        // Neighbours outside the 8 x 8 floor are skipped, so corner tile (0, 0, 0) gets two links
        // and an inner tile gets four. Each tile writes its own outgoing links, which makes every
        // link two-way.
        if (N.X < 0 || N.X > 7 || N.Y < 0 || N.Y > 7) continue;
        FKestrunePathConnection C;
        // The link ends on the neighbour's own impact point: from tile (2, 2, 0) to (3, 2, 0) it
        // is (350, 250, 0), the same point that tile stores for itself.
        C.ConnectingPoint = FVector(N.X * 100 + 50, N.Y * 100 + 50, 0);
        C.ConnectionDistance = 100.f;
        C.ConnectionCost = 2.f;
        Data.Connections[N] = {C};
      }
      Part->PathTileMap[FKestruneTile(X, Y, 0)] = Data;
    }
  }
  RuzavPartFixtures::Publish(*Controller, TArray<std::pair<std::shared_ptr<FKestruneGridTilePart>, int32>>{{Part, 0}});
  // The goal tile (5, 2, 0) has its centre at (550, 250, 50); 2 x (50 + 0.05) is the reach.
  struct FCase {
    double Above;
    bool bReachable;
  };
  // The reach is 100.1, so 100.0 above the centre passes and 100.2 fails. Both heights, 150 and
  // 150.2, lie in the tile layer above the goal, so it is the distance to the tile centre that
  // decides and not the layer.
  for (const FCase& C : {FCase{0.0, true}, FCase{100.0, true}, FCase{100.2, false}}) {
    EXPECT_EQ(UKestruneNavigationFunctionLibrary::IsLocationReachable(Character, FVector(550, 250, 50 + C.Above)),
              C.bReachable)
        << C.Above;
  }
  EXPECT_TRUE(UKestruneNavigationFunctionLibrary::IsLocationReachable(Character, FVector(250, 250, 10)))
      << "where it stands";
  EXPECT_FALSE(UKestruneNavigationFunctionLibrary::IsCharacterReachable(Character, nullptr));
  // X 5000 is tile 50, far past the last floor tile 7.
  EXPECT_FALSE(UKestruneNavigationFunctionLibrary::IsLocationReachable(Character, FVector(5000, 250, 50)))
      << "off the grid";
}

TEST_F(NavigationToolsTest, TheEditorActorRequestsItsGridTileAndNeighboursAgainAfterAReset) {
  // In grid tile (1, 0, 0): a first focus on (0, 0, 0) counts as already seen.
  auto* Editor = World->SpawnActor<AKestruneEditorNavSystem>(FVector(2400, 800, 800), FRotator::ZeroRotator);
  Editor->Activated = true;
  // Ticks the actor by hand, so that the test chooses between an editor viewport tick and a game
  // tick. The actor reacts differently to the two.
  auto Tick = [&](float Dt, ELevelTick Kind) { Editor->TickActor(Dt, Kind, Editor->PrimaryActorTick); };
  Tick(1.f, LEVELTICK_ViewportsOnly);
  EXPECT_EQ(Editor->NavGridSystemController, nullptr) << "no profile: nothing";
  Editor->NavGenerationData = Profile;
  Tick(1.f, LEVELTICK_All);
  EXPECT_EQ(Editor->NavGridSystemController, nullptr) << "a game tick without ForceTickInGame";
  Tick(1.f, LEVELTICK_ViewportsOnly);
  ASSERT_NE(Editor->NavGridSystemController, nullptr);
  UQD_WorldGridController* First = Editor->NavGridSystemController->GetOrCreateWorldGridController(Profile);
  // The actor's own grid tile and its neighbours make a block of 3 x 3 x 3.
  EXPECT_EQ(First->Grids.size(), 27u);
  // The profile lists the actor, and ResetGrid on the profile below empties the actor's
  // controller.
  EXPECT_EQ(Profile->EditorNavSystems.size(), 1u);
  EXPECT_EQ(Editor->CurrentGridTile, FKestruneTile(1, 0, 0));

  Profile->ResetGrid();
  EXPECT_EQ(Editor->NavGridSystemController, nullptr);
  // The actor has not moved since the first request, so the 27 new grids show that an unchanged
  // grid tile does not hold back the request after a reset.
  Tick(1.f, LEVELTICK_ViewportsOnly);
  ASSERT_NE(Editor->NavGridSystemController, nullptr);
  EXPECT_EQ(Editor->NavGridSystemController->GetOrCreateWorldGridController(Profile)->Grids.size(), 27u);

  Editor->ResetIsolatedLocation();
  EXPECT_EQ(Editor->FocusLocation, FVector::ZeroVector);
  // The marker starts at the origin, 2400 away from the actor along X. Ending between 2300 and
  // 2500 therefore proves that FindRandomValidPoint moved it.
  auto* Marker = World->SpawnActor<AKestruneTraceTester>(FVector::ZeroVector, FRotator::ZeroRotator);
  Editor->RandomPointActor = Marker;
  Editor->RandomPointRadius = 100.f;
  Editor->FindRandomValidPoint();
  EXPECT_LE(std::abs(Marker->GetActorLocation().X - 2400.0), 100.0);
  EXPECT_EQ(Marker->GetActorLocation(), Editor->LastRandomPoint);
}

TEST_F(NavigationToolsTest, TheDebugDataDrawsTheSwitchedOnViewsOfTheFocusGrid) {
  auto* Controller = NewObject<UQD_WorldGridController>(World);
  Controller->InitializeController(Profile->NavGenerationData);
  auto* Grid = NewObject<UKestruneNavGrid>(Controller);
  Grid->bAnalysed = true;
  // The centre of grid tile (0, 0, 0): half of 16 tiles of 100.
  Grid->GridCenter = FVector(800, 800, 800);
  // Two inner tiles linked both ways, and a one-way link from the second into a border tile.
  auto Tile = [](int32 X, ETileSurfaceType Surface, bool bBorder) {
    FKestrunePathTileData D;
    D.Tile = FKestruneTile(X, 1, 0);
    D.IslandId = 2;
    D.IsBorderTile = bBorder;
    D.ImpactPointLocations = {FVector(X * 100 + 50, 150, 10)};
    D.ImpactPointNormals = {FVector(0, 0, 1)};
    D.SurfaceTypes = {Surface};
    return D;
  };
  // Writes one direction only; a two-way link needs a second call with the arguments swapped.
  auto Link = [](FKestrunePathTileData& From, const FKestrunePathTileData& To) {
    FKestrunePathConnection C;
    C.FromPoint = From.ImpactPointLocations[0];
    C.ConnectingPoint = To.ImpactPointLocations[0];
    C.PathConnection = EPathConnectionType::Walkable;
    From.Connections[To.Tile] = {C};
  };
  // Tile 16 is the first one past the grid tile's own range of 0 to 15, which is why C is marked
  // as a border tile.
  FKestrunePathTileData A = Tile(1, ETileSurfaceType::Walkable, false), B = Tile(2, ETileSurfaceType::Walkable, false),
                        C = Tile(16, ETileSurfaceType::Climbable, true);
  Link(A, B);
  Link(B, A);
  Link(B, C);
  auto Map = std::make_shared<FPathTileMap>();
  // The braced list copies the three tiles, so the links have to be made before this line or the
  // map would miss them.
  for (const FKestrunePathTileData& D : {A, B, C}) (*Map)[D.Tile] = D;
  Grid->PathTileMap = Map;
  Controller->Grids[FKestruneTile(0, 0, 0)] = Grid;

  auto* Debug = NewObject<UNavDebugData>();
  Debug->SetDefaultDebugValues();
  UDebugDrawRecorder* Recorder = UDebugDrawRecorder::Get(World);
  ASSERT_NE(Recorder, nullptr);
  // Drops shapes recorded earlier, so that the counts below cover this test's drawing alone.
  Recorder->Flush();
  EXPECT_EQ(Debug->DrawGrids(World, *Controller, FKestruneTile(0, 0, 0), 1.f), 0) << "every view is off by default";

  Debug->FifthPass_ShowWalkableTiles.ShowTiles = true;
  Debug->NinthPass_ShowFloodFill.ShowTiles = true;
  // The key is the IslandId that the Tile helper gives to each tile.
  Debug->FloodFillColors = {{2, FColor::Yellow}};
  Debug->EighthPass_ShowGroundConnections.Show = true;
  Debug->EighthPass_ShowOneWayConnections.Show = true;
  Debug->HeightOffsetForConnectionLines = 20.f;
  // Two boxes for the inner walkable tiles, two for their island colour, three ground lines (A to
  // B, B to A, B to C) and one line for the one-way link: 8 shapes. Border tile C adds no box.
  EXPECT_EQ(Debug->DrawGrids(World, *Controller, FKestruneTile(0, 0, 0), 1.f), 2 + 2 + 3 + 1);
  // Kind and colour together tell the views apart, since the walkable and the flood-fill view both
  // draw boxes.
  auto Count = [&](EDebugDrawKind Kind, const FColor& Color) {
    return std::count_if(Recorder->GetShapes().begin(), Recorder->GetShapes().end(),
                         [&](const FDebugDrawShape& S) { return S.Kind == Kind && S.Color == Color; });
  };
  EXPECT_EQ(Count(EDebugDrawKind::Box, Debug->FifthPass_ShowWalkableTiles.TileColor.Color), 2) << "inner walkable tiles";
  EXPECT_EQ(Count(EDebugDrawKind::Box, FColor::Yellow), 2) << "coloured by island";
  EXPECT_EQ(Count(EDebugDrawKind::Line, Debug->EighthPass_ShowGroundConnections.DebugData.Color), 3);
  EXPECT_EQ(Count(EDebugDrawKind::Line, Debug->EighthPass_ShowOneWayConnections.DebugData.Color), 1) << "into the border tile";
  // Impact height 10 plus the line offset of 20. The last shape is a connection line, so those are
  // drawn after the boxes.
  EXPECT_EQ(Recorder->GetShapes().back().Start.Z, 30.0) << "lifted connection lines";

  EXPECT_EQ(Debug->DrawGrids(World, *Controller, FKestruneTile(1, 0, 0), 1.f), 0) << "another focus grid tile";
  Debug->IncludeNeighborGrid = true;
  // Focus (1, 0, 0) has no grid of its own; the shapes come from grid tile (0, 0, 0) next to it.
  EXPECT_GT(Debug->DrawGrids(World, *Controller, FKestruneTile(1, 0, 0), 1.f), 0) << "its neighbours with it";
  // Overrides the single views, which are all still switched on here.
  Debug->UseDebugValues = false;
  EXPECT_EQ(Debug->DrawGrids(World, *Controller, FKestruneTile(0, 0, 0), 1.f), 0);
  Controller->MarkAsGarbage();
}

}  // namespace
