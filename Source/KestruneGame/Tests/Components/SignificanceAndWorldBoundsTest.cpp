// Significance grades by distance and render state; the world bounds check and its timer.

#include <gtest/gtest.h>

#include "CharacterTestTypes.h"
#include "KestruneGame/Character/KestruneSignificanceComponent.h"
#include "KestruneGame/Components/QD_WorldBoundsComponent.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Framework/SignificanceManager.h"
#include "Framework/SkeletalMeshComponent.h"
#include "Object/UObjectGlobals.h"
#include "QD_WorldDeveloperSettings.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {

// The grade changes are logged at Verbose, so the category is opened up for each test. It is
// shared by the whole process and therefore reset afterwards.
class SignificanceTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    LogQDSignificance.SetVerbosity(ELogVerbosity::Verbose);
  }
  void TearDown() override {
    LogQDSignificance.ResetVerbosity();
    FEngineTestFixture::TearDown();
  }
  // A single viewpoint on the X axis. With the character at the origin, X is simply its distance.
  static TArray<FTransform> ViewAt(double X) { return {FTransform(FRotator::ZeroRotator, FVector(X, 0, 0))}; }
};

TEST_F(SignificanceTest, DistanceGradesTheOwnerAndEachChangeIsAnnounced) {
  USignificanceManager* Manager = USignificanceManager::Get(World);
  ASSERT_NE(Manager, nullptr);
  Manager->SetViewpoints({});
  auto* Character = World->SpawnActor<ATestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  UKestruneSignificanceComponent* Significance = Character->GetSignificanceComponent();
  ASSERT_TRUE(Manager->IsRegistered(Character));
  auto* Listener = NewObject<UTestCharacterListener>();
  Listener->AddToRoot();
  Significance->OnEnterLowTreshold.AddDynamic(Listener, &UTestCharacterListener::OnSignificance);

  struct FCase {
    double Distance;
    float Expected;
    ESignificanceLevel Level;
    const char* Line;
  };
  // The order matters, because only a change is announced: each row has to land on a different
  // grade from the row before. The rows place the step from 2 to 1 between 2000 and 3000, and the
  // step from 1 to 0 above 3000 and no later than 8000.
  const FCase Cases[] = {{3000, 1.f, ESignificanceLevel::MediumSignificance, "Entered MEDIUM significance: "},
                         {9000, 0.f, ESignificanceLevel::LowSignificance, "Entered LOW significance: "},
                         {2000, 2.f, ESignificanceLevel::HighSignificance, "Entered HIGH significance: "},
                         {8000, 0.f, ESignificanceLevel::LowSignificance, "Entered LOW significance: "}};
  for (const FCase& Case : Cases) {
    Log.Clear();
    Manager->Update(ViewAt(Case.Distance));
    EXPECT_EQ(Manager->GetSignificance(Character), Case.Expected) << Case.Distance;
    EXPECT_EQ(Significance->GetSignificanceLevel(), Case.Level) << Case.Distance;
    EXPECT_TRUE(Log.Contains(std::string(Case.Line) + std::string(*Character->GetName()))) << Case.Distance;
  }
  // The delegate fires on entering the low grade alone: two of the four rows do so, at 9000 and
  // 8000.
  EXPECT_EQ(Listener->Changes, 2);
  Log.Clear();
  Manager->Update(ViewAt(9500));
  EXPECT_EQ(Log.CountAtVerbosity(ELogVerbosity::Verbose), 0) << "an unchanged grade is not announced again";

  // A recently drawn character is never graded lowest within the render distance.
  Significance->ShouldRecentlyRenderedAlterSignificance = EWasRecentlyRenderedBehaviour::PreventLowest;
  // Setting the last render time to the present makes the mesh count as just drawn, without any
  // rendering in the test.
  Character->GetMesh()->LastRenderTime = World->GetTimeSeconds();
  // By distance alone 9000 gives 0, as in the table above. PreventLowest lifts that to 1, and
  // ForceHighest below takes the same distance to 2.
  Manager->Update(ViewAt(9000));
  EXPECT_EQ(Manager->GetSignificance(Character), 1.f);
  Significance->ShouldRecentlyRenderedAlterSignificance = EWasRecentlyRenderedBehaviour::ForceHighest;
  Manager->Update(ViewAt(9000));
  EXPECT_EQ(Manager->GetSignificance(Character), 2.f);

  Character->Destroy();
  EXPECT_FALSE(Manager->IsRegistered(Character)) << "end of play unregisters the owner";
  Listener->RemoveFromRoot();
  Listener->MarkAsGarbage();
}

// Shrinks the world to 1000 units, which puts its edges at -500 and 500 on each axis. The size
// sits in the settings' default object that all tests share, so the old value is restored.
class WorldBoundsTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    auto* Settings = GetMutableDefault<UQD_WorldDeveloperSettings>();
    SavedWorldSize = Settings->WorldSize;
    Settings->WorldSize = 1000;
  }
  void TearDown() override {
    GetMutableDefault<UQD_WorldDeveloperSettings>()->WorldSize = SavedWorldSize;
    FEngineTestFixture::TearDown();
  }
  // The actor is already in the world when the component is made, so the component has to be
  // registered by hand to start working.
  UQD_WorldBoundsComponent* AddBounds(AActor* Actor) {
    auto* Bounds = NewObject<UQD_WorldBoundsComponent>(Actor, FName("WorldBounds"));
    Bounds->RegisterComponent();
    return Bounds;
  }
  int32 SavedWorldSize = 0;
};

TEST_F(WorldBoundsTest, TheEdgeCountsAsOutsideAndChangesAreReported) {
  auto* Walker = World->SpawnActor<ATestBlock>(FVector(100, 100, 0), FRotator::ZeroRotator);
  UQD_WorldBoundsComponent* Bounds = AddBounds(Walker);
  auto* Listener = NewObject<UTestCharacterListener>();
  Listener->AddToRoot();
  Bounds->OnCurrentlyOutsideWorldBoundsChanged.AddDynamic(Listener, &UTestCharacterListener::OnOutside);
  EXPECT_FALSE(Bounds->GetIsOutsideWorldBounds());
  EXPECT_EQ(Bounds->GetDistanceToWorldBounds(), 0.0);

  Walker->SetActorLocation(FVector(500, 0, 0));  // exactly on the edge
  // The outside flag and its event come from a timed check, so time must pass before they change;
  // 5.1 s is enough for one check to run. The distance is worked out when asked for, which is why
  // it is read below without waiting.
  AdvanceSeconds(5.1);
  EXPECT_TRUE(Bounds->GetIsOutsideWorldBounds());
  EXPECT_EQ(Bounds->GetDistanceToWorldBounds(), 0.0) << "on the edge the nearest bound point is the location";
  Walker->SetActorLocation(FVector(530, -540, 0));
  // X is 30 past its edge and Y is 40 past its own, so the distance to the nearest corner is √(900
  // + 1600) = 50.
  EXPECT_NEAR(Bounds->GetDistanceToWorldBounds(), 50.0, 1e-9);
  Walker->SetActorLocation(FVector(0, 0, 0));
  AdvanceSeconds(5.1);
  // Of the moves, only leaving and coming back are reported. The step from the edge to a point
  // further outside changed nothing.
  EXPECT_EQ(Listener->Outside, (TArray<bool>{true, false}));

  // The check's timer ends with the component: nothing calls into it once it is gone.
  ASSERT_TRUE(Bounds->HasTimer());
  Walker->Destroy();
  // Frees the destroyed component's memory, so a timer that still pointed at it would call into a
  // dead object during the 11 s that follow, time enough for two checks.
  CollectGarbage();
  AdvanceSeconds(11);
  EXPECT_EQ(Listener->Outside.size(), 2u);
  Listener->RemoveFromRoot();
  Listener->MarkAsGarbage();
}

}  // namespace
