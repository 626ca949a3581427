#include "GameProcess.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <thread>

#include "Core/Paths.h"
#include "Framework/AssetManager.h"
#include "Framework/Character.h"
#include "Framework/CharacterMovementComponent.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Net/NetDriver.h"
#include "Net/PeerText.h"
#include "Object/Class.h"
#include "Object/ModuleManager.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/System/KestruneGameInstance.h"
#include "KestruneGame/System/KestruneSessionSubsystem.h"
#include "ProcessLog.h"
#include "TerminalConsole.h"
#include "World/ActorIterator.h"
#include "World/Engine.h"
#include "World/EngineExit.h"
#include "World/GameInstance.h"
#include "World/MapLoader.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogGameProcess, Log, All)

namespace {
volatile std::sig_atomic_t GStopRequested = 0;

void OnStopSignal(int) { GStopRequested = 1; }

// The game's content and default configuration; without them a world runs without its data
// and a save would hold none of it.
bool FindContent() {
  for (const FString& Dir : {FPaths::ProjectContentDir(), FPaths::ProjectConfigDir()}) {
    if (!FPaths::DirectoryExists(Dir)) {
      UE_LOG(LogGameProcess, Error,
             "Could not find the game's content: the folder '%s' does not exist. The game looks for "
             "Content/ and Config/ beside its bin/ folder or in its source tree; set QD_PROJECT_DIR "
             "to the folder that holds them.",
             *Dir);
      return false;
    }
  }
  return true;
}
}  // namespace

bool FGameProcess::Start(bool bInteractiveDeveloperConsole) {
  if (bStarted) return true;
  if (!FindContent()) return false;
  // Every linked type registers before anything runs; a faulty registration stops the start.
  if (const TArray<FString> Errors = FinalizeRegisteredTypes(); !Errors.empty()) {
    UE_LOG(LogGameProcess, Error, "%d reflected types are registered wrongly; the first: %s", Num(Errors), *Errors.front());
    return false;
  }
  // The game module's start-up, as the engine runs it before the first world.
  FModuleManager::Get().LoadModule(FName("KestruneGame"));
  FTerminalConsole::StartDeveloperConsole(bInteractiveDeveloperConsole);
  bStarted = true;
  Engine = NewObject<UEngine>(GetTransientPackage(), FName("GameEngine"));
  Engine->Init();
  // The game's own game instance hosts as a player's game does.
  GameInstance = Engine->CreateGameInstance(UKestruneGameInstance::StaticClass());
  // The task collections a world's start-up runs are in memory before the first world, as a
  // map's preloaded assets are; start-up finds them loaded.
  if (UAssetManager::IsInitialized()) {
    if (const auto Handle = UAssetManager::Get().LoadPrimaryAssetsWithType("TasksCollection")) Handle->WaitUntilComplete();
  }
  return true;
}

void FGameProcess::Stop() {
  if (!bStarted) return;
  bStarted = false;
  FTerminalConsole::StopDeveloperConsole();
  if (Engine) {
    Engine->PreExit();
    Engine->MarkAsGarbage();
    CollectGarbage();
  }
  Engine = nullptr;
  GameInstance = nullptr;
  FModuleManager::Get().UnloadModule(FName("KestruneGame"));
}

UWorld* CreateGameWorld(UGameInstance* GameInstance, const FString& WorldName, ENetMode NetMode) {
  return UKestruneSessionSubsystem::CreateMapWorld(GameInstance, WorldName, NetMode);
}

FFramePacer::FFramePacer(double TickRate)
    : Step(std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / TickRate))),
      Next(std::chrono::steady_clock::now()) {}

void FFramePacer::WaitForNextFrame() {
  Next += Step;
  const auto Now = std::chrono::steady_clock::now();
  if (Next + 5 * Step < Now) {
    Next = Now;
    return;
  }
  std::this_thread::sleep_until(Next);
}

void InstallStopSignals() {
  GStopRequested = 0;
  std::signal(SIGINT, &OnStopSignal);
  std::signal(SIGTERM, &OnStopSignal);
  std::signal(SIGHUP, &OnStopSignal);
  std::signal(SIGPIPE, SIG_IGN);
}

void TickEngine(UEngine* Engine, float DeltaSeconds) {
  SetLoggedFrame(GFrameCounter);
  Engine->Tick(DeltaSeconds);
  SetLoggedFrame(GFrameCounter);
}

// The game itself may ask to end (the main menu's Quit).
bool IsStopRequested() { return GStopRequested != 0 || IsEngineExitRequested(); }

TArray<FString> DescribePlayers(UWorld* World) {
  TArray<FString> Lines;
  if (!World) return Lines;
  for (APlayerState* State : TActorRange<APlayerState>(World)) {
    if (State->IsActorBeingDestroyed()) continue;
    // A server knows every player's pawn; a client knows its own through its controller.
    APawn* Pawn = nullptr;
    for (APawn* Candidate : TActorRange<APawn>(World)) {
      if (Candidate->GetPlayerState() == State) Pawn = Candidate;
    }
    for (APlayerController* Controller : TActorRange<APlayerController>(World)) {
      if (!Pawn && Controller->GetPlayerState() == State) Pawn = Controller->GetPawn();
    }
    // A character says whether it stands or is still falling, as a place alone does not.
    const auto* Character = Cast<ACharacter>(Pawn);
    const UCharacterMovementComponent* Movement = Character ? Character->GetCharacterMovement() : nullptr;
    const char* Footing = "";
    if (Movement && Movement->IsFalling()) Footing = ", falling";
    if (Movement && Movement->IsMovingOnGround()) Footing = ", on the ground";
    // Names may come from a peer (the server names a client's replicas): printed escaped.
    const FString Where = Pawn ? FString::Printf("pawn %s (%s) at %s%s", *QD::Net::EscapePeerText(Pawn->GetName()),
                                                 *Pawn->GetClass()->GetName(), *Pawn->GetActorLocation().ToString(), Footing)
                               : FString("no pawn known here");
    Lines.push_back(FString::Printf("Player '%s' (player %d): %s", *QD::Net::EscapePeerText(State->GetPlayerName()),
                                    State->GetPlayerId(), *Where));
  }
  return Lines;
}

void ApplyNetTimeout(UNetDriver* Driver, double TimeoutSeconds) {
  UKestruneSessionSubsystem::ApplyNetTimeout(Driver, TimeoutSeconds);
}
