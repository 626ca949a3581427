/*
 * Runs a queue of timed map tests read from a settings asset. OnInit loads the asset and
 * InitializeTests turns its entries into a queue, a lookup by state and the framework's
 * map-to-state table. StartNextTest takes the next entry, creates its test object and travels if
 * another map is needed; the resulting state change begins the test once no loading screen shows.
 * A test ends by its own report or by its time limit, and both paths meet in OnTestFinished, which
 * starts the next one or ends the run. Failures go through EndTestWith, where the first exit code
 * stands.
 */
#include "KestruneGame/Gauntlet/KestruneGauntletControllerBase.h"

#include "Core/Console.h"
#include "Framework/AssetManager.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Game/QD_MutatorSubsystem.h"
#include "KestruneGame/Game/QD_MutatorSyncActor.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "UI/LoadingScreenManager.h"
#include "World/GameInstance.h"
#include "World/World.h"

// StateName is not registered here because InitializeTests derives it from the world's name.
QD_IMPLEMENT_STRUCT(FGauntletControllerData, KestruneGame) {
  QD_PROPERTY(R, World, CPF_Edit);
  QD_PROPERTY(R, StateTest, CPF_Edit);
  QD_PROPERTY(R, MaxTimeInStateSeconds, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UKestruneGauntletControllerSettings, KestruneGame) {
  QD_PROPERTY(R, OwningGauntlet, CPF_Edit);
  QD_PROPERTY(R, GauntletControllerData, CPF_Edit);
  QD_PROPERTY(R, Id, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UKestruneGauntletStateTest, KestruneGame) {}
QD_IMPLEMENT_CLASS(UKestruneGauntletControllerBase, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_PROPERTY(R, Test, CPF_Transient);
  QD_PROPERTY(R, GauntletSettings, CPF_Transient);
}
// These subclasses register no properties of their own; they differ from the base only in the
// values their constructors set.
QD_IMPLEMENT_CLASS(UKestruneGauntletController_Benchmark, KestruneGame) {}
QD_IMPLEMENT_CLASS(UKestruneGauntletController_SpawnCharacter, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GauntletController_CollectPSO, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GauntletController_GameFlowClient, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GauntletController_GameFlowHost, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GauntletController_BenchmarkNightlyClient, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GauntletController_BenchmarkNightlyHost, KestruneGame) {}

namespace {
const FPrimaryAssetType GauntletType("KestruneGauntlet");
}

// Builds the same id as the controller's GetPrimaryAssetId, from the owning class's name, which is
// how OnInit finds this asset. An owner that is missing or not a controller class gives an empty
// id.
FPrimaryAssetId UKestruneGauntletControllerSettings::GetPrimaryAssetId() const {
  UClass* Owner = OwningGauntlet.Get();
  if (!Owner || !Owner->IsChildOf(UKestruneGauntletControllerBase::StaticClass())) return FPrimaryAssetId();
  return FPrimaryAssetId(GauntletType, FName(Owner->GetName()));
}

void UKestruneGauntletStateTest::TestFinished(bool IsSuccess, const FString& Reason) {
  bTestRunning = false;
  // OnTestFinished marks this object as garbage and may already start the next test, so nothing
  // here touches members after the call.
  if (UKestruneGauntletControllerBase* Owner = Controller.Get()) Owner->OnTestFinished(IsSuccess ? 0 : -1, Reason);
}

FPrimaryAssetId UKestruneGauntletControllerBase::GetPrimaryAssetId() const {
  return FPrimaryAssetId(GauntletType, FName(GetClass()->GetName()));
}

void UKestruneGauntletControllerBase::OnInit() {
  const FSoftObjectPath Path =
      UAssetManager::IsInitialized() ? UAssetManager::Get().GetPrimaryAssetPath(GetPrimaryAssetId()) : FSoftObjectPath();
  if (Path.IsNull()) {
    EndTestWith(-1, "Couldn't find AssetId");
  } else {
    GauntletSettings = Cast<UKestruneGauntletControllerSettings>(UAssetManager::GetStreamableManager().LoadSynchronous(Path));
    if (GauntletSettings) {
      InitializeTests();
    } else {
      EndTestWith(-1, "Loaded GauntletSettings was invalid");
    }
  }
}

void UKestruneGauntletControllerBase::InitializeTests() {
  if (!GauntletSettings) {
    EndTestWith(-1, "InitializeTests was called with invalid GauntletSettings!");
    return;
  }
  TMap<FString, FName> MapStates;
  // Each entry is copied, so filling in StateName leaves the settings asset unchanged.
  for (FGauntletControllerData Data : GauntletSettings->GauntletControllerData) {
    const FString WorldName = Data.World.ToSoftObjectPath().GetAssetName();
    Data.StateName = FName(WorldName);
    // The world's asset name is the key: two entries with the same world are both queued, but both
    // find the later entry's data.
    TestDataByState[Data.StateName] = Data;
    TestQueue.push_back(Data.StateName);
    MapStates[WorldName] = Data.StateName;
  }
  // Taken from the end, so the states run in authored order.
  std::reverse(TestQueue.begin(), TestQueue.end());
  bTestsInitialized = true;
  FGauntletFramework::Get().SetMapStateTable(MapStates);
}

void UKestruneGauntletControllerBase::OnPreMapChange() {
  // Done before the load, so the mutator subsystem already holds the set when it spawns the new
  // world's sync actor.
  ApplyTestMutators();
  if (!bTestsInitialized) InitializeTests();
}

// Returns false when the queue is empty, the entry is invalid or the test object cannot be made.
// An invalid entry has then already ended the run with -1, so callers need not report it.
bool UKestruneGauntletControllerBase::StartNextTest(FName CurrentState) {
  if (TestQueue.empty()) return false;
  CurrentTestState = TestQueue.back();
  TestQueue.pop_back();
  const FGauntletControllerData Data = TestDataByState[CurrentTestState];
  const char* Problem = nullptr;
  if (Data.World.IsNull()) {
    Problem = "Invalid world!";
  } else if (!Data.StateTest.Get() || !Data.StateTest.Get()->IsChildOf(UKestruneGauntletStateTest::StaticClass())) {
    Problem = "Invalid StateTest!";
  } else if (Data.StateName.IsNone()) {
    Problem = "Invalid StateName!";
  } else if (!(Data.MaxTimeInStateSeconds > 0.f)) {
    Problem = "MaxTimeInStateSeconds not larger than zero!";
  }
  if (Problem) {
    UE_LOG(LogKestrune, Error, "%s", Problem);
    EndTestWith(-1, "Invalid NextTestData");
    return false;
  }
  Test = Cast<UKestruneGauntletStateTest>(NewObject<UObject>(this, Data.StateTest.Get()));
  if (!Test) return false;
  Test->Controller = this;
  Test->StateName = Data.StateName;
  Test->Settings = GauntletSettings;
  Test->MaxTimeInStateSeconds = Data.MaxTimeInStateSeconds;
  // When the wanted map is already the current state no travel is needed; otherwise the load of
  // that map brings the state change that begins the test.
  if (CurrentState != CurrentTestState) FGauntletFramework::Get().OpenLevel(Data.World);
  return true;
}

void UKestruneGauntletControllerBase::OnPostMapChange(UWorld* World) {
  bool bListed = false;
  for (const auto& [Name, Data] : TestDataByState) {
    bListed = bListed || (World && Data.World.ToSoftObjectPath().GetAssetName() == World->GetMapName());
  }
  // A map outside the list, such as a start-up map, causes no state change, so the first test has
  // to be started from here. A null world counts as unlisted.
  if (!bListed && bStartNextTestOnUnlistedMap) StartNextTest(GetCurrentState());
  // This comes before the framework's state change, so a test that travelled to its map gets this
  // event ahead of ReceiveBeginTest.
  if (Test) Test->ReceiveOnPostMapChange(World);
}

ULoadingScreenManager* UKestruneGauntletControllerBase::GetLoadingScreenManager() const {
  return UGameInstance::GetSubsystem<ULoadingScreenManager>(GetGameInstance());
}

void UKestruneGauntletControllerBase::BeginState() {
  if (!Test) return;
  // Set before the event: a test may finish inside ReceiveBeginTest, and setting the flag
  // afterwards would act on a finished or replaced test.
  Test->bTestRunning = true;
  Test->ReceiveBeginTest();
}

void UKestruneGauntletControllerBase::OnStateChange(FName OldState, FName NewState) {
  // The flag lets the start messages appear once per run, however many states follow; EndTestWith
  // clears it.
  if (!bProfilerRunning) {
    if (ProfilingMode != 1) {
      bProfilerRunning = true;
      UE_LOG(LogKestrune, Display, "%s: Starting the profiler", *GetName());
      UE_LOG(LogKestrune, Display, "%s: Profiler started", *GetName());
    } else {
      UE_LOG(LogKestrune, Display, "Skipping profiling");
    }
  }
  if (!Test) StartNextTest(NewState);
  if (!Test) return;
  ULoadingScreenManager* Loading = GetLoadingScreenManager();
  if (!Loading) return;
  if (!Loading->IsShowingLoadingScreen()) {
    BeginState();
  } else {
    // A test does not begin behind a loading screen; the callback begins it when the screen goes
    // away.
    Loading->OnLoadingScreenVisibilityChangedDelegate().AddUObject(
        this, &UKestruneGauntletControllerBase::OnLoadingScreenVisibilityChanged);
  }
}

void UKestruneGauntletControllerBase::OnLoadingScreenVisibilityChanged(bool bNewVisibility) {
  if (bNewVisibility) return;
  if (ULoadingScreenManager* Loading = GetLoadingScreenManager()) {
    BeginState();
    // The binding serves one wait only. Left in place, the next loading screen to close would
    // begin a test again.
    Loading->OnLoadingScreenVisibilityChangedDelegate().RemoveAll(this);
  }
}

void UKestruneGauntletControllerBase::OnTick(float DeltaTime) {
  // Loading time does not count towards the test's limit, though the framework's state time keeps
  // running. With 8 seconds of loading after the state change and 5 seconds of play, TimeInState
  // is 5 and the time passed to ReceiveTick is 13.
  if (const ULoadingScreenManager* Loading = GetLoadingScreenManager(); Loading && Loading->IsShowingLoadingScreen()) {
    return;
  }
  if (!Test) return;
  Test->TimeInState += DeltaTime;
  // The limit must be exceeded, not just reached: with a limit of 1 and ticks of 0.5, the totals
  // 0.5 and 1.0 go on and 1.5 ends the test.
  if (Test->TimeInState > Test->MaxTimeInStateSeconds) {
    // Reaching the time limit counts as success.
    Test->bTestRunning = false;
    OnTestFinished(0, "Max time reached");
    // Test may now be null or the next test, so this frame must not go on to tick it.
    return;
  }
  if (Test->bTestRunning) Test->ReceiveTick(DeltaTime, static_cast<float>(GetTimeInCurrentState()));
}

void UKestruneGauntletControllerBase::OnTestFinished(int32 Code, const FString& Reason) {
  // The finished test is let go first, because StartNextTest puts the next object into the same
  // pointer.
  if (Test) {
    Test->MarkAsGarbage();
    Test = nullptr;
  }
  const FString Message = FString(Code == 0 ? "TestFinished" : "TestFailed") + ": " + Reason;
  // A failure ends the whole run and leaves the rest of the queue unplayed. After a success the
  // run ends with 0 once no test can start; if a bad entry was the cause, its -1 is already
  // recorded and this 0 is ignored.
  if (Code != 0) {
    EndTestWith(Code, Message);
  } else if (!StartNextTest(GetCurrentState())) {
    EndTestWith(0, Message);
  }
}

void UKestruneGauntletControllerBase::EndTestWith(int32 Code, const FString& Reason) {
  // The framework keeps the first end of a run: a success reported after a failure is not logged
  // as the run's end either.
  if (FGauntletFramework::Get().GetExitCode()) return;
  UE_LOG(LogKestrune, Display, "EndTest: %s ExitCode: %i Reason: %s", *GetName(), Code, *Reason);
  if (bProfilerRunning) {
    UE_LOG(LogKestrune, Display, "%s: Stopping the profiler. Reason: %s", *GetName(), *Reason);
    bProfilerRunning = false;
  }
  EndTest(Code);
}

void UKestruneGauntletControllerBase::ApplyTestMutators() {
  UQD_MutatorSubsystem* Mutators = UGameInstance::GetSubsystem<UQD_MutatorSubsystem>(GetGameInstance());
  if (!Mutators) return;
  // Starts from the current set, so SpawnCharactersModifier keeps its value while the other three
  // are forced again before each map load.
  FQD_Mutators Next = Mutators->GetMutators();
  Next.Seed = 0;
  Next.SkipTutorial = true;
  Next.UsePOICameras = true;
  Mutators->SetMutators(Next);
  if (IConsoleVariable* Threshold = IConsoleManager::Get().FindConsoleVariable("t.TargetFrameTimeThreshold")) {
    Threshold->Set("33.3");
  }
}
