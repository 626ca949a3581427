// Reachability on the grid and the editor navigation actor.

#include <gtest/gtest.h>

#include "Framework/Character.h"
#include "Framework/GameModeBase.h"
#include "KestruneGame/AISystem/KestruneEditorNavSystem.h"
#include "KestruneGame/AISystem/KestruneNavGrid.h"
#include "KestruneGame/AISystem/KestruneNavigationFunctionLibrary.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "KestruneGame/Game/KestruneGameMode.h"
#include "Object/UObjectGlobals.h"
#include "RuzavPartFixtures.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {

class NavigationToolsTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    PreviousGameMode = AGameModeBase::GetDefaultGameModeClass();
    AGameModeBase::SetDefaultGameModeClass(AKestruneGameMode::StaticClass());
    FEngineTestFixture::SetUp();
    World->BeginPlay();
    Profile = NewObject<UNavGenerationDataAsset>();
    Profile->AddToRoot();
    Profile->UseFunnelSmoothing = false;
  }
  void TearDown() override {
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
        if (N.X < 0 || N.X > 7 || N.Y < 0 || N.Y > 7) continue;
        FKestrunePathConnection C;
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
  for (const FCase& C : {FCase{0.0, true}, FCase{100.0, true}, FCase{100.2, false}}) {
    EXPECT_EQ(UKestruneNavigationFunctionLibrary::IsLocationReachable(Character, FVector(550, 250, 50 + C.Above)),
              C.bReachable)
        << C.Above;
  }
  EXPECT_TRUE(UKestruneNavigationFunctionLibrary::IsLocationReachable(Character, FVector(250, 250, 10)))
      << "where it stands";
  EXPECT_FALSE(UKestruneNavigationFunctionLibrary::IsCharacterReachable(Character, nullptr));
  EXPECT_FALSE(UKestruneNavigationFunctionLibrary::IsLocationReachable(Character, FVector(5000, 250, 50)))
      << "off the grid";
}

TEST_F(NavigationToolsTest, TheEditorActorRequestsItsGridTileAndNeighboursAgainAfterAReset) {
  // In grid tile (1, 0, 0): a first focus on (0, 0, 0) counts as already seen.
  auto* Editor = World->SpawnActor<AKestruneEditorNavSystem>(FVector(2400, 800, 800), FRotator::ZeroRotator);
  Editor->Activated = true;
  auto Tick = [&](float Dt, ELevelTick Kind) { Editor->TickActor(Dt, Kind, Editor->PrimaryActorTick); };
  Tick(1.f, LEVELTICK_ViewportsOnly);
  EXPECT_EQ(Editor->NavGridSystemController, nullptr) << "no profile: nothing";
  Editor->NavGenerationData = Profile;
  Tick(1.f, LEVELTICK_All);
  EXPECT_EQ(Editor->NavGridSystemController, nullptr) << "a game tick without ForceTickInGame";
  Tick(1.f, LEVELTICK_ViewportsOnly);
  ASSERT_NE(Editor->NavGridSystemController, nullptr);
  UQD_WorldGridController* First = Editor->NavGridSystemController->GetOrCreateWorldGridController(Profile);
  EXPECT_EQ(First->Grids.size(), 27u);
  EXPECT_EQ(Profile->EditorNavSystems.size(), 1u);
  EXPECT_EQ(Editor->CurrentGridTile, FKestruneTile(1, 0, 0));

  Profile->ResetGrid();
  EXPECT_EQ(Editor->NavGridSystemController, nullptr);
  Tick(1.f, LEVELTICK_ViewportsOnly);
  ASSERT_NE(Editor->NavGridSystemController, nullptr);
  EXPECT_EQ(Editor->NavGridSystemController->GetOrCreateWorldGridController(Profile)->Grids.size(), 27u);

  Editor->ResetIsolatedLocation();
  EXPECT_EQ(Editor->FocusLocation, FVector::ZeroVector);
  auto* Marker = World->SpawnActor<AKestruneTraceTester>(FVector::ZeroVector, FRotator::ZeroRotator);
  Editor->RandomPointActor = Marker;
  Editor->RandomPointRadius = 100.f;
  Editor->FindRandomValidPoint();
  EXPECT_LE(std::abs(Marker->GetActorLocation().X - 2400.0), 100.0);
  EXPECT_EQ(Marker->GetActorLocation(), Editor->LastRandomPoint);
}

}  // namespace
