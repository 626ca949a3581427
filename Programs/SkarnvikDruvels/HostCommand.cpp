#include "HostCommand.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "Core/Paths.h"
#include "Core/Threading.h"
#include "DebugWindowsCapture.h"
#include "Framework/GameModeBase.h"
#include "Framework/GameSession.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerStart.h"
#include "Framework/PlayerState.h"
#include "GameProcess.h"
#include "Net/EnetTransport.h"
#include "Net/NetDriver.h"
#include "Object/StrongObjectPtr.h"
#include "Object/UObjectGlobals.h"
#include "Object/WeakObjectPtr.h"
#include "Online/CommonSessionSubsystem.h"
#include "Online/EnetOnlineTransport.h"
#include "Online/OnlineNetTransport.h"
#include "QD_Location.h"
#include "QD_LocationsWorldSubsystem.h"
#include "QD_SaveBlueprintFunctionLibrary.h"
#include "QD_GameSaveLoadObject.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SaveSubsystem.h"
#include "QD_SaveTypes.h"
#include "QD_WorldSeedSubsystemActor.h"
#include "ScreenshotCapture.h"
#include "KestruneGame/System/KestruneGameInstance.h"
#include "TerminalConsole.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "Voxel/VoxelWorld.h"
#include "World/ActorIterator.h"
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/MapLoader.h"
#include "KestruneGame/World/QD_WorldLifecycleSubsystem.h"
#include "World/URL.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogHost, Log, All)

namespace {
// Peers the listener takes beyond the players: joins the game refuses, and clients whose old
// connection has not timed out yet, still need a slot to hear why.
constexpr int32 ExtraPeers = 4;
// How long a host that stops waits for its goodbyes to reach the clients.
constexpr uint32 GoodbyeMilliseconds = 500;
// The empty map a host starts in before it hosts its world.
const FString EntryMap = "/Game/Maps/Entry";
// The longest a save waits for the world's start-up, in seconds of the wall clock.
constexpr double SaveWaitSeconds = 60.0;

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

bool HasVoxelWorld(UWorld* World) {
  for (AVoxelWorld* Voxel : TActorRange<AVoxelWorld>(World)) {
    if (IsValid(Voxel)) return true;
  }
  return false;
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
    if (UQD_LocationsWorldSubsystem* Locations = UQD_LocationsWorldSubsystem::Get(World)) {
      TArray<UQD_Location*> Placed, Loaded;
      Locations->GetAllLocations(Placed);
      Locations->GetActiveLocations(Loaded);
      int32 Keys = 0;
      const uint32 Checksum = Locations->ComputeLocationsChecksum(Keys);
      std::printf("  Locations: %d placed, %d loaded, checksum %08X\n", Num(Placed), Num(Loaded), Checksum);
    }
  }

 private:
  TWeakObjectPtr<UQD_SaveSubsystem> Saves;
  FDelegateHandle Handle;
  double ReadySeconds = -1.0;
  double ReadyWorldSeconds = 0.0;
  FString LastAutoSave;
};

// Restores the running game's save (the one hosting from a save made) into the world.
bool LoadWorld(UWorld* World) {
  UQD_SaveSubsystem* Subsystem = UQD_SaveSubsystem::Get();
  UQD_SaveLoadObject* Save = Subsystem ? Subsystem->GetOutermostSaveObject() : nullptr;
  if (!Save) return false;
  Save->Load();
  if (!Save->DidLoadSucceed()) {
    UE_LOG(LogHost, Error, "Could not load the world from '%s': %s", *Save->GetSaveFileName(), *Save->GetOperationError());
    return false;
  }
  std::printf("Loaded world from %s\n", *Save->GetSaveFilePath());
  return true;
}

// The save to write at the end: the slot's, or, for an empty slot, the running game's save
// itself (the loaded slot, or the staging copy that a world built by the start-up tasks saves
// its session into).
UQD_SaveLoadObject* GetSaveToWrite(UWorld* World, const FString& Slot) {
  UQD_SaveSubsystem* Subsystem = UQD_SaveSubsystem::Get();
  if (!Subsystem) return nullptr;
  return Slot.IsEmpty() ? Subsystem->GetOutermostSaveObject() : MakeWorldSave(World, Slot);
}

// A world still starting up (its voxel world building, its players' data arriving) cannot be
// saved yet: the host plays on at its tick rate until it can, its start-up fails, or the wait
// is over.
void WaitUntilReadyToSave(UEngine* Engine, UWorld* World, const UQD_SaveLoadObject* Save, double TickRate,
                          const std::function<void()>& OnFrame) {
  // A world built by the start-up tasks has started up once its task collection is done.
  const bool bHasStartupTasks = HasVoxelWorld(World);
  const auto IsPending = [&] {
    if (!FStartupReport::GetFailure(World).IsEmpty()) return false;
    const UQD_WorldCreationSubsystem* Creation = UQD_WorldCreationSubsystem::Get(World);
    return !Save->IsReadyToSave() || (bHasStartupTasks && Creation && !Creation->GetHasFinishedWorldCreation());
  };
  if (!IsPending()) return;
  std::printf("Waiting for the world's start-up to finish before saving.\n");
  std::fflush(stdout);
  FFramePacer Pacer(TickRate);
  const double Deadline = FPlatformTime::Seconds() + SaveWaitSeconds;
  while (IsPending() && FPlatformTime::Seconds() < Deadline) {
    Engine->Tick(static_cast<float>(1.0 / TickRate));
    OnFrame();
    Pacer.WaitForNextFrame();
  }
}

bool WriteSave(UEngine* Engine, UQD_SaveLoadObject* Save) {
  UQD_SaveSubsystem* Subsystem = UQD_SaveSubsystem::Get();
  if (!Subsystem || !Save) return false;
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

// A client world of this process.
struct FLocalClient {
  UWorld* World = nullptr;
  UNetDriver* Driver = nullptr;
};

// The hosted world with what serves its players.
struct FHostedWorld {
  UWorld* World = nullptr;
  UNetDriver* Driver = nullptr;
  std::shared_ptr<FEnetOnlineTransport> Transport;
  std::shared_ptr<FEnetListener> Enet;
  TArray<FLocalClient> Clients;
};

// The start of hosting, as a player starts it from the menu: the game instance hosts a session
// of the map (a new game, or one restored from the selected save), and its travel makes the
// world, which listens through the online transport: the ENet host the options ask for, and
// the loopback network that the client worlds of this process join.
bool HostWorld(UKestruneGameInstance* GameInstance, const FHostOptions& Options, FHostedWorld& Out) {
  // The world's seed and folder come from the current world, chosen before the world starts.
  FString LoadSlot, SaveSlot;
  if (!Options.SaveSlot.IsEmpty() && Options.LoadSlot.IsEmpty() && !SelectWorldOfSlot(GameInstance, Options.SaveSlot, SaveSlot)) {
    return false;
  }
  if (!Options.LoadSlot.IsEmpty() && !SelectWorldOfSlot(GameInstance, Options.LoadSlot, LoadSlot)) return false;

  FEnetOnlineSettings Net;
  Net.BindAddress = Options.ListenAddress;
  Net.Port = Options.ListenPort;
  Net.MaxPeers = Options.MaxPlayers + ExtraPeers;
  Net.bListenOnEnet = Options.ListenPort >= 0;
  Net.bAlsoLoopback = Options.NumClients > 0;
  Net.Enet.TimeoutMilliseconds = static_cast<uint32>(Options.NetTimeoutSeconds * 1000.0);
  Out.Transport = std::make_shared<FEnetOnlineTransport>(Net);
  QD::Online::SetNetTransport(Out.Transport);

  // This process serves its players and has none of its own. Like a game at its menu, it
  // hosts from a world of its own, the empty entry map: what hosting sets up for the session
  // (the save it restores) is bound to the game instance through that world.
  SetIsRunningDedicatedServer(true);
  FWorldContext* Context = GameInstance->GetWorldContext();
  FString Error;
  if (!Context || !GEngine || !GEngine->Browse(*Context, EntryMap, Error)) {
    UE_LOG(LogHost, Error, "Could not start the game's entry world: %s", *Error);
    return false;
  }
  GameInstance->MainMap = FPrimaryAssetId(FPrimaryAssetType("Map"), FName(Options.WorldName));
  if (LoadSlot.IsEmpty()) {
    GameInstance->HostGameWithLobby(nullptr, GameInstance->MainMap);
  } else {
    FQD_SaveFileInfo SaveFile;
    SaveFile.Name = FText::FromString(LoadSlot);
    const UQD_WorldLifecycleSubsystem* Lifecycle = UQD_WorldLifecycleSubsystem::Get(GameInstance);
    GameInstance->HostGameFromSave(nullptr, SaveFile, Lifecycle ? Lifecycle->GetWorldInfo() : FQD_WorldInfo());
  }
  UCommonSessionSubsystem* Sessions = GameInstance->GetSubsystem<UCommonSessionSubsystem>();
  if (!Sessions || Sessions->GetHostedSessionId() == INDEX_NONE) {
    UE_LOG(LogHost, Error, "Could not host the world '%s'.", *Options.WorldName);
    return false;
  }
  // The session's travel, made now rather than in the first frame.
  GEngine->TickWorldTravel(*Context);
  UWorld* World = GameInstance->GetWorld();
  if (!World) {
    UE_LOG(LogHost, Error, "Could not create the world '%s'.", *Options.WorldName);
    return false;
  }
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
  // A world built by the start-up tasks restores its selected save in Load Game; any other
  // world is restored before its first frame.
  if (!LoadSlot.IsEmpty() && !HasVoxelWorld(World) && !LoadWorld(World)) return false;

  // The travel's listen says why it failed in the log.
  Out.Enet = Out.Transport->GetEnetListener();
  if (Options.ListenPort >= 0 && !Out.Enet) {
    UE_LOG(LogHost, Error, "Could not open the listener on %s:%d.", *Options.ListenAddress, Options.ListenPort);
    return false;
  }
  Out.Driver = UNetDriver::FindForWorld(World);
  if (!Out.Driver) {
    UE_LOG(LogHost, Error, "Could not start the server's net driver for '%s'.", *Options.WorldName);
    return false;
  }
  ApplyNetTimeout(Out.Driver, Options.NetTimeoutSeconds);
  // The host's own limit on players wins over the session's.
  if (const AGameModeBase* GameMode = World->GetAuthGameMode<AGameModeBase>(); GameMode && GameMode->GetGameSession()) {
    GameMode->GetGameSession()->MaxPlayers = Options.MaxPlayers;
  }
  if (Out.Enet) {
    std::printf("Listening on %s:%d for up to %d players.\n", *Out.Enet->GetAddress(), Out.Enet->GetPort(), Options.MaxPlayers);
    std::fflush(stdout);
  }
  for (int32 I = 0; I < Options.NumClients; ++I) {
    FLocalClient Client;
    Client.World = CreateGameWorld(nullptr, Options.WorldName, NM_Client);
    if (!Client.World) return false;
    FURL URL;
    const FString Address = FString::Printf("%s%s?Name=Client%d", *Out.Transport->GetLoopbackAddress(), *MapPackage, I);
    if (!FURL::Parse(Address, URL, &Error) || !QD::Online::ConnectWorld(Client.World, URL, Error)) {
      UE_LOG(LogHost, Error, "Could not join client %d: %s", I, *Error);
      return false;
    }
    Client.Driver = UNetDriver::FindForWorld(Client.World);
    ApplyNetTimeout(Client.Driver, Options.NetTimeoutSeconds);
    Out.Clients.push_back(Client);
  }
  return true;
}

// The game mode spawns nothing for a joining player, so each joined player without a pawn gets
// one of the default pawn class at the player start the game mode finds for them (players
// joining together stand at different starts while there are enough): a place in the world,
// from which the game's own spawning (a player's Druvel is spawned where their pawn stands)
// takes over. Such a pawn goes once its player holds another pawn or leaves, so the world stays
// flat across joins.
void GiveDefaultPawns(UWorld* World) {
  static const FName PlaceholderTag("HostDefaultPawn");
  AGameModeBase* GameMode = World->GetAuthGameMode<AGameModeBase>();
  if (!GameMode || !GameMode->DefaultPawnClass.Get()) return;
  for (APawn* Pawn : TActorRange<APawn>(World)) {
    if (Pawn->ActorHasTag(PlaceholderTag) && !Pawn->IsActorBeingDestroyed() && !Pawn->GetController()) Pawn->Destroy();
  }
  for (APlayerController* Controller : TActorRange<APlayerController>(World)) {
    if (Controller->IsActorBeingDestroyed() || Controller->GetPawn() || !Controller->GetPlayerState()) continue;
    AActor* Start = GameMode->FindPlayerStart(Controller);
    if (Cast<APlayerStart>(Start)) Controller->StartSpot = Start;
    APawn* Pawn = GameMode->SpawnDefaultPawnFor(Controller, Start);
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
  auto* GameInstance = Cast<UKestruneGameInstance>(Process.GetGameInstance());
  if (!GameInstance) return 1;
  FStartupReport Startup;
  const double StartSeconds = FPlatformTime::Seconds();
  FHostedWorld Hosted;
  // The online layer and the process go back to their defaults however hosting ends.
  struct FHostingScope {
    ~FHostingScope() {
      QD::Online::SetNetTransport(nullptr);
      SetIsRunningDedicatedServer(false);
    }
  } HostingScope;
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
  const auto OnFrame = [&] {
    Startup.Update(World, StartSeconds);
    if (Hosted.Driver) {
      GiveDefaultPawns(World);
      Roster.Update(World);
    }
  };
  while ((bUntilStopped || FramesRun < Options.Frames) && !IsStopRequested()) {
    Terminal.RunPendingLines(World);
    Engine->Tick(DeltaSeconds);
    ++FramesRun;
    OnFrame();
    if (bPaced) Pacer.WaitForNextFrame();
  }
  const bool bStopped = IsStopRequested();
  if (bStopped) std::printf("Stopping after %d frames.\n", FramesRun);
  Terminal.Finish(World);

  // The save is written while the players are still in the world. A host that is stopped
  // keeps the running game's save up to date.
  FString SaveSlot;
  if (!Options.SaveSlot.IsEmpty() && !SelectWorldOfSlot(GameInstance, Options.SaveSlot, SaveSlot)) return 1;
  const UQD_SaveSubsystem* Saves = UQD_SaveSubsystem::Get();
  const bool bSaveRunningGame = SaveSlot.IsEmpty() && bStopped && Saves && Saves->IsASaveGameActive();
  // Engine frames run (and may collect garbage) until the write completes.
  TStrongObjectPtr<UQD_SaveLoadObject> Save;
  if (!SaveSlot.IsEmpty() || bSaveRunningGame) {
    Save.Reset(GetSaveToWrite(World, SaveSlot));
    if (!Save) return 1;
    WaitUntilReadyToSave(Engine, World, Save.Get(), Options.TickRate, OnFrame);
  }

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

  if (Save && !WriteSave(Engine, Save.Get())) return 1;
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
