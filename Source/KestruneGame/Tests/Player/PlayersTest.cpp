/*
 * Tests the player classes over a simulated network of a listen host with two clients, and in a
 * single standalone world. Small recording subclasses stand in for the scripts: they count calls
 * or store what arrived, and the tests tick the worlds and then compare those records. The network
 * fixtures build on one another, with ability input and fast travel each adding a pawn to the
 * common host and client setup. Some counters are static and outlive a test, so the fixtures that
 * use them zero them in SetUp. The host is not there from the start; a test that needs one calls
 * AddHost first.
 */
#include <gtest/gtest.h>

#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "Framework/CameraActor.h"
#include "Framework/Pawn.h"
#include "Framework/SpectatorPawn.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/GAS/KestruneGameplayAbility.h"
#include "KestruneGame/Game/KestruneGameMode.h"
#include "Input/EnhancedPlayerInput.h"
#include "Input/InputAction.h"
#include "Input/InputComponent.h"
#include "Input/InputMappingContext.h"
#include "KestruneGame/Input/QD_PostCameraLocalPlayerSubsystem.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/Player/KestruneMessageComponent.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "KestruneGame/Player/QD_PlayerFastTravelComponent.h"
#include "MeshBlendActivatorSubsystem.h"
#include "KestruneGame/Dialogue/QD_PlayerDialogueComponent.h"
#include "QD_PlayerStart.h"
#include "Physics/ShapeComponent.h"
#include "QD_TasksCollection.h"
#include "KestruneGame/TaskSystem/QD_WaitForAllPCGTasks_Task.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "World/ActorIterator.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"

// ---- Test types ----

// A game controller that records its script events and carries the scripts' components.
class APlayersTestController : public AKestrunePlayerController {
  QD_CLASS(APlayersTestController, AKestrunePlayerController)
 public:
  // Both components are built in the constructor, so the server's and the client's copy of one
  // player's controller each have their own. Tests choose the machine a call starts from by
  // choosing the copy.
  APlayersTestController() {
    MessageComponent = CreateDefaultSubobject<UKestruneMessageComponent>("MessageComponent");
    FastTravel = CreateDefaultSubobject<UQD_PlayerFastTravelComponent>("FastTravelComponent");
  }
  // Only counts and does not call the base method. The counter belongs to the instance, so a run
  // on the client leaves the server copy's count at 0.
  void K2_GenericPlayerInitialization() override { ++GenericInitializations; }
  void ReceiveHandleWelcomeMessage(const FString& Message) override { Welcomes.push_back(Message); }

  int32 GenericInitializations = 0;
  TArray<FString> Welcomes;
  TObjectPtr<UKestruneMessageComponent> MessageComponent;
  TObjectPtr<UQD_PlayerFastTravelComponent> FastTravel;
};

class APlayersTestGameMode : public AKestruneGameMode {
  QD_CLASS(APlayersTestGameMode, AKestruneGameMode)
 public:
  // Players who join get the recording controller through this class, which is what lets the
  // fixture's casts to APlayersTestController succeed.
  APlayersTestGameMode() { PlayerControllerClass = APlayersTestController::StaticClass(); }
};

class UPlayersTestHeldAbility : public UKestruneGameplayAbility {
  QD_CLASS(UPlayersTestHeldAbility, UKestruneGameplayAbility)
 public:
  UPlayersTestHeldAbility() { ActivationPolicy = EKestruneAbilityActivationPolicy::WhileInputActive; }
  // Never ends the ability, so once activated it stays active until something cancels it. The
  // IsActive checks depend on that.
  void ActivateAbility(const FGameplayAbilitySpecHandle&, const FGameplayAbilityActorInfo&,
                       const FGameplayAbilityActivationInfo&, const FGameplayEventData*) override {
    ++Activations;
  }
  void InputHeld(const FGameplayAbilitySpecHandle&, const FGameplayAbilityActorInfo&,
                 const FGameplayAbilityActivationInfo&) override {
    ++HeldFrames;
  }
  void OnInputHeldByTags(const FGameplayTagContainer& Tags) override { LastHeldTags = Tags; }
  // Static, so a test can read the results without getting hold of the ability object that ran.
  // The two counters carry over from test to test unless they are zeroed.
  static inline int32 Activations = 0;
  static inline int32 HeldFrames = 0;
  static inline FGameplayTagContainer LastHeldTags;
};

// Leaves the activation policy as the base class sets it, in contrast to the held ability, and
// also stays active after it has been activated.
class UPlayersTestTriggeredAbility : public UKestruneGameplayAbility {
  QD_CLASS(UPlayersTestTriggeredAbility, UKestruneGameplayAbility)
 public:
  void ActivateAbility(const FGameplayAbilitySpecHandle&, const FGameplayAbilityActorInfo&,
                       const FGameplayAbilityActivationInfo&, const FGameplayEventData*) override {
    ++Activations;
  }
  static inline int32 Activations = 0;
};

// A pawn whose input actions press and release ability input tags.
class APlayersTestAbilityPawn : public APawn {
  QD_CLASS(APlayersTestAbilityPawn, APawn)
 public:
  APlayersTestAbilityPawn() { Abilities = CreateDefaultSubobject<UKestruneAbilitySystemComponent>("AbilitySystem"); }
  // Walks Bindings at the moment it is called, so the list must be filled before the pawn is
  // possessed; an entry added later would get no handlers.
  void SetupPlayerInputComponent(UInputComponent* PlayerInputComponent) override {
    auto* Input = Cast<UEnhancedInputComponent>(PlayerInputComponent);
    for (const auto& [Action, Tag] : Bindings) {
      // A named copy, because a structured binding cannot be captured by a lambda before C++20.
      // The lambdas then hold the tag by value, as they outlive this loop.
      const FGameplayTag InputTag = Tag;
      // Started passes on the press and Completed the release. The ability system therefore hears
      // only the two changes and has to remember for itself that a key is held between them.
      Input->BindActionLambda(Action, ETriggerEvent::Started,
                              [this, InputTag](const FInputActionValue&) { Abilities->HandleInputTagPressed(InputTag); });
      Input->BindActionLambda(Action, ETriggerEvent::Completed,
                              [this, InputTag](const FInputActionValue&) { Abilities->HandleInputTagReleased(InputTag); });
    }
  }
  TObjectPtr<UKestruneAbilitySystemComponent> Abilities;
  TArray<std::pair<UInputAction*, FGameplayTag>> Bindings;
};

// A pawn standing on a capsule, as players' characters do.
class APlayersTestTravelPawn : public APawn {
  QD_CLASS(APlayersTestTravelPawn, APawn)
 public:
  APlayersTestTravelPawn() {
    auto* Capsule = CreateDefaultSubobject<UCapsuleComponent>("Capsule");
    Capsule->SetCapsuleSize(30.f, 90.f);
    SetRootComponent(Capsule);
  }
};

// Counts the waits of the travel tasks that run.
class UPlayersTestWaitTask : public UQD_WaitForAllPCGTasks_Task {
  QD_CLASS(UPlayersTestWaitTask, UQD_WaitForAllPCGTasks_Task)
 public:
  // Counts before handing over to the base method, so a wait that finishes within its own start is
  // still counted.
  void OnStartTask() override {
    ++Starts;
    Super::OnStartTask();
  }
  static inline int32 Starts = 0;
};

// Finishes inside its own start, so it holds up no collection. Its count shows that a collection
// ran even when the waits were left out.
class UPlayersTestOtherTask : public UQD_Task {
  QD_CLASS(UPlayersTestOtherTask, UQD_Task)
 public:
  void OnStartTask() override {
    ++Starts;
    Finish();
  }
  static inline int32 Starts = 0;
};

// A script's post-camera tick.
class UPlayersTestPostCamera : public UQD_PostCameraLocalPlayerSubsystem {
  QD_CLASS(UPlayersTestPostCamera, UQD_PostCameraLocalPlayerSubsystem)
 public:
  // Does not use DeltaSeconds: the tests compare the number of calls with the number of frames
  // ticked.
  void PostCameraTick(float DeltaSeconds) override { ++Ticks; }
  int32 Ticks = 0;
};

// Hears script-bindable events.
class UPlayersTestListener : public UObject {
  QD_CLASS(UPlayersTestListener, UObject)
 public:
  void OnName(FString Name) { Names.push_back(Name); }
  // The event carries no argument, so the destination is read from the component while the event
  // is being sent. The order of Finished is thus the order in which travels ended. With Travel
  // unset nothing is recorded, so it must be assigned before the event is bound.
  void OnTravelFinished() {
    if (Travel) Finished.push_back(Travel->CurrentFastTravelLocation);
  }
  TArray<FString> Names;
  TArray<FVector> Finished;
  UQD_PlayerFastTravelComponent* Travel = nullptr;
};

QD_IMPLEMENT_CLASS(APlayersTestController, KestruneGameTests) {
  QD_PROPERTY(R, MessageComponent);
  QD_PROPERTY(R, FastTravel);
}
QD_IMPLEMENT_CLASS(APlayersTestGameMode, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UPlayersTestHeldAbility, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UPlayersTestTriggeredAbility, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(APlayersTestAbilityPawn, KestruneGameTests) {
  QD_PROPERTY(R, Abilities);
}
QD_IMPLEMENT_CLASS(APlayersTestTravelPawn, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UPlayersTestPostCamera, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UPlayersTestWaitTask, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UPlayersTestOtherTask, KestruneGameTests) {}
// Registers the two handlers that tests bind with AddDynamic. OnName lists the name of its
// parameter; OnTravelFinished has none to list.
QD_IMPLEMENT_CLASS(UPlayersTestListener, KestruneGameTests) {
  QD_FUNCTION(R, OnName, FUNC_Native, {"Name"});
  QD_FUNCTION(R, OnTravelFinished);
}

namespace {

// A listen host and two clients of the game's game mode.
class PlayersNetTest : public FNetTest {
 protected:
  // Game instances are asked for because AddHost creates the host's local player through the
  // server's game instance. The two clients get the indices 0 and 1; the host has no index.
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 2;
    Options.ServerNetMode = NM_ListenServer;
    Options.GameModeClass = APlayersTestGameMode::StaticClass();
    Options.bCreateGameInstances = true;
    return Options;
  }
  UWorld* Server() const { return Net->GetServerWorld(); }
  // An index names the same player here and in ClientController: this gives the server's copy of
  // the controller, the other the copy on that player's own machine.
  APlayersTestController* ServerController(int32 Index) const {
    return Cast<APlayersTestController>(Net->GetServerPlayerController(Index));
  }
  APlayersTestController* ClientController(int32 Index) const {
    return Cast<APlayersTestController>(Net->GetClientPlayerController(Index));
  }
  // The host's own player and controller.
  APlayersTestController* AddHost() {
    FString Error;
    EXPECT_NE(Server()->GetGameInstance()->CreateLocalPlayer(0, Error), nullptr) << *Error;
    // Spawned after the local player exists, as the next line expects the controller to be local
    // straight away. It does not pass through a login here, so a test that needs the game mode's
    // initialisation for the host calls it itself.
    auto* Host = Server()->SpawnActor<APlayersTestController>(FVector::ZeroVector, FRotator::ZeroRotator);
    EXPECT_TRUE(Host->IsLocalController());
    return Host;
  }
  void TickUntilServerTime(double Seconds) {
    // Gives up after 600 ticks. A failed ASSERT leaves only this helper, and the calling test goes
    // on.
    ASSERT_TRUE(Net->TickUntil([&] { return Server()->GetTimeSeconds() >= Seconds; }, 600));
  }
};

TEST_F(PlayersNetTest, GenericInitialisationRunsOnThePlayersOwnMachine) {
  Net->Tick(5);
  for (int32 Index = 0; Index < 2; ++Index) {
    SCOPED_TRACE(Index);
    ASSERT_NE(ClientController(Index), nullptr);
    EXPECT_EQ(ServerController(Index)->GenericInitializations, 0) << "a remote player's runs on its client";
    EXPECT_EQ(ClientController(Index)->GenericInitializations, 1);
    int32 ControllersOnClient = 0;
    // Counts controllers of any player class in the client's world. The client's own is one of
    // them, so a total of 1 leaves no room for another player's.
    for (TActorIterator<APlayerController> It(Net->GetClientWorld(Index)); It; ++It) ++ControllersOnClient;
    EXPECT_EQ(ControllersOnClient, 1) << "no client holds another player's controller";
  }

  // The host is added only now, after the clients have been initialised. Their counts must still
  // be 1 at the end, which shows that initialising one player does not run it again for the
  // others.
  APlayersTestController* Host = AddHost();
  Server()->GetAuthGameMode<AKestruneGameMode>()->GenericPlayerInitialization(Host);
  EXPECT_EQ(Host->GenericInitializations, 1) << "the host's runs at once, without a remote call";
  Net->Tick(3);
  EXPECT_EQ(ClientController(0)->GenericInitializations, 1);
  EXPECT_EQ(ClientController(1)->GenericInitializations, 1);
}

TEST_F(PlayersNetTest, TheWelcomeReachesEveryGameControllerOnlyAfterTwoSeconds) {
  APlayersTestController* Host = AddHost();
  auto* Joined = ServerController(0)->GetPlayerState<AKestrunePlayerState>();
  ASSERT_NE(Joined, nullptr);
  const FString Name = Joined->GetPlayerName();
  ASSERT_FALSE(Name.IsEmpty());
  auto Received = [&](const APlayersTestController* Controller) { return Controller->Welcomes; };

  TickUntilServerTime(1.9);
  // The wait ends on the first tick at or past 1.9 seconds. This makes sure that the tick did not
  // overshoot to 2.0, where the welcome would be let through.
  ASSERT_LT(Server()->GetTimeSeconds(), 2.0);
  Joined->HandleWelcomeMessage();
  Net->Tick(3);
  EXPECT_TRUE(Received(Host).empty());
  EXPECT_TRUE(Received(ClientController(0)).empty());
  EXPECT_TRUE(Received(ClientController(1)).empty());

  TickUntilServerTime(2.0);
  Joined->HandleWelcomeMessage();
  Net->Tick(3);
  // One name although HandleWelcomeMessage ran twice: the early call was dropped, not kept back
  // and delivered later.
  const TArray<FString> Expected = {Name};
  EXPECT_EQ(Received(Host), Expected);
  EXPECT_EQ(Received(ClientController(0)), Expected);
  EXPECT_EQ(Received(ClientController(1)), Expected);
}

TEST_F(PlayersNetTest, TheHostsBroadcastIsLoggedOnEveryClientAndOthersAreRefused) {
  FLogCapture Log;
  APlayersTestController* Host = AddHost();
  Net->Tick(3);
  Host->MessageComponent->Server_SendMessageToAllClients("hi");
  Net->Tick(3);
  // The three worlds log into the same capture, so one message is found once per machine: 1 for
  // the host and 2 for the clients makes 3.
  EXPECT_EQ(Log.Count("[KestruneMessageComponent] hi"), 3) << "the host and both clients";

  Log.Clear();
  // Called on the client's own copy, so the request has to cross to the server, and the refusal is
  // looked for in the log after the ticks.
  ClientController(0)->MessageComponent->Server_SendMessageToAllClients("forged");
  Net->Tick(3);
  EXPECT_FALSE(Log.ContainsSubstring("[KestruneMessageComponent] forged"));
  EXPECT_TRUE(Log.Contains("KestruneMessageComponent: only the host may send messages to all players."));

  Log.Clear();
  // The line break must come out as a space, so the text stays on one log line behind the
  // component's prefix and cannot pass for an entry of LogKestrune.
  Host->MessageComponent->Server_SendMessageToAllClients("a\nLogKestrune: b");
  Net->Tick(3);
  EXPECT_EQ(Log.Count("[KestruneMessageComponent] a LogKestrune: b"), 3) << "control characters cannot start a line";
  Log.Clear();
  Host->MessageComponent->Server_SendMessageToAllClients(FString(5000, 'x'));
  Net->Tick(3);
  // The expected text is built from the constant, so the check follows a change of the limit as
  // long as it stays below the 5000 characters sent.
  EXPECT_EQ(Log.Count("[KestruneMessageComponent] " + FString(UKestruneMessageComponent::MaxMessageLength, 'x')), 3);
}

TEST_F(PlayersNetTest, ADisplayedNameFollowsTheReplicatedIdentity) {
  auto* State = ServerController(0)->GetPlayerState<AKestrunePlayerState>();
  auto* Listener = NewObject<UPlayersTestListener>();
  State->OnPlayerNameUpdated.AddDynamic(Listener, &UPlayersTestListener::OnName);
  State->SetPlayerName("Ann");
  EXPECT_EQ(State->GetPlayerName(), "Ann") << "without an identity, the stored name";

  auto* First = NewObject<UQD_GurrowIdentityRuntimeData>(State);
  // Named before it is attached, so this gives the listener nothing. SetCharacterIdentity sends
  // the event with the name the identity already has.
  First->TrySetDisplayName(FText::FromString("Ruvi"));
  State->SetCharacterIdentity(First);
  EXPECT_EQ(State->GetPlayerName(), "Ruvi");
  auto* Second = NewObject<UQD_GurrowIdentityRuntimeData>(State);
  Second->TrySetDisplayName(FText::FromString("Tamsin"));
  State->SetCharacterIdentity(Second);
  // Renamed after being replaced, so "Old" must not reach the listener. The four expected entries
  // come from SetPlayerName (Ann), the two SetCharacterIdentity calls (Ruvi, Tamsin) and the
  // rename of the current identity (Tam).
  First->TrySetDisplayName(FText::FromString("Old"));
  Second->TrySetDisplayName(FText::FromString("Tam"));
  const TArray<FString> Expected = {"Ann", "Ruvi", "Tamsin", "Tam"};
  EXPECT_EQ(Listener->Names, Expected) << "the replaced identity's renames no longer arrive";

  AKestrunePlayerState* Replica = nullptr;
  // Looks at player 0's state on client 1, so the name has to reach a machine that does not own
  // it. The lambda also stores the replica it finds, for the waits below.
  ASSERT_TRUE(Net->TickUntil([&] { return (Replica = Net->FindReplica(1, State)) != nullptr; }, 60));
  ASSERT_TRUE(Net->TickUntil([&] { return Replica->GetPlayerName() == "Tam"; }, 60));
  // A rename after the replica has settled on "Tam", so later changes are covered as well as the
  // first state to arrive.
  Second->TrySetDisplayName(FText::FromString("Tamsin Vale"));
  EXPECT_TRUE(Net->TickUntil([&] { return Replica->GetPlayerName() == "Tamsin Vale"; }, 60));
  State->OnPlayerNameUpdated.RemoveDynamic(Listener, &UPlayersTestListener::OnName);
}

// ---- Ability input on the listen host ----

class PlayersAbilityInputTest : public PlayersNetTest {
 protected:
  // The order matters: the actions need Context, the pawn needs its Bindings and abilities before
  // Possess, and the base SetUp must have made the server world before a host or pawn can be
  // spawned.
  void SetUp() override {
    PlayersNetTest::SetUp();
    UPlayersTestHeldAbility::Activations = UPlayersTestHeldAbility::HeldFrames = 0;
    UPlayersTestTriggeredAbility::Activations = 0;
    Host = AddHost();
    HeldTag = UGameplayTagsManager::Get().AddNativeGameplayTag("PlayersTest.Input.Held");
    TriggeredTag = UGameplayTagsManager::Get().AddNativeGameplayTag("PlayersTest.Input.Triggered");
    Context = NewObject<UInputMappingContext>();
    Pawn = Server()->SpawnActor<APlayersTestAbilityPawn>(FVector::ZeroVector, FRotator::ZeroRotator);
    // The tag joins a key to an ability. E triggers the first action, whose handler passes HeldTag
    // to the ability system, and the ability given below with HeldTag among its dynamic tags
    // answers. R does the same with TriggeredTag.
    Pawn->Bindings = {{MakeAction("E"), HeldTag}, {MakeAction("R"), TriggeredTag}};
    Pawn->Abilities->InitAbilityActorInfo(Pawn, Pawn);
    HeldHandle = Give(UPlayersTestHeldAbility::StaticClass(), HeldTag);
    TriggeredHandle = Give(UPlayersTestTriggeredAbility::StaticClass(), TriggeredTag);
    Host->GetPlayerInput()->AddMappingContext(Context, 0);
    Host->Possess(Pawn);
    // Tests press keys through the host but inspect Pawn->Abilities, so the two must lead to the
    // same component or the results would mean nothing.
    ASSERT_EQ(Host->GetKestruneAbilitySystemComponent(), Pawn->Abilities.Get());
  }
  // Creates the action and maps its key in Context, so Context must exist first. Every call adds a
  // new action, even for a key that is already mapped.
  UInputAction* MakeAction(FKey Key) {
    auto* Action = NewObject<UInputAction>(Context);
    Action->ValueType = EInputActionValueType::Boolean;
    Context->MapKey(Action, Key);
    return Action;
  }
  FGameplayAbilitySpecHandle Give(UClass* Ability, const FGameplayTag& Tag) {
    FGameplayAbilitySpec Spec;
    Spec.Ability = Ability;
    Spec.DynamicAbilityTags.AddTag(Tag);
    return Pawn->Abilities->GiveAbility(Spec);
  }
  // Only injects the key value; the effect shows after a tick. A key pressed with true stays down
  // over later ticks until it is released with false.
  void Press(FKey Key, bool bDown) { Host->GetPlayerInput()->InjectInputForKey(Key, bDown ? 1.f : 0.f); }
  // The spec found is used without a null check, so Handle must come from Give and the ability
  // must still be granted.
  bool IsActive(FGameplayAbilitySpecHandle Handle) const {
    return Pawn->Abilities->FindAbilitySpecFromHandle(Handle)->IsActive();
  }

  APlayersTestController* Host = nullptr;
  APlayersTestAbilityPawn* Pawn = nullptr;
  UInputMappingContext* Context = nullptr;
  FGameplayTag HeldTag, TriggeredTag;
  FGameplayAbilitySpecHandle HeldHandle, TriggeredHandle;
};

TEST_F(PlayersAbilityInputTest, BlockedInputIsDiscardedNotDeferred) {
  Pawn->Abilities->AddLooseGameplayTag(KestruneGameplayTags::TAG_Gameplay_AbilityInputBlocked);
  Press("R", true);
  Net->Tick(2);
  EXPECT_EQ(UPlayersTestTriggeredAbility::Activations, 0);
  Pawn->Abilities->RemoveLooseGameplayTag(KestruneGameplayTags::TAG_Gameplay_AbilityInputBlocked);
  // R is still down here, so these ticks would show a press that had merely been put off until the
  // tag was gone.
  Net->Tick(3);
  EXPECT_EQ(UPlayersTestTriggeredAbility::Activations, 0) << "the blocked press is gone";
  // The key has to go up first, because Started fires on the change from up to down and not for a
  // key that is already held.
  Press("R", false);
  Net->Tick(1);
  Press("R", true);
  Net->Tick(1);
  EXPECT_EQ(UPlayersTestTriggeredAbility::Activations, 1) << "a new press activates";
  EXPECT_TRUE(IsActive(TriggeredHandle));
}

TEST_F(PlayersAbilityInputTest, AHeldWhileInputActiveAbilityRunsAndComesBackWithoutANewPress) {
  Press("E", true);
  Net->Tick(1);
  EXPECT_EQ(UPlayersTestHeldAbility::Activations, 1);
  EXPECT_TRUE(IsActive(HeldHandle));
  Net->Tick(3);
  EXPECT_EQ(UPlayersTestHeldAbility::Activations, 1);
  // Four ticks have run by now, but the one that activated the ability brought no held call, which
  // leaves 3.
  EXPECT_EQ(UPlayersTestHeldAbility::HeldFrames, 3) << "one held call per input frame";
  EXPECT_TRUE(UPlayersTestHeldAbility::LastHeldTags.HasTagExact(HeldTag));

  // Ended by something else while the key stays down: the held list starts it again.
  Pawn->Abilities->CancelAbilityHandle(HeldHandle);
  // No new press is injected, so the second activation can only come from the key still being
  // held.
  Net->Tick(1);
  EXPECT_EQ(UPlayersTestHeldAbility::Activations, 2);
  EXPECT_TRUE(IsActive(HeldHandle));

  Press("E", false);
  Net->Tick(1);
  EXPECT_FALSE(IsActive(HeldHandle)) << "releasing cancels a while-input-active ability";
  // Further ticks with the key up show that the release also ended the restarting, not just the
  // current activation.
  Net->Tick(3);
  EXPECT_EQ(UPlayersTestHeldAbility::Activations, 2);
}

// ---- Fast travel from a client ----

class PlayersFastTravelTest : public PlayersNetTest {
 protected:
  void SetUp() override {
    PlayersNetTest::SetUp();
    UPlayersTestWaitTask::Starts = UPlayersTestOtherTask::Starts = 0;
    // The height of 500 is where the pawn stays until a travel moves it; the fade test compares
    // against this position.
    ServerPawn = Server()->SpawnActor<APlayersTestTravelPawn>(FVector(0, 0, 500), FRotator::ZeroRotator);
    ServerController(0)->Possess(ServerPawn);
    // Possession happens on the server and has to replicate, so the client's controller has no
    // pawn to travel with until this wait ends.
    ASSERT_TRUE(Net->TickUntil([&] { return ClientController(0)->GetPawn() != nullptr; }));
    Travel = ClientController(0)->FastTravel.Get();
    Listener = NewObject<UPlayersTestListener>();
    Listener->Travel = Travel;
    Travel->OnFastTravelFinishedDelegate.AddDynamic(Listener, &UPlayersTestListener::OnTravelFinished);
  }
  void TearDown() override {
    // Unbound before the base TearDown, while the component on the client's controller still
    // exists.
    Travel->OnFastTravelFinishedDelegate.RemoveDynamic(Listener, &UPlayersTestListener::OnTravelFinished);
    PlayersNetTest::TearDown();
  }
  UQD_TasksCollection* MakeCollection() {
    auto* Collection = NewObject<UQD_TasksCollection>(Travel, FName("TravelTasks"));
    // The waits stand on both sides of the other task, so leaving them out has to work for tasks
    // that are not next to each other. A full run starts 2 waits and 1 other task.
    Collection->Tasks = {NewObject<UPlayersTestWaitTask>(Collection), NewObject<UPlayersTestOtherTask>(Collection),
                         NewObject<UPlayersTestWaitTask>(Collection)};
    return Collection;
  }

  APawn* ServerPawn = nullptr;
  UQD_PlayerFastTravelComponent* Travel = nullptr;
  UPlayersTestListener* Listener = nullptr;
};

TEST_F(PlayersFastTravelTest, RequestsRunOneAfterTheOtherAndLandOnTheDestination) {
  const FVector First(1000, 0, 200), Second(-300, 4000, 50);
  UMeshBlendActivatorSubsystem* MeshBlend = UMeshBlendActivatorSubsystem::GetInstance(Travel->GetWorld());
  ASSERT_NE(MeshBlend, nullptr);
  // A starting value, because refreshes may have been requested before; only the two added by the
  // arrivals are checked.
  const int32 Refreshes = MeshBlend->GetFullRefreshRequestCount();
  Travel->TriggerFastTravel(First, {});
  Travel->TriggerFastTravel(Second, {});
  // Both requests are counted straight after the calls, before a tick has run, so the second one
  // is queued and not refused.
  EXPECT_EQ(Travel->GetNumQueuedRequests(), 2);
  ASSERT_TRUE(Net->TickUntil([&] { return Listener->Finished.size() == 2; }, 60));
  const TArray<FVector> Expected = {First, Second};
  EXPECT_EQ(Listener->Finished, Expected) << "the second starts after the first finished";
  EXPECT_EQ(Travel->GetNumQueuedRequests(), 0);
  EXPECT_EQ(ServerPawn->GetActorLocation(), Second) << "no standing place found: exactly the destination";
  EXPECT_EQ(MeshBlend->GetFullRefreshRequestCount(), Refreshes + 2) << "each arrival asks for a blend refresh";

  // The server's copy queues nothing: only the local controller's machine does.
  ServerController(0)->FastTravel->TriggerFastTravel(First, {});
  EXPECT_EQ(ServerController(0)->FastTravel->GetNumQueuedRequests(), 0);
}

TEST_F(PlayersFastTravelTest, TheTaskCollectionKeepsItsProceduralWaitsOnlyWhenAsked) {
  // The same collection serves both travels, so leaving out the waits for the first must not
  // remove them from it for good.
  Travel->FastTravelTasksCollection = MakeCollection();
  FQD_TravelOptions Options;
  Options.bWaitForPCG = false;
  Travel->TriggerFastTravel(FVector(10, 0, 0), Options);
  ASSERT_TRUE(Net->TickUntil([&] { return Listener->Finished.size() == 1; }, 60));
  EXPECT_EQ(UPlayersTestWaitTask::Starts, 0);
  EXPECT_EQ(UPlayersTestOtherTask::Starts, 1);

  Options.bWaitForPCG = true;
  Travel->TriggerFastTravel(FVector(20, 0, 0), Options);
  ASSERT_TRUE(Net->TickUntil([&] { return Listener->Finished.size() == 2; }, 60));
  // The counters run on from the first travel: the waits go from 0 to 2 and the other task from 1
  // to 2.
  EXPECT_EQ(UPlayersTestWaitTask::Starts, 2);
  EXPECT_EQ(UPlayersTestOtherTask::Starts, 2);
}

TEST_F(PlayersFastTravelTest, AFadedTravelMovesOnceTheScreenIsBlackAndFadesBackIn) {
  FQD_TravelOptions Options;
  Options.bFade = true;
  Travel->CameraFadeDuration = 1.f;
  Travel->TriggerFastTravel(FVector(500, 500, 0), Options);
  // These 30 ticks have to fall within the fade of one second, so the pawn must not have moved
  // yet.
  Net->Tick(30);
  EXPECT_EQ(ServerPawn->GetActorLocation(), FVector(0, 0, 500)) << "still fading out";
  ASSERT_TRUE(Net->TickUntil([&] { return Listener->Finished.size() == 1; }, 120));
  EXPECT_EQ(ServerPawn->GetActorLocation(), FVector(500, 500, 0));
  auto* Camera = ClientController(0)->PlayerCameraManager.Get();
  ASSERT_NE(Camera, nullptr);
  // The finish event comes before the screen has cleared, so the fade back in gets ticks of its
  // own.
  Net->Tick(90);
  EXPECT_FALSE(Camera->bEnableFading) << "faded back in";
}

TEST_F(PlayersFastTravelTest, ARefusedDestinationEndsTheRequestWithoutMovingOrFinishing) {
  // Two destinations that are refused, one not a number and one far too large, are put ahead of a
  // valid one. If either kept its place in the queue, the third would never run.
  Travel->TriggerFastTravel(FVector(std::numeric_limits<double>::quiet_NaN(), 0, 0), {});
  Travel->TriggerFastTravel(FVector(1e12, 0, 0), {});
  Travel->TriggerFastTravel(FVector(30, 0, 0), {});
  // Waits for the queue to empty instead of counting finishes, since a refused request sends no
  // finish event.
  ASSERT_TRUE(Net->TickUntil([&] { return Travel->GetNumQueuedRequests() == 0; }, 60)) << "the queue never jams";
  const TArray<FVector> Expected = {FVector(30, 0, 0)};
  EXPECT_EQ(Listener->Finished, Expected);
  EXPECT_EQ(ServerPawn->GetActorLocation(), FVector(30, 0, 0));
}

TEST_F(PlayersFastTravelTest, TheListenHostTravelsWithoutRemoteCalls) {
  APlayersTestController* Host = AddHost();
  auto* HostPawn = Server()->SpawnActor<APlayersTestTravelPawn>(FVector::ZeroVector, FRotator::ZeroRotator);
  Host->Possess(HostPawn);
  Net->Tick(1);
  // The host needs a listener of its own, because a listener reads the destination from the one
  // component in its Travel.
  auto* HostListener = NewObject<UPlayersTestListener>();
  HostListener->Travel = Host->FastTravel.Get();
  Host->FastTravel->OnFastTravelFinishedDelegate.AddDynamic(HostListener, &UPlayersTestListener::OnTravelFinished);
  Host->FastTravel->TriggerFastTravel(FVector(70, 80, 90), {});
  EXPECT_EQ(HostPawn->GetActorLocation(), FVector(70, 80, 90)) << "moved at once on the authority";
  EXPECT_TRUE(HostListener->Finished.empty()) << "the tasks wait for the next tick";
  Net->Tick(2);
  const TArray<FVector> Expected = {FVector(70, 80, 90)};
  EXPECT_EQ(HostListener->Finished, Expected);
  EXPECT_TRUE(Listener->Finished.empty()) << "the client's travel is its own";
  // TearDown unbinds only the client's listener, so the host's is removed here.
  Host->FastTravel->OnFastTravelFinishedDelegate.RemoveDynamic(HostListener, &UPlayersTestListener::OnTravelFinished);
}

// ---- Standalone: camera targets and spectators ----

class PlayersStandaloneTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    FString Error;
    Player = GameInstance->CreateLocalPlayer(0, Error);
    ASSERT_NE(Player, nullptr) << *Error;
    // Placed away from the origin, so the spectator test can tell a pawn put at the controller
    // from one left at zero.
    Controller = World->SpawnActor<AKestrunePlayerController>(FVector(5, 6, 7), FRotator::ZeroRotator);
  }
  ULocalPlayer* Player = nullptr;
  AKestrunePlayerController* Controller = nullptr;
};

TEST_F(PlayersStandaloneTest, ThePostCameraTickFollowsTheWorldButNotWhilePaused) {
  auto* PostCamera = Player->GetSubsystem<UPlayersTestPostCamera>();
  ASSERT_NE(PostCamera, nullptr);
  ASSERT_NE(Controller->PlayerCameraManager.Get(), nullptr);
  TickFrames(3);
  EXPECT_EQ(PostCamera->Ticks, 3);
  World->SetPaused(true);
  TickFrames(2);
  EXPECT_EQ(PostCamera->Ticks, 3) << "time-only ticks";
  World->SetPaused(false);
  // The first controller has to go so that the plain one takes its place; the count then stays at
  // 3 although the world is running again.
  Controller->Destroy();
  World->SpawnActor<APlayerController>(FVector::ZeroVector, FRotator::ZeroRotator);
  TickFrames(2);
  EXPECT_EQ(PostCamera->Ticks, 3) << "a controller without a camera manager";
}

TEST_F(PlayersStandaloneTest, OnlyACameraSetForThePlayerBecomesTheViewTarget) {
  auto* Pawn = World->SpawnActor<APawn>(FVector::ZeroVector, FRotator::ZeroRotator);
  Controller->Possess(Pawn);
  EXPECT_NE(Controller->GetViewTarget(), Pawn) << "the pawn is never made the view target here";

  // The camera for the other player is spawned first, so simply taking the first camera found
  // would give the wrong one. Index 0 is the player created in SetUp.
  auto* Other = World->SpawnActor<ACameraActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  Other->AutoActivateForPlayer = 1;
  auto* Mine = World->SpawnActor<ACameraActor>(FVector::ZeroVector, FRotator::ZeroRotator);
  Mine->AutoActivateForPlayer = 0;
  // The pawn is passed as the suggested target, yet the camera set for this player is expected to
  // win.
  Controller->AutoManageActiveCameraTarget(Pawn);
  EXPECT_EQ(Controller->GetViewTarget(), Mine);
  Controller->UnPossess();
  Pawn->Destroy();
}

TEST_F(PlayersStandaloneTest, ASpectatorStandsAtAPlayerStartWhenThereIsOne) {
  // No player start has been spawned yet, so this covers the fallback before the start below is
  // added.
  ASpectatorPawn* Unplaced = Controller->SpawnSpectatorPawn();
  ASSERT_NE(Unplaced, nullptr);
  EXPECT_EQ(Unplaced->GetActorLocation(), Controller->GetActorLocation()) << "without a start, where the engine put it";
  Unplaced->Destroy();

  auto* Start = World->SpawnActor<AQD_PlayerStart>(FVector(100, 200, 300), FRotator(0, 90, 0));
  ASpectatorPawn* Placed = Controller->SpawnSpectatorPawn();
  ASSERT_NE(Placed, nullptr);
  EXPECT_EQ(Placed->GetActorLocation(), Start->GetActorLocation());
  EXPECT_NEAR(Placed->GetActorRotation().Yaw, 90.0, 1e-6);
  Placed->Destroy();
}

TEST_F(PlayersStandaloneTest, TheControllerCarriesItsComponentsInOrder) {
  TArray<UActorComponent*> Components;
  Controller->GetComponents(Components);
  TArray<FString> Names;
  for (UActorComponent* Component : Components) Names.push_back(Component->GetName());
  const TArray<FString> Expected = {"DeveloperConsole", "LocationGenSourceComponent", "DialogueComponent",
                                    "PlayerSpawnComponent", "CustomizationScreenComponent", "PlayerIdentityComponent"};
  // Also guards the range below, which would run past the end of a shorter list. Components after
  // the first six are allowed; only the leading ones and their order are fixed.
  ASSERT_GE(Names.size(), Expected.size());
  EXPECT_EQ(TArray<FString>(Names.begin(), Names.begin() + Expected.size()), Expected);
  EXPECT_EQ(Controller->GetDialogueComponent()->GetBoundController(), Controller) << "bound at begin play";

  // Showing the cursor also switches the input mode, to game and UI, and hiding it returns to game
  // only. Both directions are checked because the two settings have to change together.
  Controller->ToggleShowMouseCursor(true);
  EXPECT_TRUE(Controller->bShowMouseCursor);
  EXPECT_EQ(Controller->GetInputMode().Kind, EInputModeKind::GameAndUI);
  Controller->ToggleShowMouseCursor(false);
  EXPECT_EQ(Controller->GetInputMode().Kind, EInputModeKind::GameOnly);
}

}  // namespace
