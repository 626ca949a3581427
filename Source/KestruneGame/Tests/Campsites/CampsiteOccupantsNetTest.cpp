// The game's campsite occupants on a server: actors on tagged sockets, and an identity offered
// at one socket, once, only when the identity library is ready and the identity is the campsite
// system's to place.
#include <gtest/gtest.h>

#include <memory>

#include "CharacterTestTypes.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Campsites/QD_CampsiteOccupants.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowAvatarRepresentation.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityCollection.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "KestruneGame/Data/Characters/Identity/QD_IdentitySpawnOffer.h"
#include "LostDruvels/LostDruvelsTestTypes.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_TaggedSceneComponent.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

// The root component gives the prop something to attach to a socket by.
class ACampSpecsTestProp : public AActor {
  QD_CLASS(ACampSpecsTestProp, AActor)
 public:
  ACampSpecsTestProp() { SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root")); }
};

// A Valin campsite with four sockets a metre apart; it records what it was told.
class ACampSpecsTestAnchor : public AQD_CampsiteAnchorActor_Valin {
  QD_CLASS(ACampSpecsTestAnchor, AQD_CampsiteAnchorActor_Valin)
 public:
  ACampSpecsTestAnchor() {
    // The fixture's SetUp asks for the same tag string and NewSpec hands it to the specs; if the
    // two strings differ, the specs find no sockets.
    const FGameplayTag Tag = UGameplayTagsManager::Get().AddNativeGameplayTag("Campsite.Socket.SpecsTest");
    for (int32 I = 0; I < 4; ++I) {
      auto* Socket = CreateDefaultSubobject<UQD_TaggedSceneComponent>(FName(FString::Printf("Socket%d", I)));
      Socket->SocketTag = Tag;
      Socket->SetupAttachment(SceneRoot.Get());
      // Offsets are relative to the anchor's root: with the anchor at X 1000, the sockets stand at
      // X 1000, 1100, 1200 and 1300.
      Socket->SetRelativeLocation(FVector(100.0 * I, 0, 0));
    }
    StreamingSettings = CreateDefaultSubobject<UQD_CampsiteStreamingSettings>("Streaming");
  }
  // Records the identity in place of the inherited behaviour, which is not called.
  void RestoreCampfireState(UQD_GurrowIdentityRuntimeData* Identity) override { Restored.push_back(Identity); }
  TArray<UQD_GurrowIdentityRuntimeData*> Restored;
};

// Overrides the spawn hook to keep each actor with the socket it was given, so a test can check
// the pairing afterwards.
class UCampSpecsTestActorSpec : public UQD_CampsiteOccupantSpec_ActorPerSocket {
  QD_CLASS(UCampSpecsTestActorSpec, UQD_CampsiteOccupantSpec_ActorPerSocket)
 public:
  void K2_OnActorSpawned(AQD_CampsiteAnchorActor*, AActor* SpawnedActor, USceneComponent* Socket) override {
    Spawned.push_back({SpawnedActor, Socket});
  }
  TArray<std::pair<AActor*, USceneComponent*>> Spawned;
};

// Keeps only the avatar; the test that cares about the socket reads it from the avatar's
// attachment.
class UCampSpecsTestValinSpec : public UQD_CampsiteOccupantSpec_SpawnValin {
  QD_CLASS(UCampSpecsTestValinSpec, UQD_CampsiteOccupantSpec_SpawnValin)
 public:
  void K2_OnActorSpawned(AQD_CampsiteAnchorActor*, AActor* SpawnedActor, USceneComponent*) override {
    Spawned.push_back(SpawnedActor);
  }
  TArray<AActor*> Spawned;
};

QD_IMPLEMENT_CLASS(ACampSpecsTestProp, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ACampSpecsTestAnchor, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UCampSpecsTestActorSpec, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UCampSpecsTestValinSpec, KestruneGameTests) {}

namespace {

const FQD_GurrowIdentityDescription Pip(EQD_GurrowIdentityType::Druvel, "Pip");

// Starts a server with one client, an identity collection and an anchor, and leaves the campsite
// inactive. The identity library is deliberately not finalized here, because the tests differ in
// when, or whether, they make it ready.
class CampsiteSpecsNet : public ::testing::Test {
 protected:
  void SetUp() override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    Options.GameModeClass = ALostDruvelsTestGameMode::StaticClass();
    Net = std::make_unique<FNetTestFixture>(Options);
    ASSERT_TRUE(Net->Start());
    auto* Collection = NewObject<UQD_GurrowIdentityCollection>(Server());
    Collection->AddIdentityClass(ULostDruvelTestIdentity::StaticClass());
    Identities()->SetIdentityCollection(Collection);
    Anchor = Server()->SpawnActor<ACampSpecsTestAnchor>(FVector(1000, 0, 100), FRotator::ZeroRotator);
    ASSERT_NE(Anchor, nullptr);
    Tag = UGameplayTagsManager::Get().AddNativeGameplayTag("Campsite.Socket.SpecsTest");
  }
  void TearDown() override { Net.reset(); }
  // The library is ready, and the player's character stands near the campsite.
  void PlayerNearby() {
    // The library is finalized before the player's identity is requested from the same subsystem.
    ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
    // The character stands 500 cm, or 5 m, to the side of the anchor spawned in SetUp.
    auto* Pawn = Server()->SpawnActor<ATestCharacter>(FVector(1000, 500, 100), FRotator::ZeroRotator);
    Net->GetServerPlayerController(0)->Possess(Pawn);
    UQD_GurrowIdentityRuntimeData* Player = Identities()->GetOrCreatePlayer(
        Net->GetServerPlayerController(0)->GetPlayerState<APlayerState>(), UQD_GurrowIdentityRuntimeData::StaticClass());
    ASSERT_NE(Player, nullptr);
    // Links the player's identity to the possessed pawn, so the identity has an avatar in the
    // world and not just a player state.
    Player->SetCurrentAvatar(Pawn);
  }
  UWorld* Server() const { return Net->GetServerWorld(); }
  UQD_GurrowIdentitySubsystem* Identities() const { return UQD_GurrowIdentitySubsystem::Get(Server()); }
  UQD_CampsiteData* DataWith(UQD_CampsiteOccupantSpec* Spec) {
    auto* Data = NewObject<UQD_CampsiteData>(Anchor);
    // The weight is set to a distinct value so the offer test can see it arrive in the offer's
    // description.
    Data->SelectionWeight = 2.f;
    Data->Occupants.push_back(Spec);
    return Data;
  }
  // Makes a spec owned by the anchor and bound to the test socket tag. Each call gives a fresh
  // object with an empty record of spawned actors.
  template <typename T>
  T* NewSpec() {
    T* Spec = NewObject<T>(Anchor);
    Spec->SocketTag = Tag;
    return Spec;
  }
  UCampSpecsTestValinSpec* ValinSpec() {
    auto* Spec = NewSpec<UCampSpecsTestValinSpec>();
    Spec->Identity = Pip;
    return Spec;
  }
  // Counts across all offers the subsystem holds, not just the one a spec reports, so a duplicate
  // offer for the same identity shows up as 2. Offers that are no longer valid are skipped.
  int32 OffersOf(const UQD_GurrowIdentityRuntimeData* Identity) const {
    int32 Count = 0;
    for (const TObjectPtr<UQD_IdentitySpawnOffer>& Offer : Identities()->GetSpawnOffers()) {
      Count += IsValid(Offer.Get()) && Offer->GetIdentity() == Identity;
    }
    return Count;
  }

  std::unique_ptr<FNetTestFixture> Net;
  ACampSpecsTestAnchor* Anchor = nullptr;
  FGameplayTag Tag;
};

TEST_F(CampsiteSpecsNet, ActorsFillTheTaggedSocketsUpToTheirCount) {
  struct FCase {
    int32 MaxCount;
    bool bShuffle;
    int32 Expected;
  };
  // A count of -1 means no limit and fills all 4 sockets, 2 fills two, 0 fills none, and 9 is
  // capped by the 4 sockets there are.
  for (const FCase& Case : TArray<FCase>{{-1, false, 4}, {2, true, 2}, {0, false, 0}, {9, true, 4}}) {
    auto* Spec = NewSpec<UCampSpecsTestActorSpec>();
    Spec->ActorClass = ACampSpecsTestProp::StaticClass();
    Spec->MaxCount = Case.MaxCount;
    Spec->ShuffleSockets = Case.bShuffle;
    Spec->RelativeTransform = FTransform(FVector(0, 0, 50));
    TArray<FSoftObjectPath> Assets;
    Spec->GatherAssetsToLoad(Assets);
    EXPECT_EQ(Assets, TArray<FSoftObjectPath>{FSoftObjectPath(ACampSpecsTestProp::StaticClass())});
    Anchor->ActivateCampsite(DataWith(Spec));
    // Nothing ticks between activation and this check, so the actors must be spawned within
    // ActivateCampsite itself. Shuffling may change which sockets are used but not how many.
    ASSERT_EQ(Num(Spec->Spawned), Case.Expected) << Case.MaxCount;
    TArray<USceneComponent*> Used;
    for (const auto& [Actor, Socket] : Spec->Spawned) {
      ASSERT_NE(Actor, nullptr);
      EXPECT_EQ(Actor->GetRootComponent()->GetAttachParent(), Socket);
      // The relative transform lifts the actor 50 cm above its socket; the anchor is spawned
      // without rotation, so that offset can simply be added in world space.
      EXPECT_LT(FVector::Dist(Actor->GetActorLocation(), Socket->GetComponentLocation() + FVector(0, 0, 50)), 1e-3);
      EXPECT_EQ(std::find(Used.begin(), Used.end(), Socket), Used.end()) << "one actor a socket";
      Used.push_back(Socket);
    }
    // Empties the campsite so the next case starts from an inactive anchor.
    Anchor->DeactivateCampsite();
  }
}

// Follows one offer through its life: waiting for the library, made once the library is ready,
// unchanged by a second Populate, and withdrawn when the campsite is deactivated.
TEST_F(CampsiteSpecsNet, AnIdentityIsOfferedOnceTheLibraryIsReadyAtOneSocketAndWithdrawnOnRelease) {
  UCampSpecsTestValinSpec* Spec = ValinSpec();
  Anchor->ActivateCampsite(DataWith(Spec));
  EXPECT_EQ(Spec->GetOffer(Anchor), nullptr) << "the library is not ready yet";
  EXPECT_TRUE(Spec->IsWaitingForLibrary(Anchor));

  // Finalizing is the only step between waiting and offered: the test neither ticks nor activates
  // the campsite again, so the waiting spec must react to the library becoming ready.
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  UQD_IdentitySpawnOffer* Offer = Spec->GetOffer(Anchor);
  ASSERT_NE(Offer, nullptr);
  EXPECT_FALSE(Spec->IsWaitingForLibrary(Anchor));
  UQD_GurrowIdentityRuntimeData* Druvel = Identities()->FindGurrowIdentity(Pip);
  EXPECT_EQ(OffersOf(Druvel), 1) << "one socket of four";
  // The weight of 2 comes from DataWith and the radius from the anchor's own streaming settings;
  // the switching buffer is not set anywhere in this fixture.
  EXPECT_EQ(Offer->GetDescription().SelectionWeight, 2.f);
  EXPECT_EQ(Offer->GetDescription().SwitchingBuffer, 5000.f);
  EXPECT_EQ(Offer->GetDescription().ActivationRadius, Anchor->StreamingSettings->ClaimRadius);
  // Calls the spec directly while its offer stands, to show that populating again adds no second
  // one.
  Spec->Populate(Anchor);
  EXPECT_EQ(OffersOf(Druvel), 1) << "a campsite is offered once";

  Anchor->DeactivateCampsite();
  EXPECT_EQ(Spec->GetOffer(Anchor), nullptr);
  EXPECT_EQ(OffersOf(Druvel), 0);

  // An identity placed outside the campsite system is not offered anywhere.
  ASSERT_TRUE(Druvel->TrySetNoAvatarPlacementState());
  // The library is ready by now and the same spec was offered before, so the missing offer can
  // only come from the identity's changed placement state.
  Anchor->ActivateCampsite(DataWith(Spec));
  EXPECT_EQ(OffersOf(Druvel), 0);
}

// Takes an offer all the way to a spawned avatar: the spec's hook receives it, it hangs on the
// expected socket, and the anchor is told whose fire to restore.
TEST_F(CampsiteSpecsNet, TheAvatarTakesItsSocketAndTellsTheFire) {
  PlayerNearby();
  UCampSpecsTestValinSpec* Spec = ValinSpec();
  // With shuffling on, the socket could be any of the four and the check against the first one
  // would not hold.
  Spec->ShuffleSockets = false;
  Anchor->ActivateCampsite(DataWith(Spec));
  Identities()->ReevaluateSpawnOffers();
  UQD_GurrowIdentityRuntimeData* Druvel = Identities()->FindGurrowIdentity(Pip);
  ASSERT_NE(Druvel, nullptr);
  // The avatar may take several ticks to arrive, so the test waits for the spawn hook. This has to
  // be an ASSERT, because the next line reads the first element.
  ASSERT_TRUE(Net->TickUntil([&] { return !Spec->Spawned.empty(); }));
  AActor* Avatar = Spec->Spawned[0];
  EXPECT_EQ(Avatar, Druvel->GetCurrentAvatar());
  TArray<UQD_TaggedSceneComponent*> Sockets;
  UQD_TaggedSceneComponent::GetTaggedSceneComponents(Anchor, Tag, Sockets);
  ASSERT_EQ(Sockets.size(), 4u);
  EXPECT_EQ(Avatar->GetRootComponent()->GetAttachParent(), Sockets[0]) << "the first socket, unshuffled";
  // Comparing the whole array also proves the anchor was told exactly once.
  EXPECT_EQ(Anchor->Restored, TArray<UQD_GurrowIdentityRuntimeData*>{Druvel}) << "the fire remembers its keeper";
}

// Swaps the campsite's data between the request for an avatar and its arrival, and expects the
// avatar to be released without ever reaching the spec's hook.
TEST_F(CampsiteSpecsNet, AnAvatarArrivingAtACampsiteThatMovedOnGoesAtOnce) {
  PlayerNearby();
  UCampSpecsTestValinSpec* Spec = ValinSpec();
  Anchor->ActivateCampsite(DataWith(Spec));
  Identities()->ReevaluateSpawnOffers();
  UQD_GurrowIdentityRuntimeData* Druvel = Identities()->FindGurrowIdentity(Pip);
  ASSERT_NE(Druvel, nullptr);
  UQD_GurrowAvatarRepresentation* Pending = Druvel->GetAvatarRepresentation();
  ASSERT_NE(Pending, nullptr);
  // Guards the premise: if the avatar had already arrived, the swap below would come too late to
  // test anything.
  ASSERT_TRUE(Pending->IsPending());
  // The campsite's data changes while the avatar is on its way.
  Anchor->ActiveCampsiteData = DataWith(NewSpec<UCampSpecsTestActorSpec>());
  // The data was replaced directly, without DeactivateCampsite, so the test covers an arrival at
  // an anchor that is still active but holds another spec.
  ASSERT_TRUE(Net->TickUntil([&] { return Pending->IsReleased(); }));
  EXPECT_TRUE(Spec->Spawned.empty());
  EXPECT_EQ(Druvel->GetCurrentAvatar(), nullptr);
}

}  // namespace
