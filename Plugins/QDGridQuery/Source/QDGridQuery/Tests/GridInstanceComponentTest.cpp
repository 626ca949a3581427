/*
 * Spawns an actor that carries an instance component and checks how the component's box in the
 * grid follows the actor's life: registered at begin play, moved on tick, renewed by a second
 * registration and gone after destruction. Expectations read both sides, the bounds the component
 * holds and what the subsystem returns for the tag, because the two must agree. Moves take effect
 * in a tick, so TickFrames has to run between a change of location and its check.
 */
#include <gtest/gtest.h>

#include "Physics/ShapeComponent.h"
#include "QD_GridInstanceComponent.h"
#include "QD_GridQuerySubsystem.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "Object/Reflection.h"
#include "World/Actor.h"

namespace {

class AGridTestActor : public AActor {
  QD_CLASS(AGridTestActor, AActor)
 public:
  AGridTestActor() {
    Box = CreateDefaultSubobject<UBoxComponent>("Box");
    Box->SetBoxExtent(FVector(50.0));
    SetRootComponent(Box.Get());
    Grid = CreateDefaultSubobject<UQD_GridInstanceComponent>("Grid");
    // The second argument lets the lookup fail quietly when the tag is not known yet.
    Grid->GridTag = FGameplayTag::RequestGameplayTag("GridTest.Actors", false);
  }
  TObjectPtr<UBoxComponent> Box;
  TObjectPtr<UQD_GridInstanceComponent> Grid;
};
QD_IMPLEMENT_CLASS(AGridTestActor, QDGridQueryTests) {
  QD_PROPERTY(R, Box);
  QD_PROPERTY(R, Grid);
}

class GridInstanceComponentTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    // The tag goes in before the base set-up, so it is known by the time the test actors are
    // spawned.
    UGameplayTagsManager::Get().AddNativeGameplayTag("GridTest.Actors");
    FEngineTestFixture::SetUp();
    Subsystem = UWorld::GetSubsystem<UQD_GridQuerySubsystem>(World);
  }
  TArray<FQD_GridQueryItem> Query(const FBox& Box) {
    TArray<FQD_GridQueryItem> Results;
    Subsystem->QueryByTag(Box, Results, FGameplayTag::RequestGameplayTag("GridTest.Actors"), 0.f, true);
    return Results;
  }
  UQD_GridQuerySubsystem* Subsystem = nullptr;
};

TEST_F(GridInstanceComponentTest, RegistersAtBeginPlayAndFollowsMovesPastTheThreshold) {
  auto* Actor = World->SpawnActor<AGridTestActor>();
  UQD_GridInstanceComponent* Grid = Actor->Grid.Get();
  ASSERT_TRUE(Grid->IsRegistered());
  EXPECT_EQ(Grid->GetCurrentBounds(), FBox(FVector(-50.0), FVector(50.0)));
  EXPECT_EQ(Query(FBox(FVector(-1.0), FVector(1.0))).size(), 1u);

  Actor->SetActorLocation(FVector(5, 0, 0));  // exactly the threshold: stays
  TickFrames(1);
  EXPECT_EQ(Grid->GetCurrentBounds().Min.X, -50.0);
  // The distance from the registered place, not from the last location, is now 5.01 and above the
  // threshold of 5, so the box follows: -50 + 5.01 = -44.99.
  Actor->SetActorLocation(FVector(5.01, 0, 0));
  TickFrames(1);
  EXPECT_NEAR(Grid->GetCurrentBounds().Min.X, -44.99, 1e-9);

  const int32 FirstId = Grid->GetGridItem().ManagerID;
  // Registering again swaps the manager for one with a higher id. The single result shows that the
  // old entry left the grid with it.
  Grid->RegisterInstance();
  EXPECT_GT(Grid->GetGridItem().ManagerID, FirstId);
  EXPECT_EQ(Query(FBox(FVector(-1.0), FVector(1.0))).size(), 1u);
  EXPECT_EQ(Subsystem->GetManager(FirstId), nullptr);

  Actor->Destroy();
  EXPECT_TRUE(Query(FBox(FVector(-1.0), FVector(1.0))).empty());
  EXPECT_EQ(Subsystem->GetManager(Grid->GetGridItem().ManagerID), nullptr);
}

TEST_F(GridInstanceComponentTest, PredefinedExtentsFollowTheActorInTheSameTick) {
  auto* Actor = World->SpawnActor<AGridTestActor>();
  UQD_GridInstanceComponent* Grid = Actor->Grid.Get();
  // Extents are half sizes around the actor: at X = 10 they give -90 to 110.
  Grid->PredefinedExtents = FVector(100.0);
  Grid->RegisterInstance();
  Actor->SetActorLocation(FVector(10, 0, 0));
  TickFrames(1);
  EXPECT_EQ(Grid->GetCurrentBounds(), FBox(FVector(-90, -100, -100), FVector(110, 100, 100)));
}

TEST_F(GridInstanceComponentTest, RegistrationFailuresAreLoggedAndLeaveItUnregistered) {
  auto* Actor = World->SpawnActor<AGridTestActor>();
  UQD_GridInstanceComponent* Grid = Actor->Grid.Get();
  // Begin play had registered the actor with a valid tag; a second attempt with an empty tag fails
  // and takes that registration away.
  Grid->GridTag = FGameplayTag();
  Grid->RegisterInstance();
  EXPECT_FALSE(Grid->IsRegistered());
  EXPECT_TRUE(Log.ContainsSubstring(("UQD_GridInstanceComponent::RegisterInstance Failed to create grid manager. " + Actor->GetName()).c_str()));

  // Only a bare actor: no box to register.
  AActor* Bare = World->SpawnActor<AActor>();
  auto* BareGrid = Cast<UQD_GridInstanceComponent>(Bare->AddComponentByClass(UQD_GridInstanceComponent::StaticClass(), false, FTransform::Identity, true));
  BareGrid->GridTag = FGameplayTag::RequestGameplayTag("GridTest.Actors");
  BareGrid->RegisterInstance();
  EXPECT_FALSE(BareGrid->IsRegistered());
  EXPECT_TRUE(Log.ContainsSubstring("Failed to get bounding box for instance."));

  // Unregistered: an override component is only stored.
  BareGrid->SetOverrideComponentAndReregister(Actor->Box.Get());
  EXPECT_EQ(BareGrid->OverrideComponent.Get(), Actor->Box.Get());
  EXPECT_FALSE(BareGrid->IsRegistered());
}

}  // namespace
