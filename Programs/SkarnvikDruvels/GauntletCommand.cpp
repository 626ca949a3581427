// "host --gauntlet <controller>": an automated test run. The game starts on its empty entry map,
// the test framework creates the named controller, which loads its settings asset ("Gauntlet"
// in the content) and opens each test state's world in turn; the run's exit code ends the
// process. Worlds open between frames, never inside a controller's own call.

#include <cstdio>

#include "GameProcess.h"
#include "HostCommand.h"
#include "KestruneGame/Gauntlet/KestruneGauntletControllerBase.h"
#include "Object/Class.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogGauntletRun, Log, All)

namespace {
const FString GauntletEntryMap = "/Game/Maps/Entry";

// The controller classes a run may name, by their class names.
TArray<FString> ControllerNames() {
  TArray<UClass*> Classes;
  GetDerivedClasses(UKestruneGauntletControllerBase::StaticClass(), Classes);
  TArray<FString> Names;
  for (const UClass* Class : Classes) {
    if (!Class->HasAnyClassFlags(CLASS_Abstract) && Class->GetPathName().starts_with("/Script/KestruneGame.")) {
      Names.push_back(Class->GetName());
    }
  }
  std::sort(Names.begin(), Names.end());
  return Names;
}

FString JoinNames(const TArray<FString>& Names) {
  FString Out;
  for (const FString& Name : Names) Out += (Out.IsEmpty() ? "" : ", ") + Name;
  return Out;
}
}  // namespace

int32 RunGauntlet(const FHostOptions& Options) {
  FGameProcess Process;
  if (!Process.Start(Options.bDeveloperConsole)) return 1;
  UEngine* Engine = Process.GetEngine();
  UGameInstance* GameInstance = Process.GetGameInstance();
  const TArray<FString> Known = ControllerNames();
  if (std::find(Known.begin(), Known.end(), Options.GauntletController) == Known.end()) {
    std::fprintf(stderr, "Error: --gauntlet: there is no test controller '%s'; the controllers are: %s\n",
                 *EscapeForLog(Options.GauntletController), *JoinNames(Known));
    return ExitUsage;
  }
  UClass* ControllerClass = FindClassByPath("/Script/KestruneGame." + Options.GauntletController);
  FWorldContext* Context = GameInstance ? GameInstance->GetWorldContext() : nullptr;
  FString Error;
  if (!ControllerClass || !Context || !GEngine || !GEngine->Browse(*Context, GauntletEntryMap, Error)) {
    UE_LOG(LogGauntletRun, Error, "Could not start the test run: %s", *Error);
    return 1;
  }

  FGauntletFramework& Framework = FGauntletFramework::Get();
  TOptional<TSoftObjectPtr<UWorld>> PendingLevel;
  Framework.OpenLevelHandler = [&PendingLevel](const TSoftObjectPtr<UWorld>& Level) { PendingLevel = Level; };
  struct FFrameworkScope {
    ~FFrameworkScope() {
      FGauntletFramework& Framework = FGauntletFramework::Get();
      Framework.Stop();
      Framework.OpenLevelHandler = nullptr;
      Framework.OnEndTest = nullptr;
    }
  } FrameworkScope;
  if (!Framework.Start(GameInstance, ControllerClass)) {
    UE_LOG(LogGauntletRun, Error, "Could not start the test controller %s.", *Options.GauntletController);
    return 1;
  }
  // The run begins on a map that is no test world.
  if (!Framework.GetExitCode()) Framework.NotifyPostMapChange(Context->World());

  InstallStopSignals();
  const bool bUntilStopped = Options.Frames == 0;
  FFramePacer Pacer(Options.TickRate);
  const float DeltaSeconds = static_cast<float>(1.0 / Options.TickRate);
  int32 FramesRun = 0;
  while (!Framework.GetExitCode() && (bUntilStopped || FramesRun < Options.Frames) && !IsStopRequested()) {
    if (PendingLevel) {
      const FString Map = PendingLevel->ToSoftObjectPath().GetLongPackageName();
      PendingLevel.reset();
      Framework.NotifyPreMapChange();
      if (!GEngine->Browse(*Context, Map, Error)) {
        UE_LOG(LogGauntletRun, Error, "Could not open the test world %s: %s", *Map, *Error);
        Framework.EndTest(1);
        break;
      }
      Framework.NotifyPostMapChange(Context->World());
      continue;
    }
    TickEngine(Engine, DeltaSeconds);
    Framework.Tick(DeltaSeconds);
    ++FramesRun;
    if (bUntilStopped) Pacer.WaitForNextFrame();
  }
  const TOptional<int32> ExitCode = Framework.GetExitCode();
  if (ExitCode) {
    std::printf("Test run %s ended after %d frames with exit code %d.\n", *Options.GauntletController, FramesRun, *ExitCode);
  } else {
    std::printf("Test run %s did not end within %d frames.\n", *Options.GauntletController, FramesRun);
  }
  std::fflush(stdout);
  return ExitCode ? *ExitCode : 1;
}
