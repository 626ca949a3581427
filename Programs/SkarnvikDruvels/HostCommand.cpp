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
#include "Net/NetConnection.h"
#include "Net/NetDriver.h"
#include "Net/PeerText.h"
#include "Object/UObjectGlobals.h"
#include "Object/WeakObjectPtr.h"
#include "Online/CommonSessionSubsystem.h"
#include "Online/EnetOnlineTransport.h"
#include "Online/OnlineNetTransport.h"
#include "QD_SaveBlueprintFunctionLibrary.h"
#include "KestruneGame/ActorPopulation/QD_PopulationSummary.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SaveSubsystem.h"
#include "QD_SaveTypes.h"
#include "QD_WorldSeedSubsystemActor.h"
#include "HostFingerprints.h"
#include "HostStartup.h"
#include "ProcessLog.h"
#include "SavedFolderLock.h"
#include "ScreenshotCapture.h"
#include "QD_ConsoleSchema.h"
#include "QD_ConsoleSubsystem.h"
#include "KestruneGame/Gauntlet/KestruneGauntletController_PlayThrough.h"
#include "KestruneGame/Gauntlet/QD_PlayThroughQueries.h"
#include "KestruneGame/PCG/QD_PCGGenerationSummary.h"
#include "MapPictureCapture.h"
#include "SkyStripCapture.h"
#include "QD_TimeOfDaySubsystem.h"
#include "KestruneGame/Save/QD_StagingCopy.h"
#include "KestruneGame/System/KestruneGameInstance.h"
#include "KestruneGame/System/KestruneSessionSubsystem.h"
#include "TerminalConsole.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "Voxel/VoxelWorld.h"
#include "World/ActorIterator.h"
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/MapLoader.h"
#include "KestruneGame/World/QD_WorldLifecycleSubsystem.h"
#include "World/URL.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogHost, Log, All)

namespace {
// The first local player's developer console with its panel open; none when it cannot open.
// A dedicated server's player has no controller: its panel then opens only for the picture.
UQD_ConsoleSubsystem* OpenDeveloperConsole(UGameInstance* GameInstance, bool bForPicture) {
  ULocalPlayer* Player = GameInstance->GetFirstGamePlayer();
  UQD_ConsoleSubsystem* Console = Player ? Player->GetSubsystem<UQD_ConsoleSubsystem>() : nullptr;
  if (Console && !Console->bVisible) Console->Toggle();
  if (Console && !Console->bVisible && bForPicture) Console->OpenPanelForPicture();
  if (!Console || !Console->bVisible) {
    UE_LOG(LogHost, Warning, "The developer console could not open: %s.",
           !Player ? "there is no local player" : !Console ? "it is switched off" : "the player has no controller");
    return nullptr;
  }
  return Console;
}

// A console line run in the open panel: through the console when it has a player controller,
// else as the terminal runs it, its output shown in the panel's log too.
void RunInPanel(UQD_ConsoleSubsystem* Console, UWorld* World, const FString& Line) {
  if (Console->GetPlayerController()) {
    Console->Execute(Line, "Console", /*bKeepOpen=*/true);
    return;
  }
  Console->AddLogMessage(FQD_ConsoleOutputMessage{"> " + Line, EQD_ConsoleOutputLevel::Display, FString()});
  ExecuteTerminalLine(World, Line, [Console](const FString& Text) {
    std::fputs(*Text, stdout);
    std::fflush(stdout);
    FQD_ConsoleOutputMessage Message{Text, EQD_ConsoleOutputLevel::Log, FString()};
    // Lines the terminal prints as "[<Category>] ..." keep their category for the markup.
    if (Text.StartsWith("[")) {
      if (const int32 Close = Text.Find("]"); Close > 1) Message.Category = Text.Mid(1, Close - 1);
    }
    Console->AddLogMessage(Message);
  });
}

// Peers the listener takes beyond the players: joins the game refuses, and clients whose old
// connection has not timed out yet, still need a peer to hear why; and the transport keeps a
// reserve that only addresses with nobody joining may take, so that one address flooding the
// host with connects leaves room for new players.
constexpr int32 ExtraPeers = 16;
// How long a host that stops waits for its goodbyes to reach the clients.
constexpr uint32 GoodbyeMilliseconds = 500;
// The empty map a host starts in before it hosts its world.
const FString EntryMap = "/Game/Maps/Entry";
// The longest a save waits for the world's start-up, in seconds of the wall clock.
constexpr double SaveWaitSeconds = 60.0;

bool HasVoxelWorld(UWorld* World) { return QD_WorldStartup::HasVoxelWorld(World); }

// A world still starting up (its voxel world building, its players' data arriving) cannot be
// saved yet: the host plays on at its tick rate until it can, its start-up fails, or the wait
// is over.
void WaitUntilReadyToSave(UEngine* Engine, UWorld* World, double TickRate, const std::function<void()>& OnFrame) {
  // A world built by the start-up tasks has started up once its task collection is done.
  const bool bHasStartupTasks = HasVoxelWorld(World);
  const auto IsPending = [&] {
    if (!QD_HostStartup::GetFailure(World).IsEmpty()) return false;
    const UQD_WorldCreationSubsystem* Creation = UQD_WorldCreationSubsystem::Get(World);
    return !UQD_GameSaveLoadObject::IsWorldReadyToSave(World) ||
           (bHasStartupTasks && Creation && !Creation->GetHasFinishedWorldCreation());
  };
  if (!IsPending()) return;
  Report("Waiting for the world's start-up to finish before saving.");
  FFramePacer Pacer(TickRate);
  const double Deadline = FPlatformTime::Seconds() + SaveWaitSeconds;
  while (IsPending() && FPlatformTime::Seconds() < Deadline) {
    TickEngine(Engine, static_cast<float>(1.0 / TickRate));
    OnFrame();
    Pacer.WaitForNextFrame();
  }
}

// Saves the world into Slot (empty: the running game's save) and waits for the write.
bool WriteSave(UEngine* Engine, UKestruneSessionSubsystem* Session, UWorld* World, const FString& Slot) {
  UQD_SaveSubsystem* Subsystem = UQD_SaveSubsystem::Get();
  if (!Subsystem || !Session) return false;
  FString Path;
  const TFuture<FQD_SaveResult> Written = Session->SaveSession(World, Slot, &Path);
  // The write runs in the background; its completion comes back through the engine's frames.
  while (!Written.IsReady() || Subsystem->GetNumPendingSaves() > 0) {
    TickEngine(Engine, 0.f);
    FPlatformProcess::YieldThread();
  }
  const FQD_SaveResult& Result = Written.Get();
  if (Result.bInPlace) {
    UE_LOG(LogHost, Error, "Wrote the world to %s: %s", *Path, *Result.Error);
    return false;
  }
  if (!Result.bSucceeded) {
    UE_LOG(LogHost, Error, "Could not save the world into '%s': %s", *FPaths::GetBaseFilename(Path), *Result.Error);
    return false;
  }
  Report("Saved world to %s", *Path);
  return true;
}

// Saves still being written in the background (an autosave, for one) complete, so that the
// summary names what is on disk.
void WaitForPendingSaves(UEngine* Engine) {
  const UQD_SaveSubsystem* Subsystem = UQD_SaveSubsystem::Get();
  const double Deadline = FPlatformTime::Seconds() + SaveWaitSeconds;
  while (Subsystem && Subsystem->GetNumPendingSaves() > 0 && FPlatformTime::Seconds() < Deadline) {
    TickEngine(Engine, 0.f);
    FPlatformProcess::YieldThread();
  }
}

// A client world of this process.
struct FLocalClient {
  UWorld* World = nullptr;
  UNetDriver* Driver = nullptr;
};

// The hosted world with what serves its players.
struct FHostedWorld : FKestruneHostedSession {
  TArray<FLocalClient> Clients;
};

// The start of hosting, as a player starts it from the menu: the game's session hosts the map
// (a new game, or one restored from the selected save), listening as the options ask; then the
// client worlds of this process join it over the loopback network.
bool HostWorld(UKestruneSessionSubsystem* Session, const FHostOptions& Options, FHostedWorld& Out) {
  FKestruneHostSettings Settings;
  Settings.WorldName = Options.WorldName;
  Settings.LoadSlot = Options.LoadSlot;
  Settings.SaveSlot = Options.SaveSlot;
  Settings.NewWorldSeed = Options.Seed;
  Settings.ListenAddress = Options.ListenAddress;
  Settings.ListenPort = Options.ListenPort;
  Settings.MaxPlayers = Options.MaxPlayers;
  Settings.ExtraPeers = ExtraPeers;
  Settings.bLocalClients = Options.NumClients > 0;
  Settings.NetTimeoutSeconds = Options.NetTimeoutSeconds;
  FString Error;
  if (!Session->HostSession(Settings, Out, Error)) {
    UE_LOG(LogHost, Error, "%s", *Error);
    return false;
  }
  UWorld* World = Out.World;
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
    Report("Map '%s': %d voxel worlds, %d player starts.", *MapPackage, VoxelWorlds, PlayerStarts);
  }
  if (!Out.RestoredFrom.IsEmpty()) Report("Loaded world from %s", *Out.RestoredFrom);
  // The host's own limit on players wins over the session's.
  if (const AGameModeBase* GameMode = World->GetAuthGameMode<AGameModeBase>(); GameMode && GameMode->GetGameSession()) {
    GameMode->GetGameSession()->MaxPlayers = Options.MaxPlayers;
  }
  if (Out.Enet) {
    Report("Listening on %s:%d for up to %d players.", *Out.Enet->GetAddress(), Out.Enet->GetPort(), Options.MaxPlayers);
  }
  for (int32 I = 0; I < Options.NumClients; ++I) {
    FLocalClient Client;
    // Each client is a player's game of its own, with its game instance, as a joining process is.
    UGameInstance* ClientInstance = GEngine ? GEngine->CreateGameInstance(Session->GetGameInstance()->GetClass()) : nullptr;
    Client.World = CreateGameWorld(ClientInstance, Options.WorldName, NM_Client);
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

// The server's own time per counted frame (its pacing wait left out), for the summary.
class FFrameTimes {
 public:
  void Add(double Seconds) {
    // A run until stopped keeps a bounded sample: every frame once it is full, one in two, ...
    if (++Seen % Stride != 0) return;
    Samples.push_back(Seconds);
    if (Samples.size() >= MaxSamples) {
      for (size_t Index = 0; Index * 2 < Samples.size(); ++Index) Samples[Index] = Samples[Index * 2];
      Samples.resize(Samples.size() / 2);
      Stride *= 2;
    }
  }
  FString Describe() const {
    if (Samples.empty()) return FString();
    TArray<double> Sorted = Samples;
    std::sort(Sorted.begin(), Sorted.end());
    const auto At = [&](double Share) { return Sorted[std::min(Sorted.size() - 1, size_t(Share * double(Sorted.size())))] * 1000.0; };
    return FString::Printf("Frame time: p50 %.2f ms, p99 %.2f ms (%llu frames)", At(0.5), At(0.99),
                           static_cast<unsigned long long>(Seen));
  }

 private:
  static constexpr size_t MaxSamples = 1 << 16;
  TArray<double> Samples;
  uint64 Seen = 0;
  uint64 Stride = 1;
};

// The play-through's controller for this host, started on the world that has started up and
// its client worlds; none outside a play-through.
UKestruneGauntletController_PlayThrough* StartPlayThrough(UGameInstance* GameInstance, const FHostOptions& Options,
                                                          const FHostedWorld& Hosted) {
  if (Options.PlayThroughPhase == 0) return nullptr;
  FGauntletFramework& Framework = FGauntletFramework::Get();
  if (!Framework.Start(GameInstance, UKestruneGauntletController_PlayThrough::StaticClass())) return nullptr;
  auto* Controller = Cast<UKestruneGauntletController_PlayThrough>(Framework.GetController());
  if (!Controller) return nullptr;
  TArray<UWorld*> ClientWorlds;
  for (const FLocalClient& Client : Hosted.Clients) ClientWorlds.push_back(Client.World);
  Controller->BeginPhase(Options.PlayThroughPhase == 1 ? EQD_PlayThroughPhase::Play : EQD_PlayThroughPhase::Reload,
                         Hosted.World, ClientWorlds);
  return Controller;
}

// Says which players joined, logged in again (a client that came back on a new connection keeps
// its controller) and left since the last frame.
class FPlayerRoster {
 public:
  void Update(UWorld* World) {
    std::erase_if(Players, [](const FEntry& Entry) {
      if (Entry.Controller.IsValid() && !Entry.Controller->IsActorBeingDestroyed()) return false;
      Report("Player '%s' (player %d) left.", *QD::Net::EscapePeerText(Entry.Name), Entry.PlayerId);
      return true;
    });
    for (APlayerController* Controller : TActorRange<APlayerController>(World)) {
      if (Controller->IsActorBeingDestroyed() || !Controller->GetPlayerState()) continue;
      const auto Known = std::find_if(Players.begin(), Players.end(), [Controller](const FEntry& Entry) {
        return Entry.Controller.Get() == Controller;
      });
      UNetConnection* Connection = Controller->GetNetConnection();
      if (Known != Players.end()) {
        if (Known->Connection.Get() != Connection) {
          Known->Connection = Connection;
          if (Connection) {
            Report("Player '%s' (player %d) logged in again.", *QD::Net::EscapePeerText(Known->Name), Known->PlayerId);
          }
        }
        continue;
      }
      // Players may share a name; their player ids tell them apart.
      const APlayerState* State = Controller->GetPlayerState();
      Players.push_back({Controller, Connection, State->GetPlayerName(), State->GetPlayerId()});
      Report("Player '%s' (player %d) joined.", *QD::Net::EscapePeerText(Players.back().Name), Players.back().PlayerId);
    }
  }

 private:
  struct FEntry {
    TWeakObjectPtr<APlayerController> Controller;
    TWeakObjectPtr<UNetConnection> Connection;
    FString Name;
    int32 PlayerId = 0;
  };
  TArray<FEntry> Players;
};
}  // namespace

int32 RunHost(const FHostOptions& Options) {
  // The play-through hosts twice; each of its hosts comes back here.
  if (Options.PlayThroughPhase == 0 && IsHostedGauntlet(Options.GauntletController)) return RunPlayThrough(Options);
  // A stop from the first moment is heard, and waits for the start-up like any other.
  InstallStopSignals();
  // Two hosts on one saved folder would autosave into the same saves.
  FSavedFolderLock SavedFolderLock;
  if (FString Error; !SavedFolderLock.Acquire(FPaths::ProjectSavedDir(), Error)) {
    UE_LOG(LogHost, Error, "%s", *Error);
    return ExitUsage;
  }
  if (Options.bFrontEnd) return RunFrontEnd(Options);
  if (!Options.GauntletController.IsEmpty() && Options.PlayThroughPhase == 0) return RunGauntlet(Options);
  const bool bPictureDebugWindows = !Options.DebugWindowsDir.IsEmpty();
  if (bPictureDebugWindows) DebugWindowsCapture::LoadModules();
  FGameProcess Process;
  if (!Process.Start(Options.bDeveloperConsole || Options.bOpenConsole)) return 1;
  if (!ApplyConsoleVariables(Options.ConsoleVariables)) return ExitUsage;
  FTerminalConsole Terminal;
  UEngine* Engine = Process.GetEngine();
  auto* GameInstance = Cast<UKestruneGameInstance>(Process.GetGameInstance());
  if (!GameInstance) return 1;
  FStartupReport Startup;
  const double StartSeconds = FPlatformTime::Seconds();
  FHostedWorld Hosted;
  UKestruneSessionSubsystem* Session = UKestruneSessionSubsystem::Get(GameInstance);
  if (!Session) return 1;
  // The online layer and the process go back to their defaults however hosting ends.
  struct FHostingScope {
    TWeakObjectPtr<UKestruneSessionSubsystem> Session;
    ~FHostingScope() {
      if (UKestruneSessionSubsystem* Hosting = Session.Get()) {
        Hosting->EndHosting();
      } else {
        QD::Online::SetNetTransport(nullptr);
        SetIsRunningDedicatedServer(false);
      }
    }
  } HostingScope{Session};
  if (!HostWorld(Session, Options, Hosted)) return 1;
  UWorld* World = Hosted.World;
  // The debug windows are known once the world's subsystems have registered them.
  if (bPictureDebugWindows) {
    if (const FString Problem = CheckDebugWindowNames(Options.OpenDebugWindows); !Problem.IsEmpty()) {
      UE_LOG(LogHost, Error, "%s", *Problem);
      return ExitUsage;
    }
    DebugWindowsCapture::OpenWindows(Options.OpenDebugWindows);
  }
  const bool bScreenshot = !Options.ScreenshotPath.IsEmpty();
  if (bScreenshot && !ScreenshotCapture::Begin(GameInstance, Options.WorldName)) return 1;
  // Console lines are read from the start; they run once start-up is over.
  if (Options.bConsole) Terminal.StartReading();

  // A server others join, a console, or a run until stopped keeps to the wall clock.
  const bool bUntilStopped = Options.Frames == 0 || Options.bConsole;
  const bool bPaced = Hosted.Enet || bUntilStopped;
  FFramePacer Pacer(Options.TickRate);
  FPlayerRoster Roster;
  const float DeltaSeconds = static_cast<float>(1.0 / Options.TickRate);
  int32 StartupFrames = 0;
  int32 FramesRun = 0;
  FFrameTimes FrameTimes;
  const auto OnFrame = [&] {
    Startup.Update(World, StartSeconds, static_cast<uint64>(StartupFrames));
    if (Hosted.Driver) Roster.Update(World);
  };

  // The frames asked for are played in a world that has started up, however fast this machine
  // builds it: until then frames run at the tick rate, on the wall clock, and are not counted.
  const auto IsStartupOver = [&] {
    if (!QD_HostStartup::IsStartupOver(World)) return false;
    return std::all_of(Hosted.Clients.begin(), Hosted.Clients.end(),
                       [](const FLocalClient& Client) { return QD_HostStartup::IsStartupOver(Client.World); });
  };
  {
    FFramePacer StartupPacer(Options.TickRate);
    const double Deadline = FPlatformTime::Seconds() + Options.StartupTimeoutSeconds;
    // A stop during start-up waits for it, so that the stop saves what a stop after it would.
    bool bStopHeard = false;
    while (!IsStartupOver()) {
      if (IsStopRequested() && !bStopHeard) {
        bStopHeard = true;
        Report("Stopping once the world's start-up has finished (at most %g seconds from the start), to save it.",
               Options.StartupTimeoutSeconds);
      }
      if (FPlatformTime::Seconds() >= Deadline) {
        Startup.SetTimedOut(Options.StartupTimeoutSeconds);
        UE_LOG(LogHost, Error, "The world's start-up did not finish in time (--startup-timeout %g).",
               Options.StartupTimeoutSeconds);
        break;
      }
      TickEngine(Engine, DeltaSeconds);
      ++StartupFrames;
      OnFrame();
      StartupPacer.WaitForNextFrame();
    }
  }
  FProcessLog::ReportUnconfigured();
  const bool bStartedUp = IsStartupOver() && QD_HostStartup::GetFailure(World).IsEmpty();
  if (bStartedUp) Report("World started up after %d frames; running.", StartupFrames);
  const bool bMapPictured = Options.MapPicturePath.IsEmpty() ||
                           (bStartedUp && MapPictureCapture::Write(World, Options.MapPicturePath, Options.MapPictureSize, Options.bMapPictureFog));

  if (bStartedUp && !IsStopRequested()) {
    UQD_ConsoleSubsystem* Panel = Options.bOpenConsole ? OpenDeveloperConsole(GameInstance, bScreenshot) : nullptr;
    for (const FString& Line : Options.ExecLines) {
      if (Panel && Panel->bVisible) {
        RunInPanel(Panel, World, Line);
      } else {
        FTerminalConsole::RunLine(World, Line);
      }
    }
    UKestruneGauntletController_PlayThrough* PlayThrough = StartPlayThrough(GameInstance, Options, Hosted);
    while ((bUntilStopped || FramesRun < Options.Frames) && !IsStopRequested() && !(PlayThrough && PlayThrough->IsPhaseOver())) {
      if (Options.bConsole) {
        Terminal.RunPendingLines(World);
        if (Terminal.IsInputOver()) break;
      }
      const double FrameStart = FPlatformTime::Seconds();
      TickEngine(Engine, DeltaSeconds);
      if (PlayThrough) FGauntletFramework::Get().Tick(DeltaSeconds);
      FrameTimes.Add(FPlatformTime::Seconds() - FrameStart);
      ++FramesRun;
      OnFrame();
      if (bPaced) Pacer.WaitForNextFrame();
    }
    if (PlayThrough && Options.PlayThroughPhase == 2) PlayThrough->FinishRun();
  } else if (Options.PlayThroughPhase != 0) {
    UKestruneGauntletController_PlayThrough::GetRecord().Failures.push_back("Start-up: the world did not start up");
  }
  const bool bStopped = IsStopRequested();
  if (bStopped) Report("Stopping after %d frames.", FramesRun);
  if (bStartedUp) Terminal.Finish(World);

  // The save is written while the players are still in the world. A host that is stopped
  // keeps the running game's save up to date, and so does a run that ends with players in it:
  // they leave into that save rather than into a staging copy the next start would have to
  // keep as a slot of its own.
  FString SaveSlot;
  if (FString Error; !Options.SaveSlot.IsEmpty() && !Session->SelectWorldOfSlot(Options.SaveSlot, Options.Seed, SaveSlot, Error)) {
    UE_LOG(LogHost, Error, "%s", *Error);
    return 1;
  }
  const UQD_SaveSubsystem* Saves = UQD_SaveSubsystem::Get();
  const bool bPlayersLeaving = bStartedUp && !DescribePlayers(World).empty();
  const bool bSaveRunningGame = SaveSlot.IsEmpty() && (bStopped || bPlayersLeaving) && Saves && Saves->IsASaveGameActive();
  FString WriteSlot = SaveSlot;
  FString Reload;
  const bool bWrite = !SaveSlot.IsEmpty() || bSaveRunningGame;
  if (bWrite) {
    if (SaveSlot.IsEmpty()) WriteSlot = Session->GetStopSlot(World, Reload);
    // Every save the run ends with says how to play it again.
    if (Reload.IsEmpty()) Reload = !Options.SaveSlot.IsEmpty() ? Options.SaveSlot : Options.LoadSlot;
    WaitUntilReadyToSave(Engine, World, Options.TickRate, OnFrame);
  }
  const bool bSaved = !bWrite || WriteSave(Engine, Session, World, WriteSlot);
  // The players still leave after it: their last saves go into the slot just written, not into
  // a staging copy that the next start would have to keep as a slot of its own.
  if (bWrite && bSaved && !WriteSlot.IsEmpty()) {
    if (UQD_SaveSubsystem* Subsystem = UQD_SaveSubsystem::Get()) {
      Subsystem->SetOutermostSaveObject(UQD_WorldSaveLoadObject::MakeWorldSave(World, WriteSlot));
    }
  }
  WaitForPendingSaves(Engine);
  const bool bSkyStripWritten = Options.SkyStripPath.IsEmpty() || SkyStripCapture::Write(World, Options.SkyStripPath);

  int32 Actors = 0;
  for (AActor* Actor : TActorRange<AActor>(World)) {
    (void)Actor;
    ++Actors;
  }
  Report("Hosted world '%s' (dedicated server): %d frames at %.0f Hz after %d start-up frames, %.2f seconds of game time, %d actors.",
         *Options.WorldName, FramesRun, Options.TickRate, StartupFrames, World->GetTimeSeconds(), Actors);
  if (!Options.LoadSlot.IsEmpty()) Report("  Loaded save: %s", *Options.LoadSlot);
  if (Hosted.Enet) Report("  Listening on: %s:%d", *Hosted.Enet->GetAddress(), Hosted.Enet->GetPort());
  for (const FString& Line : Startup.Describe(World)) Report("  %s", *Line);
  for (size_t Index = 0; Index < Hosted.Clients.size(); ++Index) {
    if (QD_WorldStartup::HasVoxelWorld(Hosted.Clients[Index].World)) {
      Report("  Client %d: %s", static_cast<int32>(Index + 1), *QD_PCGGenerationSummary::Describe(Hosted.Clients[Index].World));
    }
  }
  for (const FString& Line : QD_PlayThroughQueries::DescribeWorld(World)) Report("  %s", *Line);
  if (const FString Line = FrameTimes.Describe(); !Line.IsEmpty()) Report("  %s", *Line);
  for (const FString& Line : DescribePlayers(World)) Report("  %s", *Line);
  for (const FString& Line : QD_PopulationSummary::Describe(World)) Report("  %s", *Line);
  for (const FString& Line : QD_HostFingerprints::Describe(World)) Report("  %s", *Line);
  const bool bFingerprintsWritten =
      Options.FingerprintDumpDir.IsEmpty() || QD_HostFingerprints::Write(World, Options.FingerprintDumpDir);

  if (bWrite && bSaved && !Reload.IsEmpty()) Report("Load it again with: SkarnvikDruvels host --load %s", *Reload);
  // The picture says what the summary says first: the run, the seed, the players and the saves.
  FString PictureSummary = FString::Printf("%d frames at %.0f Hz, %.2f seconds of game time, %d actors.", FramesRun,
                                           Options.TickRate, World->GetTimeSeconds(), Actors);
  if (bScreenshot) {
    for (const FString& Line : Startup.Describe(World)) {
      if (Line.StartsWith("World seed:") || Line.StartsWith("Last save:") || Line.StartsWith("Last autosave:")) {
        PictureSummary += "\n" + Line;
      }
    }
    const TArray<FString> Players = DescribePlayers(World);
    PictureSummary += FString::Printf("\nPlayers: %d", Num(Players));
    for (const FString& Line : Players) PictureSummary += "\n  " + Line;
  }
  // Clients hear that the server is going before it goes.
  if (Hosted.Driver) Hosted.Driver->Shutdown();
  if (Hosted.Enet) Hosted.Enet->Flush(GoodbyeMilliseconds);

  const bool bScreenshotWritten =
      !bScreenshot || ScreenshotCapture::Write(GameInstance, Options.ScreenshotPath, PictureSummary, bPictureDebugWindows);
  const bool bPictured = bScreenshotWritten && (!bPictureDebugWindows || DebugWindowsCapture::WritePicture(Options.DebugWindowsDir));
  const bool bStartupSucceeded = IsStartupOver() && QD_HostStartup::GetFailure(World).IsEmpty();
  if (Options.PlayThroughPhase != 0) FGauntletFramework::Get().Stop();
  Process.Stop();
  if (bPictureDebugWindows) DebugWindowsCapture::UnloadModules();
  // A world whose start-up failed or never ended (a save that could not be restored, for one)
  // is no success.
  // A save that was not written (an autosave too) loses the players' progress: no clean run.
  const bool bNoSaveFailed = Startup.GetFailedSaves() == 0;
  if (!bNoSaveFailed) UE_LOG(LogHost, Error, "Saves of this run not written: %d.", Startup.GetFailedSaves());
  return bSaved && bNoSaveFailed && bPictured && bSkyStripWritten && bMapPictured && bStartupSucceeded &&
                 bFingerprintsWritten
             ? 0
             : 1;
}
