// The mixin libraries: bodies and physics state of components, and short paths from actors
// and pawns.

#include <gtest/gtest.h>

#include "CharacterTestTypes.h"
#include "KestruneGame/Foliage/QD_InteractableFoliageStaticMeshComponent.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/FunctionLibraries/QD_ActorComponentScriptMixinLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ActorScriptMixinLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_PawnScriptMixinLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_StaticMeshMixinLibrary.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/BodySetup.h"
#include "Testing/EngineTestFixture.h"
#include "World/World.h"

namespace {
// Spawns actors into the fixture's world, calls the static mixin functions on them or their
// components, and compares the results with the state of the objects themselves. The first two
// tests share this actor, which carries one instanced foliage component and one plain mesh
// component, so the same call can be tried on a supported and an unsupported type. The third test
// uses a character instead. Steps within a test build on each other: bodies, registration and tree
// counts carry over from one check to the next.
class AMixinFoliageActor : public AActor {
  QD_CLASS(AMixinFoliageActor, AActor)
  AMixinFoliageActor() {
    Foliage = CreateDefaultSubobject<UQD_InteractableFoliageStaticMeshComponent>("Foliage");
    Plain = CreateDefaultSubobject<UStaticMeshComponent>("Plain");
    // Foliage is the root, so the actor's transform is the foliage component's; Plain is created
    // but not attached to it here.
    SetRootComponent(Foliage);
  }
  UQD_InteractableFoliageStaticMeshComponent* Foliage = nullptr;
  UStaticMeshComponent* Plain = nullptr;
};
}  // namespace
QD_IMPLEMENT_CLASS(AMixinFoliageActor, KestruneGameTests) {}

namespace {

using L = UQD_ActorComponentScriptMixinLibrary;

// Adds nothing of its own; the World pointer that the tests spawn into is inherited from the
// engine fixture.
class ScriptMixinLibrariesTest : public FEngineTestFixture {};

TEST_F(ScriptMixinLibrariesTest, InstanceBodiesAreMadeOnceAndBodiesFallBackToTheMainOne) {
  auto* Actor = World->SpawnActor<AMixinFoliageActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  UQD_InteractableFoliageStaticMeshComponent* Foliage = Actor->Foliage;
  Foliage->AddInstance(FTransform());
  Foliage->AddInstance(FTransform(FVector(100, 0, 0)));
  // Each AddInstance also adds an entry to InstanceBodies, so valid indices are 0 and 1 from here
  // on.
  ASSERT_EQ(Foliage->InstanceBodies.size(), 2u);
  EXPECT_EQ(Foliage->InstanceBodies[1], nullptr) << "bodies wait until they are needed";

  L::InitInstanceBody(Foliage, 1);
  // The raw address is kept to detect replacement: a second init that built a new body would leave
  // a different pointer in the entry.
  const FBodyInstance* First = Foliage->InstanceBodies[1].get();
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->InstanceBodyIndex, 1);
  L::InitInstanceBody(Foliage, 1);
  EXPECT_EQ(Foliage->InstanceBodies[1].get(), First) << "a second call keeps the first body";
  // With two entries, 2 is the first index past the end and -1 lies below the start, so both
  // bounds are covered.
  L::InitInstanceBody(Foliage, 2);
  L::InitInstanceBody(Foliage, -1);
  EXPECT_EQ(Foliage->InstanceBodies.size(), 2u) << "indices outside the list change nothing";
  // A plain mesh has no per-instance bodies; nothing is asserted, the call just has to return.
  L::InitInstanceBody(Actor->Plain, 0);

  EXPECT_TRUE(L::HasPhysicsBody(Foliage, 1, NAME_None, false));
  EXPECT_TRUE(L::IsPhysicsStateCreated(Foliage)) << "registered with collision on";
  // Only entry 1 was initialised above, so entry 0 is still null and the answer must come from the
  // component's own body.
  EXPECT_TRUE(L::HasPhysicsBody(Foliage, 0, NAME_None, false)) << "an empty entry falls back to the main body";
  L::RecreatePhysicsState(Foliage);
  EXPECT_TRUE(L::IsPhysicsStateCreated(Foliage));
  // Unregistering has to come before the second recreate: the same call that restored the state
  // above must now leave none behind.
  Foliage->UnregisterComponent();
  L::RecreatePhysicsState(Foliage);
  EXPECT_FALSE(L::IsPhysicsStateCreated(Foliage)) << "an unregistered component is only torn down";
  EXPECT_FALSE(L::HasPhysicsBody(Foliage, 1, NAME_None, false));
  EXPECT_FALSE(L::HasPhysicsBody(Foliage, -1, NAME_None, false));
  EXPECT_FALSE(L::IsRegistered(Foliage));
  // Registered again so that the foliage component meets the condition for having physics state,
  // leaving component type as the difference from Plain.
  Foliage->RegisterComponent();
  EXPECT_TRUE(L::ShouldCreatePhysicsState(Foliage));
  EXPECT_FALSE(L::ShouldCreatePhysicsState(Actor->Plain)) << "not an instanced mesh";
  Actor->Destroy();
}

TEST_F(ScriptMixinLibrariesTest, CollisionSettingsAndTreesGoThroughTheComponent) {
  auto* Actor = World->SpawnActor<AMixinFoliageActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  UStaticMeshComponent* Plain = Actor->Plain;
  // Index -1 addresses the component's own BodyInstance rather than an instance's body, which is
  // why the next check reads it there.
  L::ForceSetCollision(Plain, -1, ECollisionEnabled::QueryOnly);
  EXPECT_EQ(Plain->BodyInstance.GetCollisionEnabled(), ECollisionEnabled::QueryOnly);

  // Every channel starts as ignore and only Pawn is changed. Camera reading back as ignore, not
  // the default block, shows that the whole container was applied.
  FCollisionResponseContainer Responses(ECR_Ignore);
  Responses.SetResponse(ECC_Pawn, ECR_Overlap);
  L::SetCollisionResponseToChannels(Plain, Responses);
  EXPECT_EQ(L::GetCollisionResponseToChannels(Plain).GetResponse(ECC_Pawn), ECR_Overlap);
  EXPECT_EQ(L::GetCollisionResponseToChannels(Plain).GetResponse(ECC_Camera), ECR_Ignore);
  EXPECT_EQ(L::GetCollisionResponseToChannels(nullptr).GetResponse(ECC_Camera), ECR_Block) << "the default container";
  L::SetGenerateHitEvents(Plain, true);
  EXPECT_TRUE(Plain->BodyInstance.bNotifyRigidBodyCollision);

  Actor->Foliage->AddInstance(FTransform());
  L::BuildTreeIfOutdated(Actor->Foliage, true, false);
  L::BuildTreeIfOutdated(Actor->Foliage, true, false);
  EXPECT_EQ(Actor->Foliage->TreeBuildCount, 1) << "an up-to-date tree is left alone";
  // No instance was added since the last call, so the count going from 1 to 2 is due to the
  // changed flags, not to an outdated tree.
  L::BuildTreeIfOutdated(Actor->Foliage, false, true);
  EXPECT_EQ(Actor->Foliage->TreeBuildCount, 2);
  EXPECT_EQ(L::GetController(Plain), nullptr) << "the owner is no pawn";
  EXPECT_FALSE(L::IsPlayerControlled(Plain));

  auto* Mesh = NewObject<UStaticMesh>(Actor);
  UBodySetup* Setup = UQD_StaticMeshMixinLibrary::CreateBodySetup(Mesh);
  ASSERT_NE(Setup, nullptr);
  // Asking again returns the existing setup, so callers can use this as get-or-create.
  EXPECT_EQ(UQD_StaticMeshMixinLibrary::CreateBodySetup(Mesh), Setup);
  Actor->Destroy();
}

TEST_F(ScriptMixinLibrariesTest, PawnsAndActorsReachTheirGameObjects) {
  auto* Character = World->SpawnActor<ATestCharacter>(FVector(0, 0, 100), FRotator::ZeroRotator);
  EXPECT_EQ(UQD_PawnScriptMixinLibrary::GetCharacterHeadOffset(Character), Character->GetCharacterHeadOffset());
  EXPECT_EQ(UQD_PawnScriptMixinLibrary::GetCharacterHeadOffset(nullptr), FVector::ZeroVector);
  EXPECT_EQ(UQD_ActorScriptMixinLibrary::GetKestruneAbilitySystemComponent(Character),
            Character->GetKestruneAbilitySystemComponent());
  // The actor's location is the capsule's centre, so the feet lie one scaled half height below it:
  // with a half height of 90, Z would be 100 - 90 = 10.
  EXPECT_EQ(UQD_PawnScriptMixinLibrary::GetFeetTransform(Character).GetLocation().Z,
            100.0 - Character->GetCapsuleComponent()->GetScaledCapsuleHalfHeight());
  EXPECT_TRUE(UQD_ActorScriptMixinLibrary::GetCapsuleBoundingBox(Character).IsValid);
  EXPECT_FALSE(UQD_PawnScriptMixinLibrary::IsLocalPlayerController(Character)) << "nobody controls it";
  EXPECT_TRUE(UQD_PawnScriptMixinLibrary::TryTeleportTo(Character, FVector(500, 0, 100), FRotator::ZeroRotator, false,
                                                        true));
  EXPECT_EQ(Character->GetActorLocation(), FVector(500, 0, 100));
  Character->Destroy();
  // The pointer is used after Destroy, so this check relies on the object staying readable while
  // it is being torn down.
  EXPECT_FALSE(UQD_PawnScriptMixinLibrary::TryTeleportTo(Character, FVector::ZeroVector, FRotator::ZeroRotator, false,
                                                         true))
      << "a dying pawn does not move";
}

}  // namespace
