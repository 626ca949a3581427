/*
 * Follows a character spawn from the request to the pawn a player ends up controlling. Requests go
 * to a world subsystem that hands out ids, loads data assets named by tag, spawns within a time
 * budget per frame and reports through success and failure callbacks. Above it, the player spawn
 * component and a world creation task turn a controller's placeholder pawn, or a saved placement,
 * into such a request. The single-world tests share a fixture with a hand-driven clock and a data
 * asset already in memory; the network tests let the client ask and the server spawn. Unless a
 * request asks for the same frame, frames must be ticked or the subsystem flushed before a result
 * can be read.
 */
#include <gtest/gtest.h>

#include "KestruneTestHelpers.h"

#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Character/QD_CharacterSpawningSubsystem.h"
#include "Framework/AssetManager.h"
#include "Framework/CharacterMovementComponent.h"
#include "Framework/GameModeBase.h"
#include "Framework/Character.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerState.h"
#include "Framework/PlayerController.h"
#include "Framework/SpectatorPawn.h"
#include "KestruneGame/Game/KestruneGameMode.h"
#include "Object/Object.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/ShapeComponent.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "KestruneGame/TaskSystem/QD_SpawnPlayerCharacter_Task.h"
#include "Object/StrongObjectPtr.h"
#include "KestruneGame/Player/QD_PlayerSpawnComponent.h"
#include "CharacterTestTypes.h"
#include "QD_PlayerStart.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "World/ActorIterator.h"
#include "World/GameplayStatics.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "KestruneGame/Data/Characters/Identity/QD_PlayerIdentityComponent.h"

// Stands in for a script object: dynamic delegates bind to a reflected function of a UObject, not
// to a lambda, so OnSpawned is registered below with its parameter names. It keeps the ids alone,
// which is enough to tell which request called back and how often.
class UTestSpawnListener : public UObject {
  QD_CLASS(UTestSpawnListener, UObject)
 public:
  void OnSpawned(FGameplayTag Tag, ACharacter* Character, int32 Id) { Ids.push_back(Id); }
  TArray<int32> Ids;
};
QD_IMPLEMENT_CLASS(UTestSpawnListener, KestruneGameTests) {
  QD_FUNCTION(R, OnSpawned, FUNC_Native, {"Tag", "Character", "Id"});
}

namespace {

// The false argument asks for an invalid tag, not an error, if the tag is not registered.
FGameplayTag PlayerDruvel() { return FGameplayTag::RequestGameplayTag("Character.Druvel.Player", false); }

int32 CountCharacters(UWorld* World) {
  int32 Count = 0;
  for (TActorIterator<AQD_CharacterBase> It(World); It; ++It) {
    // An actor already marked for destruction may still be met by the iterator; counting it would
    // make a refused character look like a spawned one.
    if (!It->IsActorBeingDestroyed()) ++Count;
  }
  return Count;
}

// Gives each test the spawning subsystem of its world, running on a clock the test controls, and
// one rooted data asset carrying the player's tag. Nothing made through ExplicitRequest depends on
// content being loaded.
class CharacterSpawningTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Spawning = World->GetSubsystem<UQD_CharacterSpawningSubsystem>();
    ASSERT_NE(Spawning, nullptr);
    // The subsystem reads seconds while the tests count whole microseconds: 5000 becomes 0.005.
    // The lambda reads the member at each call, so time added in the middle of a spawn is seen at
    // once.
    Spawning->SetTimeSource([this] { return ClockMicros * 1e-6; });
    DataAsset = NewObject<UCharacterPrimaryDataAsset>();
    DataAsset->AddToRoot();
    DataAsset->CharacterTag = PlayerDruvel();
  }
  void TearDown() override {
    DataAsset->RemoveFromRoot();
    DataAsset->MarkAsGarbage();
    FEngineTestFixture::TearDown();
  }

  // A request for an explicit character already in memory: it is ready as soon as it is made.
  FCharacterSpawnRequest ExplicitRequest(const FVector& Location = FVector::ZeroVector) {
    FCharacterSpawnRequest Request;
    // Names the character by class and data asset and leaves CharacterTag unset. A request must
    // use exactly one of the two ways.
    Request.ExplicitCharacter = FQD_ExplicitCharacterSpawn{AQD_CharacterBase::StaticClass(), DataAsset};
    Request.CharacterSpawnTarget.TargetLocation = Location;
    return Request;
  }

  UQD_CharacterSpawningSubsystem* Spawning = nullptr;
  UCharacterPrimaryDataAsset* DataAsset = nullptr;
  // Moves only when a test adds to it, so spawns cost no time by default and the frame budget
  // plays no part unless a test wants it to.
  int64 ClockMicros = 0;
};

TEST_F(CharacterSpawningTest, RequestsNamingTheCharacterOnceGetIdsFromZero) {
  // One request names no character and the other names it both by class and by tag. Both are
  // refused before they get an id, which is why the first accepted request below still gets 0.
  FCharacterSpawnRequest Neither;
  FCharacterSpawnRequest Both = ExplicitRequest();
  Both.CharacterTag = PlayerDruvel();
  EXPECT_EQ(UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(Neither, World).HandleId, -1);
  EXPECT_EQ(UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(Both, World).HandleId, -1);
  EXPECT_EQ(Spawning->GetNumPendingSpawns(), 0) << "refused requests leave no entry";
  EXPECT_EQ(UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(ExplicitRequest(), nullptr).HandleId, -1);

  EXPECT_EQ(UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(ExplicitRequest(), World).HandleId, 0);
  EXPECT_EQ(UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(ExplicitRequest(), World).HandleId, 1);

  // An explicit class that is no character fails at once, with its failure callback.
  FCharacterSpawnRequest NotACharacter = ExplicitRequest();
  NotACharacter.ExplicitCharacter->ActorClass = APawn::StaticClass();
  int32 Failed = -2;
  NotACharacter.OnCharacterSpawnFailed = FQD_OnCharacterSpawnFailed::CreateLambda([&](int32 Id) { Failed = Id; });
  EXPECT_EQ(UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(NotACharacter, World).HandleId, -1);
  // The request names its character properly, so it takes id 2, after 0 and 1, before the class is
  // rejected. The caller's handle says -1 while the callback gets the real id. Starting from -2
  // tells a callback that never ran from one that was given -1.
  EXPECT_EQ(Failed, 2);
}

TEST_F(CharacterSpawningTest, ReadySpawnsStayInsideTheFrameBudgetInRequestOrder) {
  TArray<int32> Order;
  TArray<int32> FramesOfSpawns;
  int32 Frame = 0;
  // Builds a request whose spawn appears to take the given time. The acceptance check runs during
  // the spawn, so moving the clock there charges the cost to that spawn as the subsystem measures
  // it.
  auto Costing = [&](int64 Micros) {
    FCharacterSpawnRequest Request = ExplicitRequest();
    Request.CanAcceptSpawnedCharacter = FQD_CanAcceptSpawnedCharacter::CreateLambda([this, Micros](ACharacter*) {
      ClockMicros += Micros;
      return true;
    });
    Request.OnCharacterSpawned = FQD_OnCharacterSpawnedNative::CreateLambda([&](FGameplayTag, ACharacter*, int32 Id) {
      Order.push_back(Id);
      FramesOfSpawns.push_back(Frame);
    });
    return UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(Request, World).HandleId;
  };
  for (int32 I = 0; I < 10; ++I) ASSERT_EQ(Costing(1000), I);
  // This one gets id 10, and the ordinary request after it gets 11, to show what a costly spawn
  // does to the one behind it.
  const int32 Slow = Costing(5000);
  Costing(1000);
  EXPECT_TRUE(Order.empty()) << "nothing spawns inside the request without SpawnSameFrame";

  // The loop counts with the variable the callbacks captured by reference, so each spawn records
  // the frame in which it happened.
  for (Frame = 1; Frame <= 7; ++Frame) TickFrames(1);
  const TArray<int32> ExpectedOrder{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, Slow, Slow + 1};
  // Ids 0 to 9 go two a frame through frames 1 to 5. Id 10 opens frame 6 and is let through
  // although it costs 5 ms, since otherwise it could never spawn; it leaves no room, so id 11
  // waits for frame 7.
  const TArray<int32> ExpectedFrames{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 7};
  EXPECT_EQ(Order, ExpectedOrder);
  EXPECT_EQ(FramesOfSpawns, ExpectedFrames) << "two 1 ms spawns per frame; a 5 ms spawn alone";
  EXPECT_EQ(CountCharacters(World), 12);
}

TEST_F(CharacterSpawningTest, SameFrameSpawnStandsOnItsCapsuleAndRefusalsFail) {
  FCharacterSpawnRequest Request = ExplicitRequest(FVector(100, 200, 300));
  Request.SpawnSameFrame = true;
  Request.UseRotationForSpawning = true;
  Request.CharacterSpawnTarget.TargetRotation = FRotator(0, 90, 0);
  ACharacter* Spawned = nullptr;
  Request.OnCharacterSpawned =
      FQD_OnCharacterSpawnedNative::CreateLambda([&](FGameplayTag, ACharacter* Character, int32) { Spawned = Character; });
  UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(Request, World);
  ASSERT_NE(Spawned, nullptr) << "spawned before the request returns";
  const auto* Default = Cast<ACharacter>(AQD_CharacterBase::StaticClass()->GetDefaultObject());
  const UCapsuleComponent* Capsule = Default->GetCapsuleComponent();
  // The target location is the point to stand on, while an actor's location is the centre of its
  // capsule. The spawn is therefore raised by the scaled half-height, taken from the class's
  // default object: 88 at scale 1 would turn Z 300 into 388.
  const double Raise = Capsule->CapsuleHalfHeight * Capsule->GetRelativeScale3D().Z;
  EXPECT_NEAR(Spawned->GetActorLocation().Z, 300 + Raise, 1e-3);
  EXPECT_NEAR(Spawned->GetActorRotation().Yaw, 90, 1e-3);
  EXPECT_TRUE(Spawned->HasFinishedSpawning());
  EXPECT_EQ(Cast<AQD_CharacterBase>(Spawned)->GetCharacterTag(), PlayerDruvel());

  // Refused by the acceptance check: destroyed, and the failure callback runs.
  FCharacterSpawnRequest Refused = ExplicitRequest();
  Refused.SpawnSameFrame = true;
  Refused.CanAcceptSpawnedCharacter = FQD_CanAcceptSpawnedCharacter::CreateLambda([](ACharacter*) { return false; });
  int32 Failed = -1;
  Refused.OnCharacterSpawnFailed = FQD_OnCharacterSpawnFailed::CreateLambda([&](int32 Id) { Failed = Id; });
  const int32 Id = UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(Refused, World).HandleId;
  // With SpawnSameFrame the callback has run by the time the request returns. Unlike the request
  // with a wrong class, this one reached the spawn, and caller and callback see the same id. The
  // count stays at the one character spawned above.
  EXPECT_EQ(Failed, Id);
  EXPECT_EQ(CountCharacters(World), 1);

  // A target actor that is gone by spawn time fails the spawn.
  FCharacterSpawnRequest OnActor = ExplicitRequest();
  AActor* Target = World->SpawnActor<AActor>();
  OnActor.CharacterSpawnTarget.TargetType = ECharacterSpawnTargetType::Actor;
  OnActor.CharacterSpawnTarget.TargetActor = Target;
  // Reset because the callback of the refused request wrote to the same variable.
  Failed = -1;
  OnActor.OnCharacterSpawnFailed = FQD_OnCharacterSpawnFailed::CreateLambda([&](int32 FailedId) { Failed = FailedId; });
  const int32 OnActorId = UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(OnActor, World).HandleId;
  // The target is destroyed after the request was accepted and before the frame that serves it, so
  // the failure has to come from the check at spawn time.
  Target->Destroy();
  TickFrames(1);
  EXPECT_EQ(Failed, OnActorId);
  EXPECT_EQ(CountCharacters(World), 1);
}

TEST_F(CharacterSpawningTest, TheRequestReflectsEveryMemberInOrder) {
  TArray<FString> Names;
  // Compares names and order together, so adding, dropping or moving a reflected member needs the
  // same change here. The native callbacks that other tests set on a request are not among the
  // eight names.
  for (const FProperty* Property : FCharacterSpawnRequest::StaticStruct()->GetOwnProperties()) Names.push_back(Property->GetName());
  const TArray<FString> Expected{"CharacterTag",           "ExplicitCharacter",
                                 "CharacterCustomization", "CharacterSpawnTarget",
                                 "PreferredSpawnSmartObject", "UseRotationForSpawning",
                                 "SpawnSameFrame",         "DeferredSpawning"};
  EXPECT_EQ(Names, Expected);
}

TEST_F(CharacterSpawningTest, ASameFrameRequestMadeInAnotherSpawnsCallbackSpawnsBeforeItReturns) {
  // The outer spawn from the frame's queue, and from a same-frame request of its own.
  for (const bool bOuterSameFrame : {false, true}) {
    SCOPED_TRACE(bOuterSameFrame);
    ACharacter* Inner = nullptr;
    bool bInnerBeforeReturn = false;
    FCharacterSpawnRequest Outer = ExplicitRequest();
    Outer.SpawnSameFrame = bOuterSameFrame;
    // The nested request enters the subsystem while it is still busy with the outer one. Its queue
    // must bear being added to at that point, whether the outer spawn came from a frame or from a
    // request.
    Outer.OnCharacterSpawned = FQD_OnCharacterSpawnedNative::CreateLambda([&](FGameplayTag, ACharacter*, int32) {
      FCharacterSpawnRequest Nested = ExplicitRequest(FVector(0, 0, 500));
      Nested.SpawnSameFrame = true;
      Nested.OnCharacterSpawned =
          FQD_OnCharacterSpawnedNative::CreateLambda([&](FGameplayTag, ACharacter* Character, int32) { Inner = Character; });
      EXPECT_NE(UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(Nested, World).HandleId, -1);
      // Recorded inside the callback. Checked any later, a nested spawn that was merely put off
      // until the outer one had finished would look the same.
      bInnerBeforeReturn = Inner != nullptr;
    });
    UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(Outer, World);
    if (!bOuterSameFrame) TickFrames(1);
    EXPECT_TRUE(bInnerBeforeReturn);
    EXPECT_EQ(Spawning->GetNumPendingSpawns(), 0);
  }
  // Two passes with an outer and a nested character each.
  EXPECT_EQ(CountCharacters(World), 4);
}

TEST_F(CharacterSpawningTest, ScriptCallbacksAreHeldThroughTheirObject) {
  auto* Listener = NewObject<UTestSpawnListener>();
  K2_OnCharacterSpawnedSignature Callback;
  Callback.BindDynamic(Listener, &UTestSpawnListener::OnSpawned);
  FCharacterSpawnRequest Request = ExplicitRequest();
  Request.SpawnSameFrame = true;
  const int32 First = UQD_CharacterSpawningSubsystem::K2_RequestCharacterSpawn(Callback, Request, World).HandleId;
  EXPECT_EQ(Listener->Ids, TArray<int32>{First});

  // An unbound script callback clears a native one the request carried.
  bool bNativeCalled = false;
  Request.OnCharacterSpawned =
      FQD_OnCharacterSpawnedNative::CreateLambda([&](FGameplayTag, ACharacter*, int32) { bNativeCalled = true; });
  // The script entry point puts its own callback in place of whatever the request holds, even when
  // that callback is unbound.
  UQD_CharacterSpawningSubsystem::K2_RequestCharacterSpawn(K2_OnCharacterSpawnedSignature(), Request, World);
  EXPECT_FALSE(bNativeCalled);

  // A listener that is gone by spawn time is not called; the character still spawns.
  Request.SpawnSameFrame = false;
  // Queued this time, which leaves a gap between request and spawn in which the listener can go
  // away.
  UQD_CharacterSpawningSubsystem::K2_RequestCharacterSpawn(Callback, Request, World);
  Listener->MarkAsGarbage();
  TickFrames(1);
  // One character each from the bound, the unbound and the vanished listener: losing a callback
  // does not cancel a spawn.
  EXPECT_EQ(CountCharacters(World), 3);
}

TEST_F(CharacterSpawningTest, ThePlayerDruvelLoadsFromContentByItsTag) {
  FCharacterSpawnRequest Request;
  Request.CharacterTag = PlayerDruvel();
  ACharacter* Spawned = nullptr;
  Request.OnCharacterSpawned =
      FQD_OnCharacterSpawnedNative::CreateLambda([&](FGameplayTag, ACharacter* Character, int32) { Spawned = Character; });
  ASSERT_EQ(UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(Request, World).HandleId, 0);
  EXPECT_EQ(Spawned, nullptr) << "the data asset loads asynchronously";
  // Flushing completes the pending load and the spawn in this one call, with no frame ticked.
  UQD_CharacterSpawningSubsystem::FlushCharacterSpawning(World);
  ASSERT_NE(Spawned, nullptr);
  EXPECT_EQ(Cast<AQD_CharacterBase>(Spawned)->GetCharacterTag(), PlayerDruvel());
  EXPECT_EQ(Spawning->GetNumPendingSpawns(), 0);

  // A tag that names no data asset cannot start its load.
  FCharacterSpawnRequest Unknown;
  // This is the parent of the player's tag. It is a registered tag, so the request passes the
  // naming check and takes id 1; only the search for a data asset fails, and the callback reports
  // that id.
  Unknown.CharacterTag = FGameplayTag::RequestGameplayTag("Character.Druvel", false);
  ASSERT_TRUE(Unknown.CharacterTag.IsValid());
  int32 Failed = -1;
  Unknown.OnCharacterSpawnFailed = FQD_OnCharacterSpawnFailed::CreateLambda([&](int32 Id) { Failed = Id; });
  EXPECT_EQ(UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(Unknown, World).HandleId, -1);
  EXPECT_EQ(Failed, 1);
}

TEST_F(CharacterSpawningTest, TheWorldCreationTaskAsksForTheLocalPlayersDruvel) {
  auto* Controller = World->SpawnActor<AKestrunePlayerController>();
  ASSERT_TRUE(Controller->IsLocalController());
  ASSERT_NE(Controller->GetPlayerState(), nullptr);
  // The task takes the place to spawn from the pawn the controller already holds, so the test
  // gives it one at a known spot.
  APawn* Placeholder = World->SpawnActor<ASpectatorPawn>(FVector(10, 20, 30), FRotator::ZeroRotator);
  Controller->Possess(Placeholder);
  // The strong pointer keeps the task from garbage collection, as nothing else in the test holds
  // it.
  TStrongObjectPtr<UQD_SpawnPlayerCharacter_Task> Task(NewObject<UQD_SpawnPlayerCharacter_Task>(World));

  // A dedicated server has no player of its own to spawn.
  World->SetNetMode(NM_DedicatedServer);
  Task->OnStartTask();
  EXPECT_TRUE(Task->IsFinished());
  // Flushing would carry out any request the task had made, so the unchanged pawn shows that none
  // was. The controller and its pawn are the same as in the standalone run below; only the net
  // mode differs.
  UQD_CharacterSpawningSubsystem::FlushCharacterSpawning(World);
  EXPECT_EQ(Controller->GetPawn(), Placeholder);

  World->SetNetMode(NM_Standalone);
  TStrongObjectPtr<UQD_SpawnPlayerCharacter_Task> Again(NewObject<UQD_SpawnPlayerCharacter_Task>(World));
  Again->OnStartTask();
  EXPECT_TRUE(Again->IsFinished()) << "it does not wait for the spawn";
  UQD_CharacterSpawningSubsystem::FlushCharacterSpawning(World);
  auto* Druvel = Cast<AQD_CharacterBase>(Controller->GetPawn());
  ASSERT_NE(Druvel, nullptr);
  EXPECT_EQ(Druvel->GetCharacterTag(), PlayerDruvel());
  // X alone is compared with the placeholder's, because Z is raised by the capsule.
  EXPECT_NEAR(Druvel->GetActorLocation().X, 10, 1e-3);
  Placeholder->Destroy();
  Druvel->Destroy();
  Controller->Destroy();
}

TEST_F(CharacterSpawningTest, ASavedPlacementCountsOnlyInItsOwnLevel) {
  auto* Identities = UQD_GurrowIdentitySubsystem::Get(World);
  ASSERT_NE(Identities, nullptr);
  const FTransform Saved(FRotator(0, 30, 0), FVector(700, 0, 0), FVector(1, 1, 1));
  struct FCase {
    const char* Level;
    // An empty name stands for the level the test world is in, which is known only at run time.
    // The saved placement is at X 700 and the placeholder at X 10, so the result tells which of
    // the two was used.
    double ExpectedX;
  } Cases[] = {{"", 700}, {"ElsewhereLevel", 10}};
  int32 Index = 0;
  for (const FCase& Case : Cases) {
    const FString Level = *Case.Level ? FString(Case.Level) : UGameplayStatics::GetCurrentLevelName(World);
    SCOPED_TRACE(Level);
    auto* Controller = World->SpawnActor<AKestrunePlayerController>();
    // Each case gets a player id of its own, Saved0 and then Saved1, so the second cannot pick up
    // the identity saved for the first.
    const FString Id = FString::Printf("Saved%d", Index++);
    Controller->GetPlayerState()->SetUniqueId(Id);
    // The placement has to be stored under the player's id before the spawn is asked for, since
    // that is when it is looked up.
    ASSERT_NE(KestruneTest::SavePlayerLocation(Controller->GetPlayerState(), Saved, Level), nullptr);
    APawn* Placeholder = World->SpawnActor<ASpectatorPawn>(FVector(10, 20, 30), FRotator::ZeroRotator);
    Controller->Possess(Placeholder);
    Controller->FindComponentByClass<UQD_PlayerSpawnComponent>()->SpawnPlayerCharacter();
    UQD_CharacterSpawningSubsystem::FlushCharacterSpawning(World);
    auto* Druvel = Cast<AQD_CharacterBase>(Controller->GetPawn());
    ASSERT_NE(Druvel, nullptr);
    EXPECT_NEAR(Druvel->GetActorLocation().X, Case.ExpectedX, 1e-3);
    Placeholder->Destroy();
    Druvel->Destroy();
    Controller->Destroy();
  }
}

// Follows one player through two spawns in a session. The identity's saved placement decides where
// the first Druvel stands, the identity then follows that Druvel, and the second spawn ignores
// what was saved.
TEST_F(CharacterSpawningTest, ThePlayersDruvelEmbodiesTheirIdentityAndOnlyTheFirstGoesToItsSavedLocation) {
  auto* Controller = World->SpawnActor<AKestrunePlayerController>();
  Controller->GetPlayerState()->SetUniqueId("Returning");
  const FString Level = UGameplayStatics::GetCurrentLevelName(World);
  UQD_GurrowIdentityRuntimeData* Identity =
      KestruneTest::SavePlayerLocation(Controller->GetPlayerState(), FTransform(FVector(700, 0, 0)), Level);
  ASSERT_NE(Identity, nullptr);
  auto* Attachment = Controller->FindComponentByClass<UQD_PlayerIdentityComponent>();
  ASSERT_NE(Attachment, nullptr);
  // Runs a whole spawn from a new placeholder at the given X and returns the controller's pawn, or
  // null if that is no Druvel. The placeholder is destroyed only after the flush, because its
  // position is needed for the spawn; the three frames give the attachment time to take up the new
  // pawn.
  const auto SpawnDruvel = [&](double PlaceholderX) {
    APawn* Placeholder = World->SpawnActor<ASpectatorPawn>(FVector(PlaceholderX, 0, 0), FRotator::ZeroRotator);
    Controller->Possess(Placeholder);
    EXPECT_EQ(Attachment->RefreshAttachment(), EQD_PlayerAttachmentResult::WaitingForPlayerPawn) << "not a Druvel";
    Controller->FindComponentByClass<UQD_PlayerSpawnComponent>()->SpawnPlayerCharacter();
    UQD_CharacterSpawningSubsystem::FlushCharacterSpawning(World);
    Placeholder->Destroy();
    for (int32 Frame = 0; Frame < 3; ++Frame) World->Tick(LEVELTICK_All, DefaultDeltaSeconds);
    return Cast<AQD_CharacterBase>(Controller->GetPawn());
  };

  AQD_CharacterBase* First = SpawnDruvel(10);
  ASSERT_NE(First, nullptr);
  EXPECT_NEAR(First->GetActorLocation().X, 700, 1e-3);
  EXPECT_EQ(Identity->GetCurrentAvatar(), First);
  EXPECT_TRUE(Attachment->HasAttached());
  // Asking again once attached is harmless and gives the same result.
  EXPECT_EQ(Attachment->RefreshAttachment(), EQD_PlayerAttachmentResult::Attached);

  // While attached, the identity keeps up with where the Druvel stands.
  First->SetActorLocation(FVector(55, 0, 0));
  // The saved location is brought up to date as the world ticks, not by the move itself, so frames
  // have to pass before it reads 55.
  for (int32 Frame = 0; Frame < 30; ++Frame) World->Tick(LEVELTICK_All, DefaultDeltaSeconds);
  ASSERT_TRUE(Identity->GetSavedWorldLocation().has_value());
  EXPECT_NEAR(Identity->GetSavedWorldLocation()->Transform.GetLocation().X, 55, 1e-3);

  // A later Druvel of the session stays where it is spawned.
  First->Destroy();
  // The identity now holds X 55 and was first saved at 700; landing at 20 shows that neither is
  // used once a Druvel has already been placed in this session.
  AQD_CharacterBase* Second = SpawnDruvel(20);
  ASSERT_NE(Second, nullptr);
  EXPECT_NEAR(Second->GetActorLocation().X, 20, 1e-3);
  EXPECT_EQ(Identity->GetCurrentAvatar(), Second);
  Second->Destroy();
  Controller->Destroy();
}

TEST_F(CharacterSpawningTest, InTheMainLevelThePlayerWaitsForTheIdentityLibrary) {
  // The wait applies by level name, so this test needs a world called MainLevel beside the
  // fixture's own, and has to destroy it itself.
  UWorld* Main = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, nullptr, "MainLevel");
  ASSERT_NE(Main, nullptr);
  auto* Controller = Main->SpawnActor<AKestrunePlayerController>();
  APawn* Placeholder = Main->SpawnActor<ASpectatorPawn>(FVector::ZeroVector, FRotator::ZeroRotator);
  Controller->Possess(Placeholder);
  Controller->FindComponentByClass<UQD_PlayerSpawnComponent>()->SpawnPlayerCharacter();
  // Ticking and then flushing gives a premature spawn every chance to show itself before the pawn
  // is checked.
  for (int32 Frame = 0; Frame < 5; ++Frame) Main->Tick(LEVELTICK_All, DefaultDeltaSeconds);
  UQD_CharacterSpawningSubsystem::FlushCharacterSpawning(Main);
  EXPECT_EQ(Controller->GetPawn(), Placeholder) << "the identity library is not ready";
  ASSERT_TRUE(UQD_GurrowIdentitySubsystem::Get(Main)->FinalizeIdentityLibrary());
  // SpawnPlayerCharacter is not called again: the component must have kept the earlier request,
  // and the next tick after the library is ready carries it out.
  Main->Tick(LEVELTICK_All, DefaultDeltaSeconds);
  UQD_CharacterSpawningSubsystem::FlushCharacterSpawning(Main);
  EXPECT_NE(Cast<AQD_CharacterBase>(Controller->GetPawn()), nullptr);
  Main->DestroyWorld();
}

// Server and client worlds: the client asks for its Druvel and the server spawns it where the
// client's pawn stands.
class PlayerSpawnNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    return KestruneTest::GameNetOptions();
  }
};

TEST_F(PlayerSpawnNetTest, TheClientsDruvelIsSpawnedOnceWhereItsPawnStands) {
  UWorld* Server = Net->GetServerWorld();
  APlayerController* ServerController = Net->GetServerPlayerController(0);
  ASSERT_NE(ServerController, nullptr);
  const FVector Location(500, -250, 40);
  // The pawn the player holds while the world loads.
  APawn* Placeholder = Server->SpawnActor<ASpectatorPawn>(Location, FRotator(0, 45, 0));
  ServerController->Possess(Placeholder);
  APlayerController* ClientController = Net->GetClientPlayerController(0);
  ASSERT_EQ(ServerController->GetPawn(), Placeholder);

  // The Druvel's data asset is not in memory, so the first request loads for a while.
  const FPrimaryAssetId DruvelId(FPrimaryAssetType("Character.Druvel"), "Player");
  UAssetManager::Get().UnloadPrimaryAssets({DruvelId});
  // Unloading can leave the object in memory until it is collected. Marking it as garbage makes
  // the lookup miss it, so that the request really has to load.
  if (UObject* Loaded = UAssetManager::Get().GetPrimaryAssetObject(DruvelId)) Loaded->MarkAsGarbage();
  ASSERT_EQ(UAssetManager::Get().GetPrimaryAssetObject(DruvelId), nullptr);

  auto* SpawnComponent = ClientController->FindComponentByClass<UQD_PlayerSpawnComponent>();
  ASSERT_NE(SpawnComponent, nullptr);
  SpawnComponent->SpawnPlayerCharacter();
  auto* ServerSpawnComponent = ServerController->FindComponentByClass<UQD_PlayerSpawnComponent>();
  // Stops as soon as the request is pending or a character exists. The next line accepts only the
  // pending state, because the repeat must arrive during the load to test anything; the count is
  // printed in case the spawn was too quick.
  ASSERT_TRUE(Net->TickUntil([&] { return ServerSpawnComponent->IsSpawnPending() || CountCharacters(Server) > 0; }, 10));
  ASSERT_TRUE(ServerSpawnComponent->IsSpawnPending()) << CountCharacters(Server);
  SpawnComponent->SpawnPlayerCharacter();  // a repeat while the first is in flight
  // Waiting on the client's side covers the whole trip: load, spawn and possession on the server,
  // then replication of the pawn back to its player.
  ASSERT_TRUE(Net->TickUntil([&] { return Cast<AQD_CharacterBase>(ClientController->GetPawn()) != nullptr; }));
  auto* Druvel = Cast<AQD_CharacterBase>(ServerController->GetPawn());
  ASSERT_NE(Druvel, nullptr);
  EXPECT_EQ(CountCharacters(Server), 1);
  EXPECT_EQ(Druvel->GetCharacterTag(), PlayerDruvel());
  EXPECT_NEAR(Druvel->GetActorLocation().X, Location.X, 1e-3);
  EXPECT_NEAR(Druvel->GetActorLocation().Y, Location.Y, 1e-3);
  EXPECT_GT(Druvel->GetActorLocation().Z, Location.Z) << "raised onto its capsule";
  // The yaw comes from the placeholder, so its rotation is carried over as well as its location.
  EXPECT_NEAR(Druvel->GetActorRotation().Yaw, 45, 1e-3);
  EXPECT_EQ(Net->FindReplica(0, Druvel), ClientController->GetPawn());

  // The player already has their Druvel: asking again spawns nothing.
  SpawnComponent->SpawnPlayerCharacter();
  Net->Tick(10);
  EXPECT_EQ(CountCharacters(Server), 1);
  EXPECT_EQ(ServerController->GetPawn(), Druvel);
  Placeholder->Destroy();
}

TEST_F(PlayerSpawnNetTest, AControllerWithoutAPawnGetsNoDruvel) {
  APlayerController* ClientController = Net->GetClientPlayerController(0);
  // The precondition of the test: with no pawn there is no place to spawn at, and the request must
  // come to nothing even after the ticks below.
  ASSERT_EQ(ClientController->GetPawn(), nullptr);
  ClientController->FindComponentByClass<UQD_PlayerSpawnComponent>()->SpawnPlayerCharacter();
  Net->Tick(20);
  EXPECT_EQ(CountCharacters(Net->GetServerWorld()), 0);
}

// Two players join a world with two starts over a floor: each gets their Druvel at a start of
// their own, and after it lands each client sees its Druvel standing where the server has it.
class PlayerStartNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options = KestruneTest::GameNetOptions(NumClients);
    Options.SpawnLevelActors = [](UWorld& W) {
      W.SpawnActor<ATestFloor>(FVector::ZeroVector, FRotator::ZeroRotator);
      // The starts are 400 units apart and 600 above the floor's origin, so the Druvels have to
      // fall and land before their positions mean anything.
      W.SpawnActor<AQD_PlayerStart>(FVector(0, 0, 600), FRotator::ZeroRotator);
      W.SpawnActor<AQD_PlayerStart>(FVector(400, 0, 600), FRotator(0, 180, 0));
    };
    return Options;
  }
  // Read by GetNetOptions when the network is set up, so a derived fixture must change it before
  // then.
  int32 NumClients = 2;
};

class CrowdedPlayerStartNetTest : public PlayerStartNetTest {
 protected:
  // The body runs after the base has set 2 and before the test framework calls SetUp, so the
  // options are built for seven clients.
  CrowdedPlayerStartNetTest() { NumClients = 7; }
};

// Seven players and two starts: those beyond the starts stand beside them, so that no Druvel
// lands on or inside another (and is pushed off it, or through the ground).
TEST_F(CrowdedPlayerStartNetTest, EveryDruvelStandsOnTheGroundClearOfTheOthers) {
  AGameModeBase* GameMode = Net->GetServerWorld()->GetAuthGameMode<AGameModeBase>();
  for (int32 C = 0; C < NumClients; ++C) {
    APlayerController* Controller = Net->GetServerPlayerController(C);
    // Each pawn is spawned and possessed before the next start is looked for, so the choice is
    // made with the earlier players already standing in the world.
    APawn* Pawn = GameMode->SpawnDefaultPawnFor(Controller, GameMode->FindPlayerStart(Controller));
    ASSERT_NE(Pawn, nullptr);
    Controller->Possess(Pawn);
  }
  for (int32 C = 0; C < NumClients; ++C) {
    Net->GetClientPlayerController(C)->FindComponentByClass<UQD_PlayerSpawnComponent>()->SpawnPlayerCharacter();
  }
  ASSERT_TRUE(Net->TickUntil([&] {
    for (int32 C = 0; C < NumClients; ++C) {
      if (!Cast<AQD_CharacterBase>(Net->GetServerPlayerController(C)->GetPawn())) return false;
    }
    return true;
  }));
  // Leaves time to fall and also to be pushed aside, so that an overlap at the start would show in
  // the final positions.
  Net->Tick(240);
  TArray<FVector> Places;
  for (int32 C = 0; C < NumClients; ++C) {
    SCOPED_TRACE(C);
    auto* Druvel = Cast<AQD_CharacterBase>(Net->GetServerPlayerController(C)->GetPawn());
    ASSERT_NE(Druvel, nullptr);
    EXPECT_TRUE(Druvel->GetCharacterMovement()->IsMovingOnGround());
    // The location is the capsule's centre, so a Druvel on the floor reads about one half-height.
    // One standing on another's head would read far more, and one pushed through the ground less.
    EXPECT_NEAR(Druvel->GetActorLocation().Z, 88.0, 3.0) << "on its capsule over the floor";
    // Each Druvel is compared with those before it, so every pair is measured once: 21 pairs for
    // seven players. The distance is horizontal and must exceed two radii, so neither overlapping
    // capsules nor stacked ones pass.
    for (const FVector& Other : Places) {
      EXPECT_GT(FVector::Dist2D(Other, Druvel->GetActorLocation()), 2.0 * Druvel->GetCapsuleComponent()->GetScaledCapsuleRadius());
    }
    Places.push_back(Druvel->GetActorLocation());
  }
}

TEST_F(PlayerStartNetTest, EachPlayersDruvelStandsOnTheGroundAtAStartOfItsOwn) {
  AGameModeBase* GameMode = Net->GetServerWorld()->GetAuthGameMode<AGameModeBase>();
  ASSERT_NE(GameMode, nullptr);
  for (int32 C = 0; C < 2; ++C) {
    APlayerController* Controller = Net->GetServerPlayerController(C);
    APawn* Pawn = GameMode->SpawnDefaultPawnFor(Controller, GameMode->FindPlayerStart(Controller));
    ASSERT_NE(Pawn, nullptr);
    Controller->Possess(Pawn);
  }
  for (int32 C = 0; C < 2; ++C) {
    Net->GetClientPlayerController(C)->FindComponentByClass<UQD_PlayerSpawnComponent>()->SpawnPlayerCharacter();
  }
  // Waits on the clients, not the server, because the checks below read each client's own pawn.
  ASSERT_TRUE(Net->TickUntil([&] {
    return Cast<AQD_CharacterBase>(Net->GetClientPlayerController(0)->GetPawn()) &&
           Cast<AQD_CharacterBase>(Net->GetClientPlayerController(1)->GetPawn());
  }));
  Net->Tick(180);  // falls 600 units and lands

  // Starts are handed out in the order the controllers asked: player 0 gets the one at X 0 and
  // player 1 the one at X 400. The tight tolerance on X also shows that nobody was pushed sideways
  // on the way down.
  const double Xs[2] = {0.0, 400.0};
  for (int32 C = 0; C < 2; ++C) {
    SCOPED_TRACE(C);
    auto* Druvel = Cast<AQD_CharacterBase>(Net->GetServerPlayerController(C)->GetPawn());
    auto* Seen = Cast<AQD_CharacterBase>(Net->GetClientPlayerController(C)->GetPawn());
    ASSERT_NE(Druvel, nullptr);
    ASSERT_EQ(Net->FindReplica(C, Druvel), Seen);
    EXPECT_NEAR(Druvel->GetActorLocation().X, Xs[C], 1e-3);
    EXPECT_TRUE(Druvel->GetCharacterMovement()->IsMovingOnGround());
    EXPECT_NEAR(Druvel->GetActorLocation().Z, 88.0, 3.0) << "on its capsule over the floor";
    EXPECT_TRUE(Seen->GetCharacterMovement()->IsMovingOnGround());
    // The client's copy must come to rest within one unit of the server's, and its own movement
    // must report ground as well, not just a matching position.
    EXPECT_LT(FVector::Dist(Seen->GetActorLocation(), Druvel->GetActorLocation()), 1.0);
  }
}

}  // namespace
