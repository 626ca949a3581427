// The named creatures the game ships: identity classes declared by content documents, gathered
// through the asset registry, embodied by a document-declared avatar class over the net, and
// brought back by a world save without being made twice.
#include <gtest/gtest.h>

#include "KestruneTestHelpers.h"

#include "Framework/Character.h"
#include "Framework/CharacterMovementComponent.h"
#include "KestruneGame/Tests/CharacterTestTypes.h"
#include "Physics/ShapeComponent.h"

#include "KestruneGame/AISystem/QD_CreatureCharacter.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Data/Characters/Identity/QD_AuthoredGurrowIdentityData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowAvatarRepresentation.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityCollection.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityComponent.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityLibraryState.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "KestruneGame/Settings/QD_CharacterDeveloperSettings.h"
#include "Framework/AssetManager.h"
#include "Framework/GameModeBase.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_CampsiteAnchorActor.h"
#include "QD_CampsiteData.h"
#include "QD_SaveSubsystem.h"
#include "QD_SpawnPointComponent.h"
#include "Testing/NetTestFixture.h"
#include "Testing/TemporaryDirectory.h"
#include "World/GameplayStatics.h"
#include "World/World.h"

// Gives joining players the game's own controller and state classes; the tests hand that player
// state to the identity subsystem to create a player's identity.
class AIdentityContentGameMode : public AGameModeBase {
  QD_CLASS(AIdentityContentGameMode, AGameModeBase)
  AIdentityContentGameMode() {
    PlayerControllerClass = AKestrunePlayerController::StaticClass();
    PlayerStateClass = AKestrunePlayerState::StaticClass();
  }
};
QD_IMPLEMENT_CLASS(AIdentityContentGameMode, KestruneGameTests) {}

namespace {

// These are the authored Gurrows only. Lumi ships in the same collection but is of the Druvel
// type, so the loops over this array leave her out and the tests check her apart.
const FName NamedGurrows[] = {"Brakka", "Tovi", "Ulla"};
// An identity is looked up by type and name together, so the name alone would not find it.
FQD_GurrowIdentityDescription Authored(FName Name) { return {EQD_GurrowIdentityType::AuthoredGurrow, Name}; }

class IdentityContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary directory comes before the net, so whatever the worlds save during a test
    // lands there.
    SavedDir = std::make_unique<FScopedTemporarySavedDir>();
    // The library state holds the list of identities and the runtime data is what the list points
    // to, so a save needs both classes to bring the library back.
    KestruneTest::SetClassesToSave({AQD_GurrowIdentityLibraryState::StaticClass(), UQD_GurrowIdentityRuntimeData::StaticClass()});
    StartNet(1);
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the save object is let go while its world still
    // exists, and the directory goes last, after the worlds that may write to it.
    UQD_SaveSubsystem::Get()->SetOutermostSaveObject(nullptr);
    Net.reset();
    KestruneTest::SetClassesToSave({});
    SavedDir.reset();
  }
  // Also called in the middle of a test to start afresh. The old net is destroyed before the new
  // one is built, so pointers into the earlier worlds must not be used after the call.
  void StartNet(int32 NumClients) {
    Net.reset();
    FNetTestOptions Options;
    Options.NumClients = NumClients;
    Options.GameModeClass = AIdentityContentGameMode::StaticClass();
    Net = std::make_unique<FNetTestFixture>(Options);
    ASSERT_TRUE(Net->Start());
  }
  UWorld* Server() const { return Net->GetServerWorld(); }
  // Server and client worlds each have their own subsystem; without an argument the server's is
  // meant.
  UQD_GurrowIdentitySubsystem* Identities(UWorld* World = nullptr) const {
    return UQD_GurrowIdentitySubsystem::Get(World ? World : Server());
  }
  // Counts in the library's list itself, because a lookup by description returns one identity and
  // would hide a second with the same description.
  int32 NumIdentitiesOf(const FQD_GurrowIdentityDescription& Description) const {
    int32 Count = 0;
    for (const auto& Identity : Identities()->GetLibraryState()->RuntimeIdentities) {
      // The comparison adds 0 or 1. The validity check stands first, so an empty or dying entry is
      // never dereferenced.
      Count += IsValid(Identity.Get()) && Identity->GetIdentityDescription() == Description;
    }
    return Count;
  }

  std::unique_ptr<FScopedTemporarySavedDir> SavedDir;
  std::unique_ptr<FNetTestFixture> Net;
  // Built with the fixture, before SetUp runs, so it also records what is logged while the worlds
  // start.
  FLogCapture Log;
};

TEST_F(IdentityContentTest, TheShippedCollectionListsWhatGatheringFindsInTheContentFolder) {
  // Every world loads the collection the character settings name, clients too.
  const UQD_GurrowIdentityCollection* Shipped = Identities()->GetIdentityCollection();
  ASSERT_NE(Shipped, nullptr);
  // Both worlds run in one process and share the loaded asset, so the pointers can be compared
  // directly.
  EXPECT_EQ(Identities(Net->GetClientWorld(0))->GetIdentityCollection(), Shipped);
  EXPECT_EQ(FSoftObjectPath(Shipped).ToString(), UQD_CharacterDeveloperSettings::Get()->GurrowIdentityDataCollection.ToString());

  // A fresh collection that is given only the search path, so its lists can come from nothing but
  // the gathering.
  auto* Gathered = NewObject<UQD_GurrowIdentityCollection>();
  Gathered->IdentityDataPath = Shipped->IdentityDataPath;
  Gathered->GatherIdentities();
  // Names of both identity types come back in one alphabetical list, with Lumi between the
  // Gurrows.
  EXPECT_EQ(Gathered->GetAllIdentityNames(), (TArray<FName>{"Brakka", "Lumi", "Tovi", "Ulla"}));
  EXPECT_EQ(Gathered->AuthoredGurrowIdentityList, Shipped->AuthoredGurrowIdentityList) << "the shipped lists are the gathered ones";
  EXPECT_EQ(Gathered->DruvelIdentityList, Shipped->DruvelIdentityList);
  // The lost Druvel the last quest looks for.
  const UQD_BaseGurrowIdentityData* Lumi = Shipped->GetIdentityObject({EQD_GurrowIdentityType::Druvel, "Lumi"});
  ASSERT_NE(Lumi, nullptr);
  ASSERT_NE(Lumi->GetAvatarClass(), nullptr);
  EXPECT_EQ(Lumi->GetAvatarClass()->GetPathName(), "/Game/Characters/Druvel/BP_LostDruvel.BP_LostDruvel_C");
  // Covers the start of the worlds as well as the gathering above, since the capture is older than
  // both.
  EXPECT_EQ(Log.Count("Duplicate"), 0);

  for (const FName Name : NamedGurrows) {
    SCOPED_TRACE(Name.ToString());
    const UQD_BaseGurrowIdentityData* Data = Shipped->GetIdentityObject(Authored(Name));
    ASSERT_NE(Data, nullptr);
    EXPECT_FALSE(Data->GetClass()->IsNative()) << "a class the document declares";
    // Checks the data against the very description that was used to look it up.
    EXPECT_TRUE(UQD_GurrowIdentitySubsystem::ValidateIdentityData(Data, Authored(Name)));
    UClass* Avatar = Data->GetAvatarClass();
    ASSERT_NE(Avatar, nullptr);
    EXPECT_EQ(Avatar->GetPathName(), "/Game/Characters/Gurrow/BP_NamedGurrow.BP_NamedGurrow_C");
    // The class defaults show how the avatar is set up without spawning one.
    const auto* Defaults = Avatar->GetDefaultObject<AQD_CreatureCharacter>();
    ASSERT_NE(Defaults->GetCharacterDataAsset(), nullptr);
    EXPECT_EQ(Defaults->GetCharacterDataAsset()->CharacterTag.GetTagName(), FName("Character.Gurrow"));
    // The stray at the end of the next test is spawned from this same avatar class, without an
    // identity.
    EXPECT_TRUE(Defaults->GurrowIdentity->bRequiresIdentityForSpawn);
  }
}

TEST_F(IdentityContentTest, ANamedGurrowComesToANearbyPlayerAndClientsShowItOnceAttached) {
  // The library has to be finalized before identities are created and offers are made.
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  UQD_GurrowIdentityRuntimeData* Brakka = Identities()->GetOrCreate(Authored("Brakka"));
  ASSERT_NE(Brakka, nullptr);
  EXPECT_EQ(Brakka->GetDisplayName().ToString(), "Brakka");
  // The placement state of a fresh identity, before any offer exists for it.
  EXPECT_EQ(Brakka->GetWorldPlacementState(), EQD_GurrowWorldPlacement::CampsiteSystem);

  // The player stands near the offer's place.
  UQD_GurrowIdentityRuntimeData* Player = Identities()->GetOrCreatePlayer(
      Net->GetServerPlayerController(0)->GetPlayerState(), UQD_GurrowIdentityRuntimeData::StaticClass());
  ASSERT_NE(Player, nullptr);
  auto* Stand = Server()->SpawnActor<AActor>(FVector(300, 0, 0), FRotator::ZeroRotator);
  // A player's nearness is judged by its current avatar, and a plain actor is enough for that.
  // From (300, 0, 0) to the offer at (0, 0, 100) is about 316 units, inside the activation radius
  // of 1000.
  Player->SetCurrentAvatar(Stand);
  // The provider is about 5000 units from the player, far outside both radii, so the avatar can
  // come only if the offer's own transform is what counts.
  auto* Provider = Server()->SpawnActor<AActor>(FVector(0, 0, -5000), FRotator::ZeroRotator);
  FQD_IdentitySpawnOfferDescription Offer;
  Offer.SlotName = "Camp";
  Offer.SpawnTransform = FTransform(FVector(0, 0, 100));
  Offer.ActivationRadius = 1000.f;
  Offer.ReleaseRadius = 1500.f;
  AActor* Arrived = nullptr;
  // The callback stores the avatar in a local variable. The test waits for that below instead of
  // expecting the avatar as soon as the offers are evaluated.
  ASSERT_NE(Identities()->CreateSpawnOffer(Brakka, Provider, Offer, nullptr,
                                           [&](UQD_GurrowAvatarRepresentation*, AActor* Avatar) { Arrived = Avatar; }),
            nullptr);
  Identities()->ReevaluateSpawnOffers();
  ASSERT_TRUE(Net->TickUntil([&] { return Arrived != nullptr; }));
  EXPECT_EQ(Brakka->GetCurrentAvatar(), Arrived);
  EXPECT_EQ(Arrived->GetClass()->GetPathName(), "/Game/Characters/Gurrow/BP_NamedGurrow.BP_NamedGurrow_C");

  // The client builds the replica from the content class and shows it once it is Brakka's.
  AActor* Replica = nullptr;
  // The condition also stores the replica for the checks that follow. Finding it is not enough: it
  // can exist on the client before it has begun play, and the checks on visibility and identity
  // need the later state.
  ASSERT_TRUE(Net->TickUntil([&] { return (Replica = Net->FindReplica(0, Arrived)) && Replica->HasActorBegunPlay(); }));
  EXPECT_EQ(Replica->GetClass(), Arrived->GetClass());
  EXPECT_FALSE(Replica->IsHidden());
  const auto* ReplicaIdentity = Replica->FindComponentByClass<UQD_GurrowIdentityComponent>();
  ASSERT_NE(ReplicaIdentity, nullptr);
  // Compares with the client's own copy of Brakka. In one process a pointer to the server's object
  // would also be non-null, so a null check would prove little.
  EXPECT_EQ(ReplicaIdentity->GetAttachedIdentityRuntimeData(), Net->FindReplica(0, Brakka));

  // A named Gurrow spawned outside a representation does not stay.
  const FVector StrayAt(2000, 0, 100);
  AActor* Stray = Server()->SpawnActor(Arrived->GetClass(), &StrayAt);
  // Accepts both an actor that is already gone and one whose destruction has begun. The validity
  // check comes first because the spawn may return null.
  EXPECT_TRUE(!IsValid(Stray) || Stray->IsActorBeingDestroyed());
}

TEST_F(IdentityContentTest, AWorldSaveBringsBackTheSameIdentitiesOnceEach) {
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  for (const FName Name : NamedGurrows) ASSERT_NE(Identities()->GetOrCreate(Authored(Name)), nullptr) << Name.ToString();
  UQD_GurrowIdentityRuntimeData* Tovi = Identities()->FindGurrowIdentity(Authored("Tovi"));
  // A mark that only the saved Tovi carries. A Tovi made anew from the content would have the
  // right name and data but not this event.
  ASSERT_TRUE(Tovi->TryRecordPersonalEvent("SawTheFire"));
  // Counts the whole library and not just the three, so an extra or lost identity of another kind
  // shows after the load too.
  const int32 Saved = Num(Identities()->GetLibraryState()->RuntimeIdentities);
  // The client leaves before the save, to match the loaded world, which starts without clients.
  // The ticks let the departure run its course.
  Net->RemoveClient(0);
  Net->Tick(5);
  auto* Save = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
  Save->Initialize(Server(), "W", nullptr, FString());
  Save->Save();
  // Saving goes on in the background. The load below reads the same save, so both the save's own
  // future and the subsystem's queue must be done first.
  ASSERT_TRUE(Net->TickUntilBackgroundDone(
      [&] { return Save->GetLastSaveFuture().IsReady() && UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0; }, 120.0, 0.f));
  ASSERT_TRUE(Save->DidSaveSucceed()) << *Save->GetOperationError();

  // Ends the first server world, and with it Tovi and the other identities; from here on they are
  // looked up again by name.
  StartNet(0);
  auto* Loaded = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
  // The same world name as in the save, which is how the load finds it.
  Loaded->Initialize(Server(), "W", nullptr, FString());
  Loaded->Load();
  // Checked without a tick in between: the load is done when Load returns.
  ASSERT_TRUE(Loaded->DidLoadSucceed()) << *Loaded->GetLoadError();
  // A restored library is completed by this call, where the tests with a new world use
  // FinalizeIdentityLibrary.
  ASSERT_TRUE(Identities()->FinalizeRestoredLibrary());
  EXPECT_EQ(Num(Identities()->GetLibraryState()->RuntimeIdentities), Saved);
  for (const FName Name : NamedGurrows) {
    SCOPED_TRACE(Name.ToString());
    UQD_GurrowIdentityRuntimeData* Restored = Identities()->FindGurrowIdentity(Authored(Name));
    ASSERT_NE(Restored, nullptr);
    EXPECT_EQ(Restored->GetDisplayName().ToString(), Name.ToString());
    EXPECT_NE(Restored->GetBaseGurrowIdentityData(), nullptr) << "taken back with its content class";
    // The same pointer must come back: creating on demand has to find the restored identity first.
    // The count after it catches a twin that this lookup would not show.
    EXPECT_EQ(Identities()->GetOrCreate(Authored(Name)), Restored) << "asking again makes none";
    EXPECT_EQ(NumIdentitiesOf(Authored(Name)), 1);
  }
  EXPECT_EQ(Identities()->FindGurrowIdentity(Authored("Tovi"))->GetPersonalFlags(), TArray<FName>{"SawTheFire"});

  // A client joining the loaded world receives each of them once.
  const int32 Client = Net->AddClient();
  ASSERT_NE(Client, INDEX_NONE);
  UWorld* ClientWorld = Net->GetClientWorld(Client);
  // Identities reach the client by replication, so its library is not complete right after
  // joining.
  ASSERT_TRUE(Net->TickUntil([&] { return Identities(ClientWorld)->IsReady(); }));
  for (const FName Name : NamedGurrows) EXPECT_NE(Identities(ClientWorld)->FindGurrowIdentity(Authored(Name)), nullptr);
}

TEST_F(IdentityContentTest, TheGurrowCampGivesEachNamedGurrowABedAndItsAvatarComesToANearbyPlayer) {
  // The campsites find the camp among the primary assets (the asset manager loads it at start-up).
  TArray<FPrimaryAssetId> Camps;
  ASSERT_NE(UAssetManager::GetIfInitialized(), nullptr);
  UAssetManager::Get().GetPrimaryAssetIdList(UQD_CampsiteData::PrimaryAssetType, Camps);
  // Exactly one, since the first entry is used below without a search.
  ASSERT_EQ(Num(Camps), 1);
  auto* Camp = Cast<UQD_CampsiteData>(UAssetManager::Get().GetPrimaryAssetPath(Camps[0]).TryLoad());
  ASSERT_NE(Camp, nullptr);
  EXPECT_EQ(Camp->GetPathName(), "/Game/Characters/Gurrow/Campsites/CD_GurrowCamp.CD_GurrowCamp");
  EXPECT_EQ(Camp->CampsiteTag.GetTagName(), FName("Campsite.GurrowCamp"));
  // Activated before the library is ready, the camp places its beds once it is.
  auto* Anchor = Server()->SpawnActor<AQD_CampsiteAnchorActor>(FVector(2000, -1500, 0), FRotator::ZeroRotator);
  // The order is deliberate: no offer may appear until the library is finalized, and then all of
  // them without a second activation.
  Anchor->ActivateCampsite(Camp);
  EXPECT_TRUE(Identities()->GetSpawnOffers().empty());
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  // The three named Gurrows and the lost Druvel Lumi.
  ASSERT_EQ(Num(Identities()->GetSpawnOffers()), 4);
  // Activating the same camp again must not double the offers to eight.
  Anchor->ActivateCampsite(Camp);
  EXPECT_EQ(Num(Identities()->GetSpawnOffers()), 4) << "placed once per activation";
  EXPECT_NE(Identities()->FindGurrowIdentity({EQD_GurrowIdentityType::Druvel, "Lumi"}), nullptr);
  for (const FName Name : NamedGurrows) {
    SCOPED_TRACE(Name.ToString());
    UQD_GurrowIdentityRuntimeData* Identity = Identities()->FindGurrowIdentity(Authored(Name));
    ASSERT_NE(Identity, nullptr);
    // Counts the offers for this identity among all four; none or two would both be wrong.
    int32 Beds = 0;
    for (const auto& Offer : Identities()->GetSpawnOffers()) {
      if (Offer->GetIdentity() != Identity) continue;
      const UQD_SpawnPointComponent* Bed = Offer->GetBedSpawnPoint();
      ASSERT_NE(Bed, nullptr);
      // The bed belongs to the identity, not to the avatar, which has not been spawned at this
      // point.
      EXPECT_EQ(Bed->GetSpawnPointOwner(), Identity);
      EXPECT_EQ(Offer->GetProvider(), Anchor);
      ++Beds;
    }
    EXPECT_EQ(Beds, 1);
  }

  // A player near the camp brings the three; each sleeps in its own bed.
  UQD_GurrowIdentityRuntimeData* Player = Identities()->GetOrCreatePlayer(
      Net->GetServerPlayerController(0)->GetPlayerState(), UQD_GurrowIdentityRuntimeData::StaticClass());
  // Stands 500 units from the anchor along X.
  Player->SetCurrentAvatar(Server()->SpawnActor<AActor>(FVector(2500, -1500, 0), FRotator::ZeroRotator));
  Identities()->ReevaluateSpawnOffers();
  ASSERT_TRUE(Net->TickUntil([&] {
    for (const FName Name : NamedGurrows) {
      // Asks for a bed in use, not merely for an avatar. The wait ends only when all three have
      // one in the same check.
      if (!Identities()->FindGurrowIdentity(Authored(Name))->GetCurrentBedSpawnPoint()) return false;
    }
    return true;
  }));
  // Collected before the deactivation, because afterwards the identities can no longer be relied
  // on to name their avatars.
  TArray<AActor*> Avatars;
  for (const FName Name : NamedGurrows) Avatars.push_back(Identities()->FindGurrowIdentity(Authored(Name))->GetCurrentAvatar());
  for (AActor* Avatar : Avatars) ASSERT_NE(Avatar, nullptr);

  // The camp's deactivation takes its offers, beds and sleepers with it.
  Anchor->DeactivateCampsite();
  EXPECT_TRUE(Identities()->GetSpawnOffers().empty());
  for (AActor* Avatar : Avatars) EXPECT_TRUE(!IsValid(Avatar) || Avatar->IsActorBeingDestroyed());
}

TEST_F(IdentityContentTest, TheCampsBedsLieOnTheGroundWhereverTheSeedRaisedItAndItsGurrowsStandThere) {
  // Another seed's terrain under the camp, 25 m below the anchor, with a marker's box (a shape
  // nothing should stand on) floating over one bed.
  constexpr double GroundZ = -2500.0;
  Server()->SpawnActor<ATestFloor>(FVector(0.0, 0.0, GroundZ), FRotator::ZeroRotator);
  // The box spans X 2150 to 2450, Y -1650 to -1350 and Z 0 to 100, since the extents set below are
  // half sizes. A bed put on top of it would lie 2600 units above the ground, far beyond the
  // tolerance of 1.
  auto* Marker = Server()->SpawnActor<ATestBlock>(FVector(2300, -1500, 50), FRotator::ZeroRotator);
  // The object type is what sets the marker apart from the floor.
  Marker->Box->SetCollisionObjectType(ECC_WorldDynamic);
  Marker->Box->SetBoxExtent(FVector(150.0, 150.0, 50.0));
  auto* Camp = Cast<UQD_CampsiteData>(FSoftObjectPath("/Game/Characters/Gurrow/Campsites/CD_GurrowCamp.CD_GurrowCamp").TryLoad());
  ASSERT_NE(Camp, nullptr);
  // Here the library is ready before the camp is activated, the reverse of the test above, so the
  // offers exist as soon as the activation returns.
  ASSERT_TRUE(Identities()->FinalizeIdentityLibrary());
  auto* Anchor = Server()->SpawnActor<AQD_CampsiteAnchorActor>(FVector(2000, -1500, 0), FRotator::ZeroRotator);
  Anchor->ActivateCampsite(Camp);
  ASSERT_EQ(Num(Identities()->GetSpawnOffers()), 4);
  for (const auto& Offer : Identities()->GetSpawnOffers()) {
    SCOPED_TRACE(Offer->GetDescription().SlotName.ToString());
    EXPECT_NEAR(Offer->GetDescription().SpawnTransform.GetLocation().Z, GroundZ, 1.0);
    ASSERT_NE(Offer->GetBedSpawnPoint(), nullptr);
    const AActor* Bed = Offer->GetBedSpawnPoint()->GetOwner();
    ASSERT_NE(Bed, nullptr);
    // The bed's actor is checked as well as the offer's transform, since the two positions are
    // held separately.
    EXPECT_NEAR(Bed->GetActorLocation().Z, GroundZ, 1.0);
  }

  UQD_GurrowIdentityRuntimeData* Player = Identities()->GetOrCreatePlayer(
      Net->GetServerPlayerController(0)->GetPlayerState(), UQD_GurrowIdentityRuntimeData::StaticClass());
  // Placed at ground level, near the lowered offers. At the anchor's height the player would be
  // 2500 units above them.
  Player->SetCurrentAvatar(Server()->SpawnActor<AActor>(FVector(2500, -1500, GroundZ), FRotator::ZeroRotator));
  Identities()->ReevaluateSpawnOffers();
  // Waits for the avatars only; whether they lie in their beds does not matter here.
  ASSERT_TRUE(Net->TickUntil([&] {
    for (const FName Name : NamedGurrows) {
      if (!Identities()->FindGurrowIdentity(Authored(Name))->GetCurrentAvatar()) return false;
    }
    return true;
  }));
  // A second of play: each stands on the ground by its bed, none has fallen through the world.
  Net->Tick(60);
  for (const FName Name : NamedGurrows) {
    SCOPED_TRACE(Name.ToString());
    const auto* Avatar = Cast<ACharacter>(Identities()->FindGurrowIdentity(Authored(Name))->GetCurrentAvatar());
    ASSERT_NE(Avatar, nullptr);
    // A character's location is the centre of its capsule, so the half height is taken off to get
    // its feet. With a half height of 88, for example, a centre at -2412 means feet at -2500.
    EXPECT_NEAR(Avatar->GetActorLocation().Z - Avatar->GetCapsuleComponent()->CapsuleHalfHeight, GroundZ, 30.0);
    // The height alone would also fit a creature that is just falling past the ground.
    EXPECT_NE(Avatar->GetCharacterMovement()->MovementMode, MOVE_Falling);
  }
}

}  // namespace
