#include "HostCommand.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "Core/Paths.h"
#include "Core/Threading.h"
#include "DebugWindowsCapture.h"
#include "Framework/GameModeBase.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerStart.h"
#include "Framework/PlayerState.h"
#include "GameProcess.h"
#include "Net/EnetTransport.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetConnection.h"
#include "Net/NetDriver.h"
#include "Object/StrongObjectPtr.h"
#include "Object/UObjectGlobals.h"
#include "Object/WeakObjectPtr.h"
#include "QD_GameSaveLoadObject.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SaveSubsystem.h"
#include "QD_SaveTypes.h"
#include "QD_WorldSeedSubsystemActor.h"
#include "ScreenshotCapture.h"
#include "TerminalConsole.h"
#include "Voxel/QD_WorldCreationSubsystem.h"
#include "Voxel/VoxelWorld.h"
#include "World/ActorIterator.h"
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/MapLoader.h"
#include "World/QD_WorldLifecycleSubsystem.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogHost, Log, All)

namespace {
// Peers the listener takes beyond the players: joins the game refuses, and clients whose old
// connection has not timed out yet, still need a slot to hear why.
constexpr int32 ExtraPeers = 4;
// How long a host that stops waits for its goodbyes to reach the clients.
constexpr uint32 GoodbyeMilliseconds = 500;

// The world's save in its slot. The first one made becomes the running game's save, whose
// other documents (players who are not connected) travel into every later save.
UQD_GameSaveLoadObject* MakeWorldSave(UWorld* World, const FString& Slot) {
  UQD_SaveSubsystem* Subsystem = UQD_SaveSubsystem::Get();
  if (!Subsystem) return nullptr;
  auto* Save = NewObject<UQD_GameSaveLoadObject>(Subsystem);
  Save->Initialize(World, Slot, nullptr, FString());
  if (!Subsystem->IsASaveGameActive()) Subsystem->SetOutermostSaveObject(Save);
  return Save;
}

bool LoadWorld(UWorld* World, const FString& Slot) {
  UQD_GameSaveLoadObject* Save = MakeWorldSave(World, Slot);
  if (!Save) return false;
  Save->Load();
  if (!Save->DidLoadSucceed()) {
    UE_LOG(LogHost, Error, "Could not load the world from '%s': %s", *Slot, *Save->GetOperationError());
    return false;
  }
  std::printf("Loaded world from %s\n", *Save->GetSaveFilePath());
  return true;
}

// Saves into the slot, or, for an empty slot, the running game's save itself (the loaded slot,
// or the staging copy that a world built by the start-up tasks saves its session into).
bool SaveWorld(UEngine* Engine, UWorld* World, const FString& Slot) {
  UQD_SaveSubsystem* Subsystem = UQD_SaveSubsystem::Get();
  if (!Subsystem) return false;
  // Engine frames run (and may collect garbage) while the write completes.
  const TStrongObjectPtr<UQD_SaveLoadObject> Save(Slot.IsEmpty() ? Subsystem->GetOutermostSaveObject()
                                                                  : MakeWorldSave(World, Slot));
  if (!Save) return false;
  Save->Save();
  // The write runs in the background; its completion comes back through the engine's frames.
  while (!Save->GetLastSaveFuture().IsReady() || Subsystem->GetNumPendingSaves() > 0) {
    Engine->Tick(0.f);
    FPlatformProcess::YieldThread();
  }
  if (!Save->DidSaveSucceed()) {
    UE_LOG(LogHost, Error, "Could not save the world into '%s': %s", *Save->GetSaveFileName(), *Save->GetOperationError());
    return false;
  }
  std::printf("Saved world to %s\n", *Save->GetSaveFilePath());
  return true;
}

// A slot given as "<world>/<slot>" names a save of that world: the world becomes the current
// world (created in the catalogue when new), so that its saves live in the world's folder.
// Returns the slot alone; false, with a message, for a world name that is no folder name.
bool SelectWorldOfSlot(UGameInstance* GameInstance, const FString& SlotPath, FString& OutSlot) {
  OutSlot = SlotPath;
  const int32 Slash = SlotPath.Find("/");
  if (Slash == INDEX_NONE) return true;
  const FString WorldName = SlotPath.Left(Slash);
  OutSlot = SlotPath.Mid(Slash + 1);
  FString Reason;
  if (!QD_SaveLoad::IsValidSaveName(WorldName, /*bAllowSubfolders=*/false, &Reason) ||
      !QD_SaveLoad::IsValidSaveName(OutSlot, /*bAllowSubfolders=*/false, &Reason)) {
    UE_LOG(LogHost, Error, "The save '%s' is not '<world>/<slot>': %s.", *SlotPath, *Reason);
    return false;
  }
  UQD_WorldLifecycleSubsystem* Lifecycle = UQD_WorldLifecycleSubsystem::Get(GameInstance);
  if (!Lifecycle) return true;
  for (const FQD_WorldInfo& Info : Lifecycle->GetMetaDataFiles()) {
    if (Info.Name.Equals(WorldName, ESearchCase::IgnoreCase)) {
      Lifecycle->SetWorldInfo(Info);
      return true;
    }
  }
  Lifecycle->CreateNewWorldInfo(WorldName, 0);
  if (!Lifecycle->GetWorldInfo().Name.Equals(WorldName, ESearchCase::IgnoreCase)) {
    UE_LOG(LogHost, Error, "Could not create the world '%s'.", *WorldName);
    return false;
  }
  return true;
}

// What the summary tells of the world's start-up and saving.
class FStartupReport {
 public:
  FStartupReport() : Saves(UQD_SaveSubsystem::Get()) {
    if (UQD_SaveSubsystem* Subsystem = Saves.Get()) {
      Handle = Subsystem->OnSaveFileWritten.AddLambda([this](const FString& Path, const FString& Error) {
        if (Error.IsEmpty() && FPaths::GetBaseFilename(Path).StartsWith("AutoSave")) LastAutoSave = Path;
      });
    }
  }
  // The engine (and its save subsystem) may be gone by now.
  ~FStartupReport() {
    if (UQD_SaveSubsystem* Subsystem = Saves.Get()) Subsystem->OnSaveFileWritten.Remove(Handle);
  }
  void Update(UWorld* World, double StartSeconds) {
    const UQD_WorldCreationSubsystem* Creation = UQD_WorldCreationSubsystem::Get(World);
    if (ReadySeconds < 0.0 && Creation && Creation->GetHasFinishedWorldCreation()) {
      ReadySeconds = FPlatformTime::Seconds() - StartSeconds;
      ReadyWorldSeconds = World->GetTimeSeconds();
    }
  }
  // The text the world's start-up failed with; empty while it has not failed.
  static FString GetFailure(const UWorld* World) {
    const UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(World);
    return Barrier ? Barrier->GetStartupFailure() : FString();
  }
  void Print(UWorld* World) const {
    const AQD_WorldSeedSubsystemActor* Seed = AQD_WorldSeedSubsystemActor::Get(World);
    std::printf("  World seed: %d\n", Seed ? Seed->GetWorldSeedValue() : -1);
    if (ReadySeconds >= 0.0) {
      std::printf("  World start-up: gameplay ready after %.2f seconds (%.2f seconds of game time).\n", ReadySeconds,
                  ReadyWorldSeconds);
    } else if (const FString Failure = GetFailure(World); !Failure.IsEmpty()) {
      std::printf("  World start-up failed: %s\n", *Failure);
    } else {
      std::printf("  World start-up: no start-up tasks finished.\n");
    }
    std::printf("  Last autosave: %s\n", LastAutoSave.IsEmpty() ? "none" : *LastAutoSave);
  }

 private:
  TWeakObjectPtr<UQD_SaveSubsystem> Saves;
  FDelegateHandle Handle;
  double ReadySeconds = -1.0;
  double ReadyWorldSeconds = 0.0;
  FString LastAutoSave;
};

// One server driver takes clients from the ENet listener and the loopback network alike.
class FListenerSet final : public INetListener {
 public:
  void Add(std::shared_ptr<INetListener> Listener) { Listeners.push_back(std::move(Listener)); }
  void AcceptNewLinks(TArray<std::shared_ptr<INetLink>>& OutLinks) override {
    for (const auto& Listener : Listeners) Listener->AcceptNewLinks(OutLinks);
  }

 private:
  TArray<std::shared_ptr<INetListener>> Listeners;
};

// A client world of this process.
struct FLocalClient {
  UWorld* World = nullptr;
  UNetDriver* Driver = nullptr;
};

// The hosted world with what serves its players.
struct FHostedWorld {
  UWorld* World = nullptr;
  UNetDriver* Driver = nullptr;
  std::shared_ptr<FEnetListener> Enet;
  std::shared_ptr<FLoopbackNetwork> Loopback;
  TArray<FLocalClient> Clients;
};

// The start of hosting: the world from its map (and its save), then its net driver with the
// ENet listener and the loopback clients the options ask for.
bool HostWorld(UGameInstance* GameInstance, const FHostOptions& Options, FHostedWorld& Out) {
  // The world's seed and folder come from the current world, chosen before the world starts.
  FString LoadSlot, SaveSlot;
  if (!Options.SaveSlot.IsEmpty() && Options.LoadSlot.IsEmpty() && !SelectWorldOfSlot(GameInstance, Options.SaveSlot, SaveSlot)) {
    return false;
  }
  if (!Options.LoadSlot.IsEmpty() && !SelectWorldOfSlot(GameInstance, Options.LoadSlot, LoadSlot)) return false;
  UWorld* World = CreateGameWorld(GameInstance, Options.WorldName, NM_DedicatedServer);
  if (!World) return false;
  Out.World = World;
  const FString MapPackage = "/Game/Maps/" + Options.WorldName;
  const FString MapFile = FMapLoader::GetMapFilename(MapPackage);
  if (!MapFile.IsEmpty() && FPaths::FileExists(MapFile)) {
    int32 VoxelWorlds = 0;
    int32 PlayerStarts = 0;
    for (AActor* Actor : TActorRange<AActor>(World)) {
      if (!Actor->IsNetStartupActor()) continue;
      VoxelWorlds += Actor->IsA<AVoxelWorld>() ? 1 : 0;
      PlayerStarts += Actor->IsA<APlayerStart>() ? 1 : 0;
    }
    std::printf("Map '%s': %d voxel worlds, %d player starts.\n", *MapPackage, VoxelWorlds, PlayerStarts);
  }
  // A world built by the start-up tasks restores its selected save in Load Game, as one
  // hosted from the menu does; any other world is restored before its first frame.
  bool bHasVoxelWorld = false;
  for (AVoxelWorld* Voxel : TActorRange<AVoxelWorld>(World)) bHasVoxelWorld |= IsValid(Voxel);
  if (!LoadSlot.IsEmpty()) {
    if (bHasVoxelWorld) {
      if (!MakeWorldSave(World, LoadSlot)) return false;
    } else if (!LoadWorld(World, LoadSlot)) {
      return false;
    }
  }
  if (Options.ListenPort < 0 && Options.NumClients <= 0) return true;

  auto Listeners = std::make_shared<FListenerSet>();
  if (Options.ListenPort >= 0) {
    FEnetSettings Settings;
    Settings.TimeoutMilliseconds = static_cast<uint32>(Options.NetTimeoutSeconds * 1000.0);
    FString Error;
    Out.Enet = FEnetListener::Listen(Options.ListenAddress, Options.ListenPort, Options.MaxPlayers + ExtraPeers, Error, Settings);
    if (!Out.Enet) {
      UE_LOG(LogHost, Error, "Could not open the listener: %s", *Error);
      return false;
    }
    Listeners->Add(Out.Enet);
  }
  if (Options.NumClients > 0) {
    Out.Loopback = FLoopbackNetwork::Create();
    Listeners->Add(Out.Loopback);
  }
  Out.Driver = NewObject<UNetDriver>(World);
  ApplyNetTimeout(Out.Driver, Options.NetTimeoutSeconds);
  FString Error;
  if (!Out.Driver->InitListen(World, Listeners, Error)) {
    UE_LOG(LogHost, Error, "Could not start the server's net driver: %s", *Error);
    return false;
  }
  if (Out.Enet) {
    std::printf("Listening on %s:%d for up to %d players.\n", *Out.Enet->GetAddress(), Out.Enet->GetPort(), Options.MaxPlayers);
    std::fflush(stdout);
  }
  for (int32 I = 0; I < Options.NumClients; ++I) {
    FLocalClient Client;
    Client.World = CreateGameWorld(nullptr, Options.WorldName, NM_Client);
    if (!Client.World) return false;
    Client.Driver = NewObject<UNetDriver>(Client.World);
    ApplyNetTimeout(Client.Driver, Options.NetTimeoutSeconds);
    if (!Client.Driver->InitConnect(Client.World, Out.Loopback->Connect(), FString::Printf("?Name=Client%d", I), Error)) {
      UE_LOG(LogHost, Error, "Could not join client %d: %s", I, *Error);
      return false;
    }
    Out.Clients.push_back(Client);
  }
  return true;
}

// The game mode spawns nothing for a joining player, so each joined player without a pawn gets
// one of the default pawn class at a player start: a place in the world, from which the game's
// own spawning (a player's Druvel is spawned where their pawn stands) takes over. Such a pawn
// goes once its player holds another pawn or leaves, so the world stays flat across joins.
void GiveDefaultPawns(UWorld* World) {
  static const FName PlaceholderTag("HostDefaultPawn");
  AGameModeBase* GameMode = World->GetAuthGameMode<AGameModeBase>();
  if (!GameMode || !GameMode->DefaultPawnClass.Get()) return;
  for (APawn* Pawn : TActorRange<APawn>(World)) {
    if (Pawn->ActorHasTag(PlaceholderTag) && !Pawn->IsActorBeingDestroyed() && !Pawn->GetController()) Pawn->Destroy();
  }
  for (APlayerController* Controller : TActorRange<APlayerController>(World)) {
    if (Controller->IsActorBeingDestroyed() || Controller->GetPawn() || !Controller->GetPlayerState()) continue;
    FVector Location = FVector::ZeroVector;
    FRotator Rotation = FRotator::ZeroRotator;
    for (APlayerStart* Start : TActorRange<APlayerStart>(World)) {
      Location = Start->GetActorLocation();
      Rotation = Start->GetActorRotation();
      Controller->StartSpot = Start;
      break;
    }
    FActorSpawnParameters Params;
    Params.ObjectFlags = RF_Transient;
    auto* Pawn = Cast<APawn>(World->SpawnActor(GameMode->DefaultPawnClass.Get(), &Location, &Rotation, Params));
    if (!Pawn) continue;
    Pawn->Tags.push_back(PlaceholderTag);
    Controller->Possess(Pawn);
  }
}

// Says which players joined and left since the last frame.
class FPlayerRoster {
 public:
  void Update(UWorld* World) {
    std::erase_if(Players, [](const FEntry& Entry) {
      if (Entry.Controller.IsValid() && !Entry.Controller->IsActorBeingDestroyed()) return false;
      std::printf("Player '%s' left.\n", *Entry.Name);
      return true;
    });
    for (APlayerController* Controller : TActorRange<APlayerController>(World)) {
      if (Controller->IsActorBeingDestroyed() || !Controller->GetPlayerState()) continue;
      const bool bKnown = std::any_of(Players.begin(), Players.end(), [Controller](const FEntry& Entry) {
        return Entry.Controller.Get() == Controller;
      });
      if (bKnown) continue;
      Players.push_back({Controller, Controller->GetPlayerState()->GetPlayerName()});
      std::printf("Player '%s' joined.\n", *Players.back().Name);
    }
    std::fflush(stdout);
  }

 private:
  struct FEntry {
    TWeakObjectPtr<APlayerController> Controller;
    FString Name;
  };
  TArray<FEntry> Players;
};
}  // namespace

int32 RunHost(const FHostOptions& Options) {
  const bool bPictureDebugWindows = !Options.DebugWindowsDir.IsEmpty();
  if (bPictureDebugWindows) DebugWindowsCapture::LoadModules();
  FGameProcess Process;
  if (!Process.Start(Options.bDeveloperConsole)) return 1;
  FTerminalConsole Terminal;
  UEngine* Engine = Process.GetEngine();
  UGameInstance* GameInstance = Process.GetGameInstance();
  FStartupReport Startup;
  const double StartSeconds = FPlatformTime::Seconds();
  FHostedWorld Hosted;
  if (!HostWorld(GameInstance, Options, Hosted)) return 1;
  UWorld* World = Hosted.World;
  if (bPictureDebugWindows) DebugWindowsCapture::OpenWindows(Options.OpenDebugWindows);
  const bool bScreenshot = !Options.ScreenshotPath.IsEmpty();
  if (bScreenshot && !ScreenshotCapture::Begin(GameInstance, Options.WorldName)) return 1;
  for (const FString& Line : Options.ExecLines) FTerminalConsole::RunLine(World, Line);
  if (Options.bConsole) Terminal.StartReading();

  // A server others join, or one that runs until it is stopped, keeps to the wall clock.
  const bool bUntilStopped = Options.Frames == 0;
  const bool bPaced = Hosted.Enet || bUntilStopped;
  InstallStopSignals();
  FFramePacer Pacer(Options.TickRate);
  FPlayerRoster Roster;
  const float DeltaSeconds = static_cast<float>(1.0 / Options.TickRate);
  int32 FramesRun = 0;
  while ((bUntilStopped || FramesRun < Options.Frames) && !IsStopRequested()) {
    Terminal.RunPendingLines(World);
    Engine->Tick(DeltaSeconds);
    ++FramesRun;
    Startup.Update(World, StartSeconds);
    if (Hosted.Driver) {
      GiveDefaultPawns(World);
      Roster.Update(World);
    }
    if (bPaced) Pacer.WaitForNextFrame();
  }
  const bool bStopped = IsStopRequested();
  if (bStopped) std::printf("Stopping after %d frames.\n", FramesRun);
  Terminal.Finish(World);

  int32 Actors = 0;
  for (AActor* Actor : TActorRange<AActor>(World)) {
    (void)Actor;
    ++Actors;
  }
  std::printf("Hosted world '%s' (dedicated server): %d frames at %.0f Hz, %.2f seconds of game time, %d actors.\n",
              *Options.WorldName, FramesRun, Options.TickRate, World->GetTimeSeconds(), Actors);
  Startup.Print(World);
  for (const FString& Line : DescribePlayers(World)) std::printf("  %s\n", *Line);
  std::fflush(stdout);

  // The save is written while the players are still in the world. A host that is stopped
  // keeps the running game's save up to date.
  FString SaveSlot;
  if (!Options.SaveSlot.IsEmpty() && !SelectWorldOfSlot(GameInstance, Options.SaveSlot, SaveSlot)) return 1;
  const UQD_SaveSubsystem* Saves = UQD_SaveSubsystem::Get();
  const bool bSaveRunningGame = SaveSlot.IsEmpty() && bStopped && Saves && Saves->IsASaveGameActive();
  if ((!SaveSlot.IsEmpty() || bSaveRunningGame) && !SaveWorld(Engine, World, SaveSlot)) return 1;
  // Clients hear that the server is going before it goes.
  if (Hosted.Driver) Hosted.Driver->Shutdown();
  if (Hosted.Enet) Hosted.Enet->Flush(GoodbyeMilliseconds);

  const bool bScreenshotWritten =
      !bScreenshot || ScreenshotCapture::Write(GameInstance, Options.ScreenshotPath,
                                               FString::Printf("%d frames at %.0f Hz, %.2f seconds of game time, %d actors.",
                                                               FramesRun, Options.TickRate, World->GetTimeSeconds(), Actors),
                                               bPictureDebugWindows);
  const bool bPictured = bScreenshotWritten && (!bPictureDebugWindows || DebugWindowsCapture::WritePicture(Options.DebugWindowsDir));
  // A world whose start-up failed (a save that could not be restored, for one) is no success.
  const bool bStartedUp = FStartupReport::GetFailure(World).IsEmpty();
  Process.Stop();
  if (bPictureDebugWindows) DebugWindowsCapture::UnloadModules();
  return bPictured && bStartedUp ? 0 : 1;
}
