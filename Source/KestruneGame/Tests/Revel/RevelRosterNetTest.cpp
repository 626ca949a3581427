// The revel roster over the net driver: the world's revel actor, member ids, the replicated
// data objects and the clients' id maps, refused and unknown registrations.
#include <gtest/gtest.h>

#include "CharacterTestTypes.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Revel/QD_RevelMemberComponent.h"
#include "KestruneGame/Revel/QD_RevelMemberDataObject.h"
#include "KestruneGame/Revel/QD_RevelMemberListComponent.h"
#include "KestruneGame/Revel/QD_RevelSubsystem.h"
#include "KestruneGame/Settings/QD_RevelDeveloperSettings.h"
#include "Net/ReplicatedSubObjects.h"
#include "Object/Reflection.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

namespace {
// Records the calls a member's data object receives, so the tests can check its owner, how often
// it was deinitialized and which player states it was told of.
class UTestRevelData : public UQD_RevelMemberDataObject {
  QD_CLASS(UTestRevelData, UQD_RevelMemberDataObject)
 public:
  void ReceiveInitialize(UObject*, AActor* OwnerActor) override { Owner = OwnerActor; }
  void ReceiveDeinitialize(UObject*) override { ++Deinitialized; }
  void ReceiveOnPlayerStateChanged(bool IsPlayerController, APlayerState* InPlayerState) override {
    // Kept in call order; the character test reads the latest entry.
    PlayerStates.push_back({IsPlayerController, InPlayerState});
  }
  AActor* Owner = nullptr;
  int32 Deinitialized = 0;
  TArray<std::pair<bool, APlayerState*>> PlayerStates;
};

// Records, for each member the roster announces, whether its id already finds it.
class UTestRevelList : public UQD_RevelMemberListComponent {
  QD_CLASS(UTestRevelList, UQD_RevelMemberListComponent)
 public:
  void ReceiveRevelMemberRegistered(UQD_RevelMemberDataObject* DataObject) override {
    // The lookup is made inside the callback, because the order is what is tested: the pair's
    // second value is true just when the id map was filled before the event.
    Registered.push_back({DataObject->GetRevelId().Id, GetRevelMemberDataObjectByRevelId(DataObject->GetRevelId()) == DataObject});
  }
  void ReceiveRevelMemberUnregistered(UQD_RevelMemberDataObject* DataObject) override {
    Unregistered.push_back(DataObject->GetRevelId().Id);
  }
  TArray<std::pair<int32, bool>> Registered;
  TArray<int32> Unregistered;
};

// A second roster next to the world's own, for tests that register by hand. It is always relevant,
// so the client receives it wherever it stands.
class ATestRoster : public AActor {
  QD_CLASS(ATestRoster, AActor)
 public:
  ATestRoster() {
    bReplicates = true;
    bAlwaysRelevant = true;
    List = CreateDefaultSubobject<UTestRevelList>("List");
  }
  TObjectPtr<UTestRevelList> List;
};

// An actor that joins the world's roster by itself when it begins play, with UTestRevelData as its
// data object.
class ATestMember : public AActor {
  QD_CLASS(ATestMember, AActor)
 public:
  ATestMember() {
    bReplicates = true;
    bAlwaysRelevant = true;
    Member = CreateDefaultSubobject<UQD_RevelMemberComponent>("Member");
    Member->RevelMemberObjectTypeClass = UTestRevelData::StaticClass();
    Member->RegisterToRevelOnBeginPlay = true;
    // The component replicates too, which lets the client read the member's id from its own copy.
    Member->SetIsReplicatedByDefault(true);
  }
  TObjectPtr<UQD_RevelMemberComponent> Member;
};

// The configured revel actor class while the object lives.
struct FScopedRevelActor {
  // The settings object is shared by the whole process and handed out as const, hence the cast.
  // The old class is saved before the body replaces it and is put back on destruction, so other
  // tests see their own configuration.
  FScopedRevelActor() : Settings(const_cast<UQD_RevelDeveloperSettings*>(UQD_RevelDeveloperSettings::Get())),
                        Saved(Settings->RevelActor) {
    Settings->RevelActor = TSoftClassPtr<AActor>(AQD_RevelSubsystemActor::StaticClass());
  }
  ~FScopedRevelActor() { Settings->RevelActor = Saved; }
  // Replaces the class for the rest of the scope; Saved is untouched, so the original still comes
  // back.
  void Set(const char* Path) { Settings->RevelActor = TSoftClassPtr<AActor>(FSoftObjectPath(FString(Path))); }
  // Must stay declared before Saved: members are initialized in declaration order, and Saved reads
  // through Settings.
  UQD_RevelDeveloperSettings* Settings;
  TSoftClassPtr<AActor> Saved;
};
}  // namespace

QD_IMPLEMENT_CLASS(UTestRevelData, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTestRevelList, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ATestRoster, KestruneGameTests) { QD_PROPERTY(R, List); }
QD_IMPLEMENT_CLASS(ATestMember, KestruneGameTests) { QD_PROPERTY(R, Member); }

// Holds one server with one client. Start is called by the tests and not from SetUp, so that a
// test can change the configured actor class before the worlds exist.
class RevelRosterNet : public ::testing::Test {
 protected:
  void Start() {
    FNetTestOptions Options;
    Options.NumClients = 1;
    Net = std::make_unique<FNetTestFixture>(Options);
    ASSERT_TRUE(Net->Start());
  }
  // The worlds go first, while the configured class and the log capture are still in place.
  void TearDown() override { Net.reset(); }
  // Gives null when the world has no revel subsystem, no actor yet, or an actor of another class.
  // On a client this is the normal answer until the actor has replicated, so callers there poll
  // it.
  UQD_RevelMemberListComponent* Roster(UWorld* World) const {
    auto* Revel = World->GetSubsystem<UQD_RevelSubsystem>();
    auto* Actor = Revel ? Cast<AQD_RevelSubsystemActor>(Revel->GetActor()) : nullptr;
    return Actor ? Actor->RevelMemberListComponent.Get() : nullptr;
  }

  FLogCapture Log;
  FScopedRevelActor RevelActor;
  std::unique_ptr<FNetTestFixture> Net;
};

TEST_F(RevelRosterNet, MembersJoinTheWorldsRosterWithIdsFromZeroAndClientsCountThem) {
  Start();
  UQD_RevelMemberListComponent* Server = Roster(Net->GetServerWorld());
  ASSERT_NE(Server, nullptr) << "the revel subsystem spawned its actor";
  auto* First = Net->GetServerWorld()->SpawnActor<ATestMember>();
  auto* Second = Net->GetServerWorld()->SpawnActor<ATestMember>();
  ASSERT_TRUE(First && Second);
  // Begin play has already registered both on spawning, so the ids follow the spawn order: 0, then
  // 1.
  EXPECT_EQ(First->Member->GetRevelId().Id, 0);
  EXPECT_EQ(Second->Member->GetRevelId().Id, 1);
  auto* Data = Cast<UTestRevelData>(First->Member->GetRevelMemberDataObject());
  ASSERT_NE(Data, nullptr);
  EXPECT_EQ(Data->Owner, First);
  EXPECT_EQ(Data->GetRevelMemberComponent(), First->Member.Get());
  EXPECT_EQ(Server->GetCount(), 2);

  ASSERT_TRUE(Net->TickUntil([&] {
    UQD_RevelMemberListComponent* Client = Roster(Net->GetClientWorld(0));
    return Client && Client->GetCount() == 2;
  }));
  UQD_RevelMemberListComponent* Client = Roster(Net->GetClientWorld(0));
  ATestMember* ClientFirst = Net->FindReplica(0, First);
  ASSERT_NE(ClientFirst, nullptr);
  // The count came from the roster and the id comes from the member's component. They are awaited
  // separately, so the test assumes no order between the two.
  ASSERT_TRUE(Net->TickUntil([&] { return ClientFirst->Member->GetRevelId().Id == 0; }));
  // Looking up by component on the client must find the client's copy of the server's data object.
  EXPECT_EQ(Client->GetRevelMemberDataObjectByComponent(ClientFirst->Member), Net->FindReplica(0, Data));

  // Leaving and joining again gives a new id; the old object is gone from every id map.
  First->Member->UnregisterFromRevel();
  EXPECT_EQ(Data->Deinitialized, 1);
  EXPECT_FALSE(First->Member->IsRegisteredToRevel());
  First->Member->RegisterToRevel();
  // Ids are not reused: 0 and 1 were given out, so rejoining yields 2 even though 0 is free again.
  // The count is still 2, with Second as 1 and First as 2.
  EXPECT_EQ(First->Member->GetRevelId().Id, 2);
  EXPECT_EQ(Server->GetRevelMemberDataObjectByRevelId(FRevelId(0)), nullptr);
  // The client's map is polled for the new id first. Once 2 is there, 0 must be gone and the count
  // must be back at 2.
  ASSERT_TRUE(Net->TickUntil([&] { return Client->GetRevelMemberDataObjectByRevelId(FRevelId(2)) != nullptr; }));
  EXPECT_EQ(Client->GetRevelMemberDataObjectByRevelId(FRevelId(0)), nullptr);
  EXPECT_EQ(Client->GetCount(), 2);

  // A member on an actor the client placed itself does nothing.
  auto* Local = Net->GetClientWorld(0)->SpawnActor<ATestMember>();
  ASSERT_NE(Local, nullptr);
  EXPECT_FALSE(Local->Member->IsRegisteredToRevel());
  EXPECT_EQ(Server->GetCount(), 2);
}

TEST_F(RevelRosterNet, AClientFillsItsIdMapBeforeTheEventAndRefusalsKeepTheFirstRegistration) {
  Start();
  auto* Holder = Net->GetServerWorld()->SpawnActor<ATestRoster>();
  auto* Member = Net->GetServerWorld()->SpawnActor<ATestMember>();
  ASSERT_TRUE(Holder && Member);
  UQD_RevelMemberComponent* Component = Member->Member;
  // Member already joined the world's roster on begin play. Holder's list is a roster of its own
  // and numbers from 0, so that earlier registration does not stand in the way.
  EXPECT_EQ(Holder->List->RegisterRevelMember(Component, UTestRevelData::StaticClass()).Id, 0);
  EXPECT_EQ(Holder->List->RegisterRevelMember(Component, UTestRevelData::StaticClass()).Id, -1)
      << "a member that holds a registration is refused";
  // The class is checked with its own message even though this member is registered already, so
  // the log tells the two refusals apart.
  EXPECT_EQ(Holder->List->RegisterRevelMember(Component, nullptr).Id, -1);
  EXPECT_TRUE(Log.Contains("UQD_RevelMemberListComponent::RegisterRevelMember: InRevelMemberDataClass is not valid"));
  // Neither refused call added an object or displaced the first one.
  EXPECT_EQ(Num(Holder->List->GetRevelMemberDataObjects()), 1);

  ATestRoster* ClientHolder = nullptr;
  ASSERT_TRUE(Net->TickUntil([&] {
    ClientHolder = Net->FindReplica(0, Holder);
    return ClientHolder && ClientHolder->List->GetCount() == 1;
  }));
  // Exactly one announcement, for id 0, and the id already led to the object when the event came.
  EXPECT_EQ(ClientHolder->List->Registered, (TArray<std::pair<int32, bool>>{{0, true}}));

  Holder->List->UnregisterRevelMember(Component);
  Holder->List->UnregisterRevelMember(Component);
  // Two calls and one message: the first removes the member silently, the second finds nothing and
  // logs.
  EXPECT_EQ(Log.Count("UQD_RevelMemberListComponent::UnregisterRevelMember: UQD_RevelMemberDataObject could not be "
                      "found, hence, no object was removed when unregistering"),
            1);
  ASSERT_TRUE(Net->TickUntil([&] { return ClientHolder->List->GetCount() == 0; }));
  EXPECT_EQ(ClientHolder->List->Unregistered, TArray<int32>({0}));
}

TEST_F(RevelRosterNet, AStateActorAdoptsRestoredObjectsOnlyWithAuthority) {
  Start();
  auto* State = Net->GetServerWorld()->SpawnActor<AQD_RevelState>();
  ASSERT_NE(State, nullptr);
  auto* Restored = NewObject<UTestRevelData>(State);
  // Registered on the actor directly at first, so that adoption has something to move over to the
  // replication manager.
  QD::Net::AddReplicatedSubObject(State, Restored);
  EXPECT_FALSE(State->TryAdoptLoadedReplicatedObject(nullptr));
  EXPECT_TRUE(State->TryAdoptLoadedReplicatedObject(Restored));
  bool bWithManager = false;
  // Looks for the entry that holds Restored and checks which component it is listed under. With no
  // such entry the flag stays false and the test fails.
  for (const FReplicatedSubObjectInfo& Info : QD::Net::GetReplicatedSubObjects(State)) {
    if (Info.SubObject.Get() == Restored) bWithManager = Info.Component.Get() == State->GetObjectReplicationManager();
  }
  EXPECT_TRUE(bWithManager) << "the object now replicates through the manager";
  AQD_RevelState* ClientState = nullptr;
  // The predicate stores the replica as it polls, so ClientState is set once the wait succeeds.
  ASSERT_TRUE(Net->TickUntil([&] { return (ClientState = Net->FindReplica(0, State)) != nullptr; }));
  // The object is valid and has the right outer; what the client's copy lacks is authority.
  EXPECT_FALSE(ClientState->TryAdoptLoadedReplicatedObject(NewObject<UTestRevelData>(ClientState)));
}

TEST_F(RevelRosterNet, AClassThatDoesNotLoadLeavesTheWorldWithoutARoster) {
  // Must come before Start, because the class is loaded as the worlds come up.
  RevelActor.Set("/Game/Revel/NoSuchRevelActor.NoSuchRevelActor_C");
  Start();
  Net->Tick(3);
  // Matched by its beginning, since the message goes on after the colon.
  EXPECT_TRUE(Log.ContainsSubstring("UQD_RevelSubsystem::OnRevelActorLoaded Failed to load asset for : "));
  EXPECT_EQ(Roster(Net->GetServerWorld()), nullptr);
  // A member without a roster still spawns; it logs and stays unregistered.
  auto* Member = Net->GetServerWorld()->SpawnActor<ATestMember>();
  ASSERT_NE(Member, nullptr);
  EXPECT_TRUE(Log.Contains("UQD_RevelMemberComponent::TryInitialize: RevelSubsystemActor does not exit, which is always should"));
  EXPECT_FALSE(Member->Member->IsRegisteredToRevel());
}

TEST_F(RevelRosterNet, ACharacterMemberFollowsItsPlayerState) {
  Start();
  auto* Character = Net->GetServerWorld()->SpawnActor<ATestCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
  ASSERT_NE(Character, nullptr);
  // The last argument defers the finish, which leaves room to set the class and the flag.
  // FinishAddComponent then completes the component, and it registers with those values; set any
  // later, they would miss the registration.
  auto* Member = Cast<UQD_RevelMemberComponent>(
      Character->AddComponentByClass(UQD_RevelMemberComponent::StaticClass(), false, FTransform::Identity, true));
  Member->RevelMemberObjectTypeClass = UTestRevelData::StaticClass();
  Member->RegisterToRevelOnBeginPlay = true;
  Character->FinishAddComponent(Member, false, FTransform::Identity);
  auto* Data = Cast<UTestRevelData>(Member->GetRevelMemberDataObject());
  ASSERT_NE(Data, nullptr);
  EXPECT_TRUE(Data->PlayerStates.empty()) << "no player state yet";
  APlayerController* Controller = Net->GetServerPlayerController(0);
  Controller->Possess(Character);
  // Asserted because back() on an empty array is undefined.
  ASSERT_FALSE(Data->PlayerStates.empty());
  // The true says the state came with a player controller. The latest entry is compared, so
  // earlier notifications during possession do not matter.
  EXPECT_EQ(Data->PlayerStates.back(), std::make_pair(true, Controller->PlayerState.Get()));
}

TEST(RevelMember, WithoutARevelSubsystemTheMemberLogsAndStaysOut) {
  FLogCapture Log;
  // An object in the transient package has no world and so no revel subsystem; the test needs no
  // net fixture.
  auto* Member = NewObject<UQD_RevelMemberComponent>(GetTransientPackage());
  EXPECT_FALSE(Member->TryInitialize());
  EXPECT_TRUE(Log.Contains("UQD_RevelMemberComponent::TryInitialize: RevelSubsystem does not exit, which is always should"));
  // Registering after the failed initialization must leave the member out as well.
  Member->RegisterToRevel();
  EXPECT_FALSE(Member->IsRegisteredToRevel());
}
