// The character base: the order in which components hear of initialisation, restart and input
// set-up; spawn and despawn events; death and ignored actors over the net driver; crouch events.

#include <gtest/gtest.h>

#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Character/QD_CharacterSubsystem.h"
#include "CharacterTestTypes.h"
#include "Framework/AIController.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/AISystem/KestruneNavigationDeveloperSettings.h"
#include "MeshBlendActivatorSubsystem.h"
#include "Voxel/VoxelCollisionInvokerComponent.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

namespace {

// Each test gets a fresh world from the engine fixture and one listener object that records what
// the delegates broadcast. The hook log is reached through a free function and so is shared
// between tests; clearing it in SetUp keeps one test's entries out of the next one's comparison.
class CharacterBaseTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    KestruneTest::HookLog().clear();
    Listener = NewObject<UTestCharacterListener>();
    // Rooted because the fixture holds only a raw pointer, which would not keep the object from
    // garbage collection. TearDown undoes the rooting before it marks the object as garbage.
    Listener->AddToRoot();
  }
  void TearDown() override {
    Listener->RemoveFromRoot();
    Listener->MarkAsGarbage();
    FEngineTestFixture::TearDown();
  }
  UTestCharacterListener* Listener = nullptr;
};

TEST_F(CharacterBaseTest, ComponentsHearInitialisationRestartAndInputInOrder) {
  UQD_CharacterSubsystem* Subsystem = World->GetSubsystem<UQD_CharacterSubsystem>();
  ASSERT_NE(Subsystem, nullptr);
  // Both bindings come before the spawn, since the spawn event is raised on the way through
  // SpawnActor and a later binding would miss it.
  Subsystem->OnCharacterSpawned.AddDynamic(Listener, &UTestCharacterListener::OnSpawned);
  Subsystem->OnCharacterDespawned.AddDynamic(Listener, &UTestCharacterListener::OnDespawned);

  auto* Character = World->SpawnActor<ATestCharacter>(FVector(0, 0, 100), FRotator::ZeroRotator);
  ASSERT_NE(Character, nullptr);
  auto* Controller = World->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
  Controller->Possess(Character);
  // The whole log is compared, so an extra or repeated call fails as surely as a wrong order. At
  // each stage that both hear of, the component's entry comes before the character's: a
  // character's own hook may rely on its components having been told.
  const TArray<FString> Expected{"component pre-initialise (cached)", "component post-initialise",
                                 "character post-initialise",         "component restart",
                                 "character restart",                 "component input (enhanced)",
                                 "character input"};
  EXPECT_EQ(KestruneTest::HookLog(), Expected);

  // Spawn and despawn are announced once each; the character is in its class's set meanwhile.
  EXPECT_EQ(Listener->Spawned, TArray<AQD_CharacterBase*>{Character});
  EXPECT_EQ(Character->Spawned, 1);
  // The pointer is read again after the character is destroyed, so the class's entry must stay
  // where it is when its set becomes empty.
  const FRegisteredCharacters* Registered = Subsystem->FindCharacters(ATestCharacter::StaticClass());
  ASSERT_NE(Registered, nullptr);
  EXPECT_EQ(Registered->Characters.size(), 1u);
  EXPECT_EQ(Character->GetKestruneAbilitySystemComponent()->GetAvatarActor(), Character)
      << "the controller change refreshes the ability system's actor info";
  Controller->Destroy();
  Character->Destroy();
  EXPECT_EQ(Listener->Despawned, TArray<AQD_CharacterBase*>{Character});
  EXPECT_EQ(Character->Despawned, 1);
  EXPECT_TRUE(Registered->Characters.empty());
}

TEST_F(CharacterBaseTest, EndingPlayInTheEditorAnnouncesNoDespawn) {
  UQD_CharacterSubsystem* Subsystem = World->GetSubsystem<UQD_CharacterSubsystem>();
  Subsystem->OnCharacterDespawned.AddDynamic(Listener, &UTestCharacterListener::OnDespawned);
  auto* Character = World->SpawnActor<ATestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  // Play is ended directly with the editor's reason, without destroying the actor. Both routes of
  // the event, the character's own counter and the subsystem's delegate, are checked before
  // Destroy is called, so that the clean-up cannot affect them.
  Character->RouteEndPlay(EEndPlayReason::EndPlayInEditor);
  EXPECT_EQ(Character->Despawned, 0);
  EXPECT_TRUE(Listener->Despawned.empty());
  Character->Destroy();
}

TEST_F(CharacterBaseTest, DeathCrouchIgnoredActorsAndTagWithoutDataAsset) {
  auto* Character = World->SpawnActor<ATestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  Character->OnDeadChanged.AddDynamic(Listener, &UTestCharacterListener::OnDead);
  Character->ShrinkColliderDelegate.AddDynamic(Listener, &UTestCharacterListener::OnShrink);
  Character->UnshrinkColliderDelegate.AddDynamic(Listener, &UTestCharacterListener::OnUnshrink);

  // A new character is alive, so false changes nothing. Of the two calls with true that follow,
  // only the first is a change, which leaves a single entry in the list.
  Character->SetIsDead(false);
  EXPECT_TRUE(Listener->Dead.empty()) << "an unchanged value raises nothing";
  Character->SetIsDead(true);
  Character->SetIsDead(true);
  EXPECT_EQ(Listener->Dead, TArray<bool>{true});

  // The collider events follow the change of state, not the call: two starts count one shrink and
  // two ends count one unshrink.
  Character->OnStartCrouch(10, 10);
  Character->OnStartCrouch(10, 10);
  EXPECT_EQ(Listener->Shrinks, 1);
  Character->OnEndCrouch(10, 10);
  Character->OnEndCrouch(10, 10);
  EXPECT_EQ(Listener->Unshrinks, 1);
  // The count goes from 1 to 2 only if the end of the crouch above cleared the state; otherwise
  // this crouch would pass for another repeat.
  Character->Crouch();
  EXPECT_EQ(Listener->Shrinks, 2) << "crouching through movement raises it too";
  // The jump is demanded only while movement reports ground; in any other movement mode the second
  // operand satisfies the check.
  EXPECT_TRUE(Character->CanJump() || !Character->GetCharacterMovement()->IsMovingOnGround())
      << "a crouched character may jump";

  auto* Other = World->SpawnActor<ATestCharacter>(FVector(500, 0, 0), FRotator::ZeroRotator);
  // Ignoring is a set, not a count: adding the same actor twice leaves one entry in the replicated
  // list and one in the movement's own list, and a single removal empties both.
  Character->IgnoreActorWhenMoving(Other, true);
  Character->IgnoreActorWhenMoving(Other, true);
  EXPECT_EQ(Character->GetMoveIgnoreActorsReplicated().size(), 1u);
  EXPECT_EQ(Character->GetMoveIgnoreActors().size(), 1u);
  Character->IgnoreActorWhenMoving(Other, false);
  EXPECT_TRUE(Character->GetMoveIgnoreActorsReplicated().empty());
  EXPECT_TRUE(Character->GetMoveIgnoreActors().empty());

  // Without a data asset the getter returns an invalid tag and logs the character's name, instead
  // of failing.
  EXPECT_FALSE(Character->GetCharacterTag().IsValid());
  EXPECT_TRUE(Log.ContainsSubstring("AQD_CharacterBase::GetCharacterTag When returning CharacterTag, no "
                                    "CharacterDataAsset was found for " +
                                    std::string(*Character->GetName())));
  Character->InitializeStartEquipment({});
  EXPECT_FALSE(Character->HasInitializedStartEquipment) << "nothing without a data asset";
  Other->Destroy();
  Character->Destroy();
}

TEST_F(CharacterBaseTest, ASpawnedCharacterTakesItsBehavioursControllerAndTheInvokerSettings) {
  auto* Behaviour = NewObject<UBehaviourComponentDataAsset>();
  Behaviour->AIController = AAIController::StaticClass();
  auto* DataAsset = NewObject<UCharacterPrimaryDataAsset>();
  DataAsset->ComponentDataAssets = {Behaviour};
  DataAsset->AddToRoot();
  FActorSpawnParameters Params;
  // Construction is held back so that the data asset is in place before FinishSpawning, when the
  // character looks up its behaviours. Set after a plain spawn, it would come too late to supply
  // the controller class.
  Params.bDeferConstruction = true;
  auto* Character = World->SpawnActor<ATestCharacter>(FVector(10, 20, 30), FRotator::ZeroRotator, Params);
  Character->CharacterDataAsset = DataAsset;
  Character->FinishSpawning(FTransform(FRotator::ZeroRotator, FVector(10, 20, 30)));
  auto* Controller = Cast<AAIController>(Character->GetController());
  ASSERT_NE(Controller, nullptr);
  EXPECT_EQ(Controller->GetInstigatorActor(), Character);
  EXPECT_TRUE(Controller->HasAnyFlags(RF_Transient));

  // The authority's registration sets the invoker radius and keeps the character out of the
  // navigation build.
  EXPECT_EQ(Character->GetVoxelLandscapeCollisionInvoker()->Radius,
            UKestruneNavigationDeveloperSettings::Get()->VoxelLandscapeCollisionInvokerRadius);
  EXPECT_FALSE(Character->GetCapsuleComponent()->CanEverAffectNavigation());
  EXPECT_FALSE(Character->GetCapsuleComponent()->bDynamicObstacle);
  Character->Destroy();
  EXPECT_FALSE(IsValid(Controller)) << "the pawn's AI controller goes with it";
  DataAsset->RemoveFromRoot();
  DataAsset->MarkAsGarbage();
  Behaviour->MarkAsGarbage();
}

// Runs a server with two clients, so that a test can compare the client that owns a character with
// one that merely sees it. The listener is made only by the test that needs it, hence the null
// check in TearDown.
class CharacterBaseNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 2;
    return Options;
  }
  void TearDown() override {
    if (Listener) {
      Listener->RemoveFromRoot();
      Listener->MarkAsGarbage();
    }
    FNetTest::TearDown();
  }
  // Spawns in the server's world only. Clients get their copies through replication, so a test
  // must tick until FindReplica returns one.
  template <class T>
  T* SpawnOnServer(const FVector& Location) {
    return Net->GetServerWorld()->SpawnActor<T>(Location, FRotator::ZeroRotator);
  }
  UTestCharacterListener* Listener = nullptr;
};

TEST_F(CharacterBaseNetTest, IgnoredActorsAndDeathReachClientsInOrder) {
  auto* Character = SpawnOnServer<ATestCharacter>(FVector::ZeroVector);
  auto* A = SpawnOnServer<ATestCharacter>(FVector(1000, 0, 0));
  auto* B = SpawnOnServer<ATestCharacter>(FVector(2000, 0, 0));
  auto* C = SpawnOnServer<ATestCharacter>(FVector(3000, 0, 0));
  Character->IgnoreActorWhenMoving(A, true);
  Character->IgnoreActorWhenMoving(B, true);
  // Waits for both A and B to arrive, so that the log cleared below holds only the changes made
  // afterwards.
  ASSERT_TRUE(Net->TickUntil([&] {
    ATestCharacter* Replica = Net->FindReplica(0, Character);
    return Replica && Replica->GetMoveIgnoreActors().size() == 2;
  }));
  ATestCharacter* Replica = Net->FindReplica(0, Character);
  Replica->IgnoreLog.clear();
  // Both changes are made before the next tick, so the list goes from A, B to B, C at the same
  // length. The client has to compare contents, not sizes, and must leave B alone.
  Character->IgnoreActorWhenMoving(A, false);
  Character->IgnoreActorWhenMoving(C, true);
  ASSERT_TRUE(Net->TickUntil([&] { return !Replica->IgnoreLog.empty(); }));
  // The log is written on the client, so the expected names are those of client 0's replicas, not
  // of the server's actors.
  const TArray<FString> Expected{"remove " + Net->FindReplica(0, A)->GetName(), "add " + Net->FindReplica(0, C)->GetName()};
  EXPECT_EQ(Replica->IgnoreLog, Expected);

  Listener = NewObject<UTestCharacterListener>();
  Listener->AddToRoot();
  Replica->OnDeadChanged.AddDynamic(Listener, &UTestCharacterListener::OnDead);
  Character->SetIsDead(false);
  // That nothing happens cannot be waited for by a condition, so a fixed number of ticks gives a
  // wrong event time to arrive.
  Net->Tick(5);
  EXPECT_TRUE(Listener->Dead.empty());
  Character->SetIsDead(true);
  ASSERT_TRUE(Net->TickUntil([&] { return Replica->GetIsDead(); }));
  EXPECT_EQ(Listener->Dead, TArray<bool>{true});
}

TEST_F(CharacterBaseNetTest, ATeleportRefreshesMeshBlendOnTheOwningClientOnly) {
  auto* Character = SpawnOnServer<ATestCharacter>(FVector::ZeroVector);
  // Possession by the first player's controller makes client 0 the owner; client 1 has the same
  // character without owning it.
  Net->GetServerPlayerController(0)->Possess(Character);
  ASSERT_TRUE(Net->TickUntil([&] { return Net->FindReplica(0, Character) && Net->FindReplica(1, Character); }));
  auto Requests = [&](int32 Client) {
    return UMeshBlendActivatorSubsystem::GetInstance(Net->GetClientWorld(Client))->GetFullRefreshRequestCount();
  };
  // Counts are taken as a baseline, since requests made while the worlds were starting must not be
  // mistaken for the teleport's.
  const int32 Owner = Requests(0), Other = Requests(1);
  Character->TeleportSucceeded(true);  // a test teleport asks for nothing
  Character->TeleportSucceeded(false);
  ASSERT_TRUE(Net->TickUntil([&] { return Requests(0) > Owner; }, 10));
  // The wait ends at the first new request. The extra ticks leave time for a second one, or one on
  // the other client, before the exact counts are compared; a request from the test teleport would
  // give Owner + 2.
  Net->Tick(3);
  EXPECT_EQ(Requests(0), Owner + 1);
  EXPECT_EQ(Requests(1), Other);
}

TEST_F(CharacterBaseNetTest, OnlyTheOwningClientMayHideItsCharacter) {
  auto* Character = SpawnOnServer<ATestCharacter>(FVector::ZeroVector);
  Net->GetServerPlayerController(0)->Possess(Character);
  ASSERT_TRUE(Net->TickUntil([&] { return Net->FindReplica(0, Character) && Net->FindReplica(1, Character); }));
  // The refused call comes first, while the character is still visible. The owner then makes the
  // same call with the same value and succeeds, which shows that ownership made the difference.
  Net->FindReplica(1, Character)->Server_SetCharacterHiddenInGame(true);
  Net->Tick(5);
  EXPECT_FALSE(Character->IsHidden()) << "a client that does not own the character is refused";
  Net->FindReplica(0, Character)->Server_SetCharacterHiddenInGame(true);
  ASSERT_TRUE(Net->TickUntil([&] { return Character->IsHidden(); }, 10));
  // What the client's readiness starts on the server is covered by the ability sets' test.
}

}  // namespace
