// The game's ability tasks: a client-controlled character walks the path the server builds and
// turns to the target's yaw; a blocked walk and a path that never arrives fail with their
// reasons; the granular factory clamps its settings; facing a direction blocks movement
// abilities until the task goes; an instrument's note fades out.

#include <gtest/gtest.h>

#include <cmath>

#include "Abilities/AbilitySystemComponent.h"
#include "Audio/AudioComponent.h"
#include "Audio/SoundPlayback.h"
#include "CharacterTestTypes.h"
#include "Core/Math/MathUtility.h"
#include "Framework/CharacterMovementComponent.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/GAS/QD_AbilityTask_DruvelMusicInstrument.h"
#include "KestruneGame/GAS/QD_AbilityTask_FaceDirection.h"
#include "KestruneGame/GAS/QD_AbilityTask_MoveToLocation.h"
#include "KestruneGame/Settings/KestruneTags.h"
#include "KestruneGame/World/QD_SplineActorProxy.h"
#include "Object/Reflection.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/NetTestFixture.h"
#include "World/ActorIterator.h"
#include "World/World.h"

// Walks to Target when activated and records what its task reports.
class UMoveTestAbility : public UGameplayAbility {
  QD_CLASS(UMoveTestAbility, UGameplayAbility)
 public:
  void ActivateAbility(const FGameplayAbilitySpecHandle&, const FGameplayAbilityActorInfo&,
                       const FGameplayAbilityActivationInfo&, const FGameplayEventData*) override {
    // Passes an acceptance radius of 5, a repath interval of 1 and a look-ahead of 50. All lie
    // within the factory's clamping range, so the walk runs with exactly these settings.
    Task = UQD_AbilityTask_MoveToLocation::MoveToLocationTask_Granular(this, "MoveTo", false, Target, 5.f, MaxDuration,
                                                                       1.f, 50.f, true);
    // Both delegates are bound before ReadyForActivation because the task can fail inside that
    // call, and a listener added later would miss the report.
    Task->OnTargetLocationReached.AddDynamic(this, &UMoveTestAbility::OnReached);
    Task->OnFailed.AddDynamic(this, &UMoveTestAbility::OnFailedReason);
    Task->ReadyForActivation();
  }
  // Success and failure go into one list, so a test can check the outcome, its reason and that it
  // was reported once.
  void OnReached() { Outcomes.push_back("Reached"); }
  void OnFailedReason(FName Reason) { Outcomes.push_back(Reason); }

  // Server and client run in one process, so a static value reaches both instances of the ability
  // without being replicated. It must be set before activation, which reads it.
  static inline FTransform Target;
  static inline float MaxDuration = 10.f;
  TArray<FName> Outcomes;
  UQD_AbilityTask_MoveToLocation* Task = nullptr;
};
// The same walk on the owning client alone: no server runs it, so no path is ever built.
class UMoveTestLocalAbility : public UMoveTestAbility {
  QD_CLASS(UMoveTestLocalAbility, UMoveTestAbility)
 public:
  // LocalOnly keeps the activation on the client, so its task waits for a path that no server task
  // will build.
  UMoveTestLocalAbility() { NetExecutionPolicy = EGameplayAbilityNetExecutionPolicy::LocalOnly; }
};
// An ability the tasks run under, doing nothing of its own.
class UTaskHostAbility : public UGameplayAbility {
  QD_CLASS(UTaskHostAbility, UGameplayAbility)
 public:
  // ServerOnly fits the spare character, which has no client. The ability also never ends itself,
  // so tasks started under it live until a test ends them.
  UTaskHostAbility() { NetExecutionPolicy = EGameplayAbilityNetExecutionPolicy::ServerOnly; }
  void ActivateAbility(const FGameplayAbilitySpecHandle&, const FGameplayAbilityActorInfo&,
                       const FGameplayAbilityActivationInfo&, const FGameplayEventData*) override {}
  // Records the magnitude of the event given to the task. Tests use a different number for each
  // task, so the list shows which one reported.
  void OnRotationDone(FGameplayEventData Data) { Done.push_back(Data.EventMagnitude); }
  TArray<float> Done;
};
// Overrides the note hook to count calls, so a note can be observed without any real sound output.
class UTaskTestInstrument : public UQD_AbilityTask_DruvelMusicInstrument {
  QD_CLASS(UTaskTestInstrument, UQD_AbilityTask_DruvelMusicInstrument)
 public:
  void OnNotePlayed() override { ++Notes; }
  int32 Notes = 0;
};

QD_IMPLEMENT_CLASS(UMoveTestAbility, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UMoveTestLocalAbility, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTaskHostAbility, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTaskTestInstrument, KestruneGameTests) {}

namespace {

// Measures the shorter way round: a yaw of -179 against a target of 180 is off by 1 degree, not
// 359. A plain subtraction would fail near the wrap.
double YawError(const AActor* Actor, double TargetYaw) {
  return std::abs(FMath::FindDeltaAngleDegrees(Actor->GetActorRotation().Yaw, TargetYaw));
}

class AbilityTasksNetTest : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    Options.SpawnLevelActors = [](UWorld& W) { W.SpawnActor<ATestFloor>(FVector::ZeroVector, FRotator::ZeroRotator); };
    return Options;
  }
  // Leaves each test with a possessed character on the server, its replica on the client, actor
  // info set on both and the character standing on the floor.
  void SetUp() override {
    FNetTest::SetUp();
    // MaxDuration is static and the timeout test lowers it to 1, so it is put back here before
    // each test. Without that, results would depend on the order of the tests.
    UMoveTestAbility::MaxDuration = 10.f;
    Character = Net->GetServerWorld()->SpawnActor<ATestCharacter>(FVector(0, 0, 90.2), FRotator::ZeroRotator);
    Net->GetServerPlayerController(0)->Possess(Character);
    ASC = Character->GetKestruneAbilitySystemComponent();
    ASC->InitAbilityActorInfo(Character, Character);
    // Waits for the controller as well as the replica, because the client must own the character
    // before it can activate abilities on it.
    ASSERT_TRUE(Net->TickUntil([&] { return (Replica = Net->FindReplica(0, Character)) != nullptr && Replica->GetController(); }));
    Replica->GetKestruneAbilitySystemComponent()->InitAbilityActorInfo(Replica, Replica);
    Net->Tick(10);  // landed on the floor
  }
  // Gives the ability, activates it on the owning client and returns (server, client) instances.
  std::pair<UMoveTestAbility*, UMoveTestAbility*> WalkFromClient(UClass* Ability, const FTransform& Target) {
    // Set before the ability is activated, since both machines read this static when their own
    // instance starts.
    UMoveTestAbility::Target = Target;
    const FGameplayAbilitySpecHandle Handle = ASC->GiveAbility(FGameplayAbilitySpec(Ability));
    UAbilitySystemComponent* ClientASC = Replica->GetKestruneAbilitySystemComponent();
    // These are EXPECT and not ASSERT because ASSERT returns without a value and cannot be used in
    // a function that returns one. After a failed wait the code goes on, so callers check the
    // client's instance for null.
    EXPECT_TRUE(Net->TickUntil([&] { return ClientASC->FindAbilitySpecFromHandle(Handle) != nullptr; }, 60));
    EXPECT_TRUE(ClientASC->TryActivateAbility(Handle));
    return {Cast<UMoveTestAbility>(ASC->FindAbilitySpecFromHandle(Handle)->GetPrimaryInstance()),
            Cast<UMoveTestAbility>(ClientASC->FindAbilitySpecFromHandle(Handle)->GetPrimaryInstance())};
  }
  // A character of the server's own (no client moves it), with a host ability active on it.
  UTaskHostAbility* HostOnSpare() {
    Spare = Net->GetServerWorld()->SpawnActor<ATestCharacter>(FVector(500, 500, 90.2), FRotator::ZeroRotator);
    SpareASC = Spare->GetKestruneAbilitySystemComponent();
    SpareASC->InitAbilityActorInfo(Spare, Spare);
    const FGameplayAbilitySpecHandle Handle = SpareASC->GiveAbility(FGameplayAbilitySpec(UTaskHostAbility::StaticClass()));
    auto* Ability = Cast<UTaskHostAbility>(SpareASC->FindAbilitySpecFromHandle(Handle)->GetPrimaryInstance());
    EXPECT_TRUE(SpareASC->TryActivateAbility(Handle));
    return Ability;
  }
  // Counts the proxies in one world only, so server and client have to be asked separately.
  int32 CountProxies(UWorld* World) const {
    int32 Count = 0;
    for (TActorIterator<AQD_SplineActorProxy> It(World); It; ++It) ++Count;
    return Count;
  }

  // Character and ASC are the server's objects and Replica is the client's copy of that character.
  // Spare and SpareASC stay null until HostOnSpare is called.
  ATestCharacter* Character = nullptr;
  ATestCharacter* Replica = nullptr;
  UKestruneAbilitySystemComponent* ASC = nullptr;
  ATestCharacter* Spare = nullptr;
  UKestruneAbilitySystemComponent* SpareASC = nullptr;
};

// Follows a whole walk: the client activates, the server builds the path and hands it over through
// a proxy, the client moves and turns, and the server follows. Ending the ability then cleans up
// on both machines.
TEST_F(AbilityTasksNetTest, AClientControlledCharacterWalksTheReplicatedPathAndTurnsToTheTargetYaw) {
  const FTransform Target(FRotator(0, 90, 0), FVector(300, 120, 90.2));
  const auto Walk = WalkFromClient(UMoveTestAbility::StaticClass(), Target);
  UMoveTestAbility* ServerAbility = Walk.first;
  UMoveTestAbility* ClientAbility = Walk.second;
  ASSERT_NE(ClientAbility, nullptr);
  ASSERT_TRUE(Net->TickUntil([&] { return !ClientAbility->Outcomes.empty(); }, 60 * 10));
  EXPECT_EQ(ClientAbility->Outcomes, TArray<FName>{"Reached"});

  // The path came from the server through the proxy the server spawned for the controller.
  AQD_SplineActorProxy* ServerProxy = ServerAbility->Task->SplineActor.Get();
  ASSERT_NE(ServerProxy, nullptr);
  EXPECT_EQ(ServerProxy->GetOwner(), Net->GetServerPlayerController(0));
  // The client's task uses the replica of the server's proxy, not one that it spawned itself. That
  // is what shows the path was received and not built locally.
  EXPECT_EQ(ClientAbility->Task->SplineActor.Get(), Net->FindReplica(0, ServerProxy));
  EXPECT_EQ(ClientAbility->Task->SplineActor->GetPathPoints().size(), 2u);

  EXPECT_LE(YawError(Replica, 90.0), 1.0) << "success comes only once the yaw is within a degree";
  // The distance is measured in the plane, so the height of the character does not count. The
  // limit of 60 is looser than the acceptance radius of 5 and leaves room for movement after
  // arrival.
  EXPECT_LE(FVector::Dist2D(Replica->GetActorLocation(), Target.GetTranslation()), 60.0);
  Net->Tick(20);
  EXPECT_LE(FVector::Dist2D(Character->GetActorLocation(), Target.GetTranslation()), 60.0) << "the server followed";
  EXPECT_EQ(ClientAbility->Outcomes.size(), 1u) << "reported once";
  // The server's task reports by itself and may do so later than the client's, so it gets its own
  // wait.
  EXPECT_TRUE(Net->TickUntil([&] { return !ServerAbility->Outcomes.empty(); }, 60 * 5));
  EXPECT_EQ(ServerAbility->Outcomes, TArray<FName>{"Reached"}) << "the server turns its copy too";

  // Ending the ability ends the task and takes the proxy with it, on every machine.
  ServerAbility->K2_EndAbility();
  // The client's count is awaited because the removal has to replicate. The server's is checked
  // directly afterwards, as its proxy must be gone first.
  ASSERT_TRUE(Net->TickUntil([&] { return CountProxies(Net->GetClientWorld(0)) == 0; }, 60));
  EXPECT_EQ(CountProxies(Net->GetServerWorld()), 0);
}

// The target lies straight behind a wall that the path does not avoid. The character keeps being
// blocked, and the task must give up with a reason instead of pushing on until the time limit.
TEST_F(AbilityTasksNetTest, ABlockedCharacterFailsWithRepathFailed) {
  auto* Wall = Net->GetServerWorld()->SpawnActor<ATestBlock>(FVector(150, 0, 100), FRotator::ZeroRotator);
  // Extents are half sizes, so around X 150 the wall covers 130 to 170, and Y from -300 to 300.
  // The straight line from X 0 to 400 has to cross it.
  Wall->Box->SetBoxExtent(FVector(20, 300, 200));
  // The client moves itself, so the wall must stand in its world too.
  auto* ClientWall = Net->GetClientWorld(0)->SpawnActor<ATestBlock>(FVector(150, 0, 100), FRotator::ZeroRotator);
  ClientWall->Box->SetBoxExtent(FVector(20, 300, 200));
  UMoveTestAbility* ClientAbility = WalkFromClient(UMoveTestAbility::StaticClass(),
                                                      FTransform(FRotator(0, 0, 0), FVector(400, 0, 90.2))).second;
  ASSERT_NE(ClientAbility, nullptr);
  ASSERT_TRUE(Net->TickUntil([&] { return !ClientAbility->Outcomes.empty(); }, 60 * 10));
  EXPECT_EQ(ClientAbility->Outcomes, TArray<FName>{"RepathFailed"});
  EXPECT_LT(Replica->GetActorLocation().X, 150.0) << "it stayed behind the wall";
  EXPECT_EQ(Replica->GetCharacterMovement()->Velocity, FVector::ZeroVector) << "stopped on failure";
}

// No path arrives for the client-only ability, so the time limit is the one thing that can end the
// task. It shows that the limit also runs while waiting and not just while walking.
TEST_F(AbilityTasksNetTest, APathThatNeverArrivesFailsWithTimeout) {
  UMoveTestAbility::MaxDuration = 1.f;
  UMoveTestAbility* ClientAbility = WalkFromClient(UMoveTestLocalAbility::StaticClass(),
                                                      FTransform(FRotator(0, 0, 0), FVector(300, 0, 90.2))).second;
  ASSERT_NE(ClientAbility, nullptr);
  // Brackets the 1 second limit from both sides: nothing may be reported after 50 ticks, and the
  // failure must come within 30 more.
  Net->Tick(50);
  EXPECT_TRUE(ClientAbility->Outcomes.empty()) << "still waiting for a path";
  ASSERT_TRUE(Net->TickUntil([&] { return !ClientAbility->Outcomes.empty(); }, 30));
  EXPECT_EQ(ClientAbility->Outcomes, TArray<FName>{"Timeout"});
  EXPECT_EQ(CountProxies(Net->GetServerWorld()), 0) << "nothing asked the server";
}

// Looks at the settings the factories store and never starts the tasks, so neither the ability nor
// a path is needed at run time.
TEST_F(AbilityTasksNetTest, FactoriesClampTheirSettingsAndRefuseWithoutACharacter) {
  const FGameplayAbilitySpecHandle Handle = ASC->GiveAbility(FGameplayAbilitySpec(UTaskHostAbility::StaticClass()));
  UGameplayAbility* Ability = ASC->FindAbilitySpecFromHandle(Handle)->GetPrimaryInstance();
  struct FCase {
    float Acceptance, Duration, Repath, LookAhead;
    float WantAcceptance, WantDuration, WantRepath, WantLookAhead;
  };
  // The first row shows 1 raised to 5, 0 to 0.25, 10 lowered to 5 and 10 raised to 50. The second
  // keeps 20 and 3, raises 0.1 to 0.25 and lowers 2000 to 1000. NaN in the third becomes the lower
  // bound, which a plain comparison would not ensure, as comparisons with NaN are false.
  for (const FCase& Case : {FCase{1, 0, 10, 10, 5, 0.25f, 5, 50}, FCase{20, 3, 0.1f, 2000, 20, 3, 0.25f, 1000},
                            FCase{NAN, NAN, NAN, NAN, 5, 0.25f, 0.25f, 50}}) {
    auto* Task = UQD_AbilityTask_MoveToLocation::MoveToLocationTask_Granular(
        Ability, FName(), false, FTransform::Identity, Case.Acceptance, Case.Duration, Case.Repath, Case.LookAhead, false);
    ASSERT_NE(Task, nullptr);
    EXPECT_EQ(Task->AcceptanceRadius, Case.WantAcceptance);
    EXPECT_EQ(Task->MaxDuration, Case.WantDuration);
    EXPECT_EQ(Task->RepathInterval, Case.WantRepath);
    EXPECT_EQ(Task->LookAheadDistance, Case.WantLookAhead);
    EXPECT_EQ(Task->RotationSpeed, 800.f);
    EXPECT_FALSE(Task->bUseCurvedSpline);
  }
  auto* Simple = UQD_AbilityTask_MoveToLocation::MoveToLocationTask(Ability, "Simple", FTransform::Identity, true, 90.f);
  ASSERT_NE(Simple, nullptr);
  EXPECT_EQ(Simple->RotationSpeed, 90.f);
  // The default of 3 is below the granular factory's minimum of 5, so the simple factory does not
  // apply that clamp.
  EXPECT_EQ(Simple->AcceptanceRadius, 3.f) << "the simple factory keeps the defaults";
  EXPECT_EQ(UQD_AbilityTask_MoveToLocation::MoveToLocationTask(nullptr, "None", FTransform::Identity, false, 1.f), nullptr);
  EXPECT_EQ(UQD_AbilityTask_MoveToLocation::MoveToLocationTask_Granular(nullptr, "None", false, FTransform::Identity, 1, 1,
                                                                        1, 1, false),
            nullptr);
}

// A target containing NaN is refused as the task starts, before any proxy is spawned, and is
// reported once only.
TEST_F(AbilityTasksNetTest, AnInvalidTargetFailsAtActivation) {
  const FGameplayAbilitySpecHandle Handle = ASC->GiveAbility(FGameplayAbilitySpec(UTaskHostAbility::StaticClass()));
  UGameplayAbility* Ability = ASC->FindAbilitySpecFromHandle(Handle)->GetPrimaryInstance();
  ASSERT_TRUE(ASC->TryActivateAbility(Handle));
  FTransform Bad;
  Bad.SetTranslation(FVector(NAN, 0, 0));
  auto* Task = UQD_AbilityTask_MoveToLocation::MoveToLocationTask(Ability, "Bad", Bad, false, 800.f);
  // This object merely receives the delegate and is never activated, so its list holds nothing but
  // this task's reports.
  auto* Listener = NewObject<UMoveTestAbility>();
  Task->OnFailed.AddDynamic(Listener, &UMoveTestAbility::OnFailedReason);
  Task->ReadyForActivation();
  // No tick has run since ReadyForActivation, so the failure was reported inside that call.
  EXPECT_EQ(Listener->Outcomes, TArray<FName>{"TargetWorldTransform is invalid"});
  EXPECT_EQ(CountProxies(Net->GetServerWorld()), 0);
  Net->Tick(2);
  EXPECT_EQ(Listener->Outcomes.size(), 1u);
}

// The block has to be given back however the task ends. The first task is ended after a finished
// turn and the second in the middle of one.
TEST_F(AbilityTasksNetTest, FacingADirectionBlocksMovementAbilitiesUntilTheTaskGoes) {
  const FGameplayTag Movement = UGameplayTagsManager::Get().AddNativeGameplayTag("Ability.Movement");
  // The tag settings are one shared object, so the movement tag is replaced for this test and the
  // previous one is restored at the end for the tests that follow.
  auto* Tags = const_cast<UKestruneTags*>(UKestruneTags::Get());
  const FGameplayTag Previous = Tags->TagAbilities.Movement;
  Tags->TagAbilities.Movement = Movement;
  UTaskHostAbility* Ability = HostOnSpare();
  // These locals hide the fixture's members of the same names: below, ASC and Character mean the
  // spare character, which no client moves.
  UKestruneAbilitySystemComponent* ASC = SpareASC;
  ATestCharacter* Character = Spare;
  FGameplayEventData Event;

  // Within 10 degrees on every axis: done on the first tick, snapped exactly after the report.
  Event.EventMagnitude = 1.f;
  auto* Near = UQD_AbilityTask_FaceDirection::FaceDirectionTask(Ability, "Near", Event, 8.f);
  ASSERT_NE(Near, nullptr);
  Near->OnRotationDone.AddDynamic(Ability, &UTaskHostAbility::OnRotationDone);
  // The block is in place as soon as the factory returns, before ReadyForActivation. A task that
  // is created but never started must therefore still be ended.
  EXPECT_TRUE(ASC->AreAbilityTagsBlocked(FGameplayTagContainer(Movement)));
  Near->ReadyForActivation();
  Net->Tick(1);
  EXPECT_EQ(Ability->Done, TArray<float>{1.f});
  // The yaw is exactly 8, not merely within the 10 degrees that count as done, so the snap did
  // happen.
  EXPECT_EQ(Character->GetActorRotation().Yaw, 8.0);
  Near->EndTask();
  EXPECT_FALSE(ASC->AreAbilityTagsBlocked(FGameplayTagContainer(Movement)));

  // A far turn interpolates over several ticks; ending it early still gives the block back.
  Event.EventMagnitude = 2.f;
  auto* Far = UQD_AbilityTask_FaceDirection::FaceDirectionTask(Ability, "Far", Event, 170.f);
  Far->OnRotationDone.AddDynamic(Ability, &UTaskHostAbility::OnRotationDone);
  Far->ReadyForActivation();
  Net->Tick(2);
  // The turn goes from 8 to 170, far outside the 10 degree limit. A report would have added a
  // second entry holding 2.
  EXPECT_EQ(Ability->Done.size(), 1u) << "still turning";
  EXPECT_GT(Character->GetActorRotation().Yaw, 8.0);
  Far->EndTask();
  EXPECT_FALSE(ASC->AreAbilityTagsBlocked(FGameplayTagContainer(Movement)));
  // Enough ticks for a task that was still running to turn further or report, so an unchanged list
  // shows that it really stopped.
  Net->Tick(60);
  EXPECT_EQ(Ability->Done.size(), 1u) << "an ended task reports nothing";
  Tags->TagAbilities.Movement = Previous;
}

// Follows the volume from a played note down to silence on the machine that starts the fade, then
// imitates the replicated side by setting Volume and calling OnRep_Volume by hand.
TEST_F(AbilityTasksNetTest, AnInstrumentNoteFadesOutToSilence) {
  UTaskHostAbility* Ability = HostOnSpare();
  ATestCharacter* Character = Spare;
  auto* Task = UAbilityTask::NewAbilityTask<UTaskTestInstrument>(Ability, "Instrument");
  Task->ReadyForActivation();
  auto* Sound = NewObject<USoundBase>(Character);
  Task->SetInstrument(Sound);
  // SetInstrument is what provides the audio component, so it must come before PlayNote. The
  // component hangs on the character's root and moves with it.
  ASSERT_NE(Task->AudioComponent.Get(), nullptr);
  EXPECT_EQ(Task->AudioComponent->GetAttachParent(), Character->GetRootComponent());
  Task->PlayNote(440.f);
  EXPECT_EQ(Task->Notes, 1);
  double Value = 0.0;
  ASSERT_TRUE(Task->AudioComponent->GetLastParameterValue("Frequency", Value));
  EXPECT_EQ(Value, 440.0);

  Task->BeginFadeOut();
  Net->Tick(1, 1.f / 60.f);
  // The fade takes off 0.5 a second, so one frame of 1/60 second leaves 1 - 0.5/60, about 0.9917.
  EXPECT_NEAR(Task->Volume, 1.f - 0.5f / 60.f, 1e-6) << "about 0.83 % a frame";
  // At that rate silence is reached after 2 seconds. These ticks cover 50 seconds in coarse steps,
  // so the volume must stop at exactly 0 and not go below it.
  Net->Tick(100, 0.5f);
  EXPECT_EQ(Task->Volume, 0.f);
  EXPECT_FALSE(Task->IsFadingOut());
  // The final 0 has to be passed on to the sound as well. Otherwise the task would be done while
  // the note was still faintly heard.
  ASSERT_TRUE(Task->AudioComponent->GetLastParameterValue("Volume", Value));
  EXPECT_EQ(Value, 0.0);

  // A replicated volume part way down is a fade in progress on the receiving machine.
  Task->Volume = 0.4f;
  Task->OnRep_Volume();
  // A value between 0 and 1, here 0.4, is taken as a running fade, and a full 1 as none. The
  // receiver works this out from the volume alone, with no separate flag.
  EXPECT_TRUE(Task->IsFadingOut());
  Task->Volume = 1.f;
  Task->OnRep_Volume();
  EXPECT_FALSE(Task->IsFadingOut());
  // The pointer is taken before EndTask, so the last check does not depend on what the task still
  // holds once it has ended.
  UAudioComponent* Audio = Task->AudioComponent.Get();
  Task->EndTask();
  EXPECT_FALSE(Audio->IsPlaying());
}

}  // namespace
