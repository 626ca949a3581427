// The navigation component's start on restart (path follower, grid registration) and the
// handlers that end a move.

#include <gtest/gtest.h>

#include "KestruneGame/AISystem/KestruneAISubsystem.h"
#include "KestruneGame/AISystem/KestruneAITask_MoveTo.h"
#include "KestruneGame/AISystem/KestruneNavigationComponent.h"
#include "KestruneGame/AISystem/KestrunePathFollower.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "CharacterTestTypes.h"
#include "Framework/AIController.h"
#include "Framework/GameModeBase.h"
#include "KestruneGame/Game/KestruneGameMode.h"
#include "Object/UObjectGlobals.h"
#include "Testing/EngineTestFixture.h"
#include "World/GameInstance.h"
#include "World/World.h"

namespace {

// Each test gets a begun world plus a data chain: DataAsset lists NavData, which points to
// Generation. Tests alter these assets first and then call SpawnRestarted, since the restart reads
// them while the controller possesses the character.
class NavigationRestartTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    PreviousGameMode = AGameModeBase::GetDefaultGameModeClass();
    // Swapped before the base set-up and put back after the base teardown, so the fixture's whole
    // life runs under this game mode and later tests get the previous default again.
    AGameModeBase::SetDefaultGameModeClass(AKestruneGameMode::StaticClass());
    FEngineTestFixture::SetUp();
    World->BeginPlay();
    Generation = NewObject<UNavGenerationDataAsset>();
    Generation->NavGenerationData.GridSize = 64;
    Generation->NavGenerationData.TileSize = 100;
    Generation->NavGenerationData.CharacterCapsuleHalfHeight = 50.f;
    Generation->NavGenerationData.CharacterCapsuleRadius = 20.f;
    // The numbers differ from one another (7 searches here, 4 samples below), so a value copied
    // into the wrong follower field shows up in the first test.
    Generation->GridTileSearches = 7;
    NavData = NewObject<UNavigationComponentDataAsset>();
    NavData->NavGenerationDataAsset = Generation;
    NavData->PathFollower = UObject::StaticClass();  // not a path follower
    NavData->UseBlockDetection = true;
    NavData->BlockDetectionSampleCount = 4;
    DataAsset = NewObject<UCharacterPrimaryDataAsset>();
    DataAsset->ComponentDataAssets = {NavData};
    // The fixture holds these objects by plain pointers, which the garbage collector does not
    // follow; rooting keeps them alive until TearDown.
    for (UObject* O : TArray<UObject*>{Generation, NavData, DataAsset}) O->AddToRoot();
    AI = GameInstance->GetSubsystem<UKestruneAISubsystem>();
  }
  void TearDown() override {
    // Tests set this class on the subsystem, so it is cleared to keep one test's follower from
    // reaching the next. The null check matters because TearDown also runs after a failed
    // ASSERT_NE on AI.
    if (AI) AI->PathFollowerClass = nullptr;
    for (UObject* O : TArray<UObject*>{Generation, NavData, DataAsset}) {
      O->RemoveFromRoot();
      O->MarkAsGarbage();
    }
    FEngineTestFixture::TearDown();
    AGameModeBase::SetDefaultGameModeClass(PreviousGameMode);
  }
  // A character whose feet stand at FeetX, restarted by an AI controller.
  ATestCharacter* SpawnRestarted(double FeetX) {
    FActorSpawnParameters Params;
    // Construction is deferred so that CharacterDataAsset is already set when FinishSpawning
    // completes the character.
    Params.bDeferConstruction = true;
    auto* Character = World->SpawnActor<ATestCharacter>(FVector(FeetX, 0, 88), FRotator::ZeroRotator, Params);
    Character->CharacterDataAsset = DataAsset;
    Character->FinishSpawning(FTransform(FRotator::ZeroRotator, FVector(FeetX, 0, 88)));
    auto* Navigation = NewObject<UKestruneNavigationComponent>(Character, FName("Navigation"));
    Navigation->RegisterComponent();
    auto* Controller = World->SpawnActor<AAIController>(FVector::ZeroVector, FRotator::ZeroRotator);
    // Possession is what triggers the restart, so the data asset and the registered component must
    // both be in place by now.
    Controller->Possess(Character);
    return Character;
  }
  static UKestruneNavigationComponent* NavigationOf(AActor* Actor) {
    return Actor->FindComponentByClass<UKestruneNavigationComponent>();
  }
  UNavGenerationDataAsset* Generation = nullptr;
  UNavigationComponentDataAsset* NavData = nullptr;
  UCharacterPrimaryDataAsset* DataAsset = nullptr;
  UKestruneAISubsystem* AI = nullptr;
  UClass* PreviousGameMode = nullptr;
};

TEST_F(NavigationRestartTest, RestartMakesAPathFollowerAndRegistersTheFeetTile) {
  ASSERT_NE(AI, nullptr);
  // Needed before the spawn: NavData names plain UObject as its follower class, so the restart has
  // only this default to fall back on.
  AI->OnDefaultPathFollowerLoaded(UKestrunePathFollower::StaticClass());
  ATestCharacter* Character = SpawnRestarted(-0.5);
  UKestruneNavigationComponent* Navigation = NavigationOf(Character);
  ASSERT_NE(Navigation->PathFollower, nullptr) << "a data asset class that is no path follower falls back";
  UKestrunePathFollower* Follower = Navigation->PathFollower.Get();
  EXPECT_EQ(Follower->Character.Get(), Character);
  EXPECT_EQ(Follower->AgentHalfHeight, 50.f) << "read without the 0.05 offset";
  // A quarter of the capsule radius: 20 / 4 = 5.
  EXPECT_EQ(Follower->AgentQuarterRadius, 5.f);
  EXPECT_EQ(Follower->GridTileSearches, 7);
  EXPECT_EQ(Follower->BlockDetectionSampleCount, 4);
  EXPECT_EQ(Follower->ResetCount, 1);
  EXPECT_EQ(Navigation->TileSize, 100);

  auto* Ruzav = UKestruneRuzavNavigation::Get(World);
  ASSERT_NE(Ruzav, nullptr);
  // Grid controllers are looked up by generation asset, so the character's grid is found under the
  // same Generation its NavData points to.
  UQD_WorldGridController* Grid = Ruzav->NavGridSystemController->WorldGridControllers[Generation].Get();
  ASSERT_NE(Grid, nullptr);
  // The grid tile of the character's location, rounded: -0.5 lies in grid tile 0.
  const FKestruneTile Expected{0, 0, 0};
  // The slightly negative X tells rounding from flooring, which would give -1 on that axis.
  EXPECT_EQ(Grid->RegisteredCharacters[Character], Expected);
  EXPECT_EQ(UKestruneRuzavNavigation::GetNavGenerationDataAsset(Character), Generation);
  // With no move requested yet, the goal is the character's own spawn location.
  EXPECT_EQ(Navigation->GoalLocation, FVector(-0.5, 0, 88));

  // The valid class set at the top is still in place here, so the null result shows that a refusal
  // clears the old class instead of keeping it.
  AI->OnDefaultPathFollowerLoaded(UObject::StaticClass());
  EXPECT_EQ(AI->PathFollowerClass.Get(), nullptr) << "a loaded class that is no path follower is refused";
}

TEST_F(NavigationRestartTest, AMissingGenerationAssetIsShownAndNothingStarts) {
  // DataAsset refers to this same NavData object, so the change reaches the character spawned
  // next.
  NavData->NavGenerationDataAsset = nullptr;
  ATestCharacter* Character = SpawnRestarted(0);
  UKestruneNavigationComponent* Navigation = NavigationOf(Character);
  EXPECT_EQ(Navigation->PathFollower, nullptr);
  // The message sits under key -1; asserting that it exists first stops the test before the
  // lookups below.
  ASSERT_TRUE(Navigation->DebugMessages.count(-1));
  EXPECT_EQ(Navigation->DebugMessages[-1].TextToDisplay, "Has no NavGenerationDataAsset in its NavigationComponentDataAsset");
  EXPECT_EQ(Navigation->DebugMessages[-1].Duration, -1.0);
}

TEST_F(NavigationRestartTest, OnlyASuccessfulMoveMovesTheIdleLocation) {
  AI->OnDefaultPathFollowerLoaded(UKestrunePathFollower::StaticClass());
  ATestCharacter* Character = SpawnRestarted(0);
  UKestruneNavigationComponent* Navigation = NavigationOf(Character);
  TArray<uint8> Results;
  Navigation->OnMoveResult.AddLambda([&](uint8 Code) { Results.push_back(Code); });
  // Drops whatever the restart left, so the emptiness check below speaks for the blocked move
  // alone.
  Navigation->DebugMessages.clear();
  Navigation->Request.Goal = FVector(500, 0, 0);
  // Any non-zero state would do; it makes the reset to 0 visible after the move ends.
  Navigation->MoveState = 3;

  Navigation->FinishMoveRequest(EPathFollowingResult::Blocked);
  // The request's goal at X 500 is not taken over; the idle location stays at the spawn point.
  EXPECT_EQ(Navigation->GoalLocation, FVector(0, 0, 88));
  EXPECT_TRUE(Navigation->DebugMessages.empty()) << "no Idling";
  EXPECT_EQ(Navigation->MoveState, 0);

  auto* Task = NewObject<UKestruneAITask_MoveTo>(Navigation);
  Task->NavigationComponent = Navigation;
  // Task and component must point at each other: the component finishes the task, and the task
  // carries the result.
  Navigation->SetMoveTask(Task);
  Navigation->FinishMoveRequest(EPathFollowingResult::Success);
  EXPECT_TRUE(Task->IsFinished()) << "a running task finishes the move";
  EXPECT_EQ(Task->MoveResult, uint8(EPathFollowingResult::Success));
  // The component lets go of its finished task, which also sets up the re-plan case at the end.
  EXPECT_EQ(Navigation->GetMoveTask(), nullptr);
  // Request.Goal was set before the blocked move and survived it, so the success can still adopt
  // it.
  EXPECT_EQ(Navigation->GoalLocation, FVector(500, 0, 0));
  EXPECT_EQ(Navigation->DebugMessages[-1].TextToDisplay, "Idling");
  // One broadcast per ended move, in order: Blocked is 1, then Success is 0. The route through the
  // task adds no second report.
  EXPECT_EQ(Results, (TArray<uint8>{1, 0}));

  // Without a task a re-plan request ends the move as aborted.
  Navigation->UpdateMoveGoal(std::nullopt, FKestruneTile());
  EXPECT_EQ(Results.back(), uint8(EPathFollowingResult::Aborted));
}

// Checks that a result built from flags alone derives its code. UserAbort reads back as the
// general Aborted, and 3, which matches none of the flags above, gives Invalid instead of falling
// back to one of their codes.
TEST(PathFollowingResult, TheFlagsGiveTheCode) {
  using namespace FPathFollowingResultFlags;
  EXPECT_EQ(FPathFollowingResult(Success).Code, EPathFollowingResult::Success);
  EXPECT_EQ(FPathFollowingResult(Blocked).Code, EPathFollowingResult::Blocked);
  EXPECT_EQ(FPathFollowingResult(UserAbort).Code, EPathFollowingResult::Aborted);
  EXPECT_EQ(FPathFollowingResult(uint16(3)).Code, EPathFollowingResult::Invalid);
}

}  // namespace
