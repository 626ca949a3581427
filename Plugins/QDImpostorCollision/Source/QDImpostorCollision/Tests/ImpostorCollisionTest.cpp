/*
 * Checks the impostor collision subsystem from outside, through its query and unlock calls and the
 * pool it exposes. A helper builds an instanced mesh and registers the same instances with the
 * grid query subsystem, since a query finds only what the grid knows. The first test follows
 * instances through lock, repeated query and unlock; the second covers grid owners that are not
 * instanced meshes and owners destroyed while locked. Both count on a pool that starts with ten
 * actors.
 */
#include <gtest/gtest.h>

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/CollisionProfile.h"
#include "QD_GridInstanceComponent.h"
#include "QD_GridQuerySubsystem.h"
#include "QD_ImpostorCollisionSubsystem.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {

class ImpostorCollisionTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Tag = UGameplayTagsManager::Get().AddNativeGameplayTag("ImpostorTest.Foliage");
    Impostors = UWorld::GetSubsystem<UQD_ImpostorCollisionSubsystem>(World);
    Mesh = NewObject<UStaticMesh>(GetTransientPackage(), "ImpostorTestMesh");
    Mesh->LocalBounds = FBox(FVector(-10.0), FVector(10.0));
  }
  void TearDown() override {
    // The mesh lives in the transient package and not in the test world, so it is marked as
    // garbage here by hand.
    Mesh->MarkAsGarbage();
    FEngineTestFixture::TearDown();
  }
  // An instanced mesh with Count instances 30 units apart along X, in the test grid.
  UInstancedStaticMeshComponent* Instances(int32 Count) {
    AActor* Actor = World->SpawnActor<AActor>();
    auto* Component = Cast<UInstancedStaticMeshComponent>(
        Actor->AddComponentByClass(UInstancedStaticMeshComponent::StaticClass(), false, FTransform::Identity, false));
    Component->SetStaticMesh(Mesh);
    auto* Manager = UWorld::GetSubsystem<UQD_GridQuerySubsystem>(World)->AddNewManager(
        Component, UQD_GridQueryManager::StaticClass(), Tag);
    for (int32 I = 0; I < Count; ++I) {
      const FTransform T(FVector(30.0 * I, 0, 0));
      Component->AddInstance(T, true);
      // The grid item gets the same index as the component's instance, which is what lets a locked
      // actor's InstanceIndex be turned back into a position.
      Manager->AddInstance(Mesh->GetBounds().GetBox(T), I);
    }
    return Component;
  }
  FGameplayTag Tag;
  UQD_ImpostorCollisionSubsystem* Impostors = nullptr;
  UStaticMesh* Mesh = nullptr;
};

TEST_F(ImpostorCollisionTest, LocksEachInstanceOnceAndPoolsEveryActorOnUnlock) {
  ASSERT_NE(Impostors, nullptr);
  ASSERT_EQ(Impostors->GetPool().AvailableActors.size(), 10u);
  UInstancedStaticMeshComponent* Component = Instances(12);
  TArray<FQD_ImpostorHandle> Handles;
  // The instances run from X = 0 to X = 330, so each centre is at most 165 units from the query
  // point and a radius of 400 takes in all twelve.
  Impostors->QueryAndLockImpostorCollision(FVector(165, 0, 0), 400.f, FGameplayTagContainer(Tag), Handles);
  ASSERT_EQ(Handles.size(), 12u);  // two more than the pool held: spawned
  EXPECT_TRUE(Impostors->GetPool().AvailableActors.empty());
  TSet<uint32> Unique;
  for (const FQD_ImpostorHandle& H : Handles) Unique.insert(H.Value);
  EXPECT_EQ(Unique.size(), 12u);

  const auto& Reserved = Impostors->GetPool().ReservedActors.at(Handles[0]);
  AQD_ImpostorCollisionActor* Actor = Reserved.Pooled.PooledActor.Get();
  ASSERT_NE(Actor, nullptr);
  EXPECT_EQ(Actor->OwnerObject.Get(), Component);
  // The order of the handles is not assumed: the expected place comes from the actor's own index,
  // for example X = 90 for instance 3.
  EXPECT_EQ(Actor->GetActorLocation(), FVector(30.0 * Actor->InstanceIndex, 0, 0));
  EXPECT_EQ(Actor->GetStaticMeshComponent()->GetStaticMesh(), Mesh);
  EXPECT_EQ(Actor->GetStaticMeshComponent()->GetCollisionProfileName(), FName("IntangibleVisionBlocker"));
  EXPECT_TRUE(Actor->GetActorEnableCollision());
  FCollisionProfileTemplate Profile;
  EXPECT_TRUE(UCollisionProfile::Get()->GetProfileTemplate("IntangibleVisionBlocker", Profile));

  TArray<FQD_ImpostorHandle> Again;
  Impostors->QueryAndLockImpostorCollision(FVector(165, 0, 0), 400.f, FGameplayTagContainer(Tag), Again);
  EXPECT_TRUE(Again.empty());

  Impostors->UnlockImpostorCollisions(Handles);
  EXPECT_EQ(Impostors->GetPool().AvailableActors.size(), 12u);
  EXPECT_FALSE(Actor->GetActorEnableCollision());
  EXPECT_EQ(Actor->InstanceIndex, -1);
  // Unlocking a handle a second time must only log; the number in the message is the handle's
  // value.
  Impostors->UnlockImpostorCollisions({Handles[0]});
  EXPECT_TRUE(Log.Contains(FString::Printf("No reserved actor found for InstanceIndex %u", Handles[0].Value)));
}

TEST_F(ImpostorCollisionTest, SkipsOwnersThatAreNoInstancedMeshAndReleasesDeadOwners) {
  AActor* Plain = World->SpawnActor<AActor>();
  auto* Grid = UWorld::GetSubsystem<UQD_GridQuerySubsystem>(World);
  // This box surrounds the origin, so the query below does reach it; a single handle then shows
  // that the plain actor was passed over.
  Grid->AddNewManager(Plain, UQD_GridQueryManager::StaticClass(), Tag)->AddInstance(FBox(FVector(-5.0), FVector(5.0)), -1);
  UInstancedStaticMeshComponent* Component = Instances(1);
  TArray<FQD_ImpostorHandle> Handles;
  Impostors->QueryAndLockImpostorCollision(FVector::ZeroVector, 50.f, FGameplayTagContainer(Tag), Handles);
  ASSERT_EQ(Handles.size(), 1u);
  EXPECT_EQ(Impostors->GetPool().AvailableActors.size(), 9u);

  Component->GetOwner()->Destroy();
  TickFrames(1);
  TArray<FQD_ImpostorHandle> None;
  // Nothing lies within 10 units of this far point, so the reservation is given up because its
  // owner is gone and not because of a match.
  Impostors->QueryAndLockImpostorCollision(FVector(1e6, 0, 0), 10.f, FGameplayTagContainer(Tag), None);
  EXPECT_TRUE(Impostors->GetPool().ReservedActors.empty());
  EXPECT_EQ(Impostors->GetPool().AvailableActors.size(), 10u);
}

}  // namespace
