#include "JoinCommand.h"

#include <cstdio>
#include <limits>
#include <memory>

#include "Framework/GameModeBase.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Core/Threading.h"
#include "GameProcess.h"
#include "HostCommand.h"
#include "HostStartup.h"
#include "KestruneGame/Player/QD_LoadingPawn.h"
#include "KestruneGame/System/KestruneSessionSubsystem.h"
#include "KestruneGame/PCG/QD_PCGGenerationSummary.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "ProcessLog.h"
#include "Net/EnetTransport.h"
#include "Net/NetConnection.h"
#include "Net/NetDriver.h"
#include "Net/PeerText.h"
#include "Object/UObjectGlobals.h"
#include "Online/CommonUserSubsystem.h"
#include "World/Engine.h"
#include "World/URL.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogJoin, Log, All)

namespace {
// How long a leaving client waits for its goodbye to reach the server.
constexpr uint32 GoodbyeMilliseconds = 500;
// How long a host has to answer the connect before the join gives up on reaching it.
constexpr uint32 ConnectMilliseconds = 5000;

// The player has started up once their world has, and they hold the pawn they play: in a world
// that starts up, the loading pawn gives way to the player's character once the host's world
// has started up.
bool HasStartedUp(UWorld* World, const APawn* Pawn) {
  if (!Pawn || !QD_HostStartup::IsStartupOver(World)) return false;
  return !QD_WorldStartup::HasVoxelWorld(World) || !Pawn->IsA(AQD_LoadingPawn::StaticClass());
}
}  // namespace

FCommand AddJoinCommand(CLI::App& App, FCommonOptions& Common) {
  (void)Common;
  using namespace QD::CommandLine;
  auto Options = std::make_shared<FJoinOptions>();
  CLI::App* Join = App.add_subcommand("join", "Join a running host over ENet and play headless for a number of frames");
  Join->add_option("address", Options->Address, "The host as address:port")->required();
  Join->add_option("--frames", Options->Frames, "Frames to play (0: until SIGINT, SIGTERM or SIGHUP)")
      ->check(WholeNumber(0, std::numeric_limits<int32>::max()))
      ->capture_default_str();
  Join->add_option("--tick-rate", Options->TickRate, "Frames per second")->check(Number(1.0, 1000.0))->capture_default_str();
  Join->add_option("--world", Options->WorldName, "Map to play (default: the one the host names)");
  Join->add_option("--name", Options->PlayerName, "The player's name")
      ->check(CLI::Validator(
          [](std::string& Name) {
            return IsValidJoinPlayerName(Name) ? std::string()
                                               : std::string("1 to 64 bytes without control characters, '?' or '='");
          },
          "NAME"));
  Join->add_option("--net-timeout", Options->NetTimeoutSeconds, "Seconds of silence before the server counts as gone")
      ->check(Number(0.1, 3600.0))
      ->capture_default_str();
  Join->add_option("--startup-timeout", Options->StartupTimeoutSeconds,
                   "Seconds the login, the world around the player and their character may take")
      ->check(Number(1.0, 86400.0))
      ->capture_default_str();
  FCommand Command;
  Command.App = Join;
  Command.Check = [Options] {
    FString Host, Error;
    int32 Port = 0;
    if (!QD::Net::ParseHostAndPort(Options->Address, Host, Port, Error)) return "address: " + Error;
    return Options->WorldName.IsEmpty() ? FString() : CheckWorldMap(Options->WorldName);
  };
  Command.Run = [Options] { return RunJoin(*Options); };
  return Command;
}

bool ReadHostedMap(FEnetLink& Link, uint32 TimeoutMilliseconds, FString& OutWorldName) {
  if (!Link.WaitForGreeting(TimeoutMilliseconds)) {
    if (!Link.IsOpen()) return false;
    // A host that greets with nothing hosts the default world.
    OutWorldName = FHostOptions().WorldName;
    UE_LOG(LogJoin, Log, "The host did not name its map; joining '%s'.", *OutWorldName);
    return true;
  }
  // The greeting comes from the peer: only a map of this machine, as a travel address names one
  // (a plain name under "/Game/Maps/"), is taken.
  FURL URL;
  if (!FURL::Parse(Link.GetGreeting(), URL) || !URL.IsLocalInternal() || URL.Map.IsEmpty() || !URL.Op.empty() ||
      !URL.Portal.IsEmpty()) {
    return false;
  }
  OutWorldName = URL.GetMapShortName();
  Report("The host plays '%s'.", *QD::Net::EscapePeerText(URL.Map, 256));
  return true;
}

bool IsValidJoinPlayerName(const FString& Name) {
  return IsValidPlayerName(Name) && Name.find_first_of("?=") == std::string::npos;
}

int32 RunJoin(const FJoinOptions& Options) {
  FString Host, Error;
  int32 Port = 0;
  if (!QD::Net::ParseHostAndPort(Options.Address, Host, Port, Error)) {
    UE_LOG(LogJoin, Error, "Cannot join: %s.", *Error);
    return 1;
  }
  if (!Options.PlayerName.IsEmpty() && !IsValidJoinPlayerName(Options.PlayerName)) {
    UE_LOG(LogJoin, Error, "The player name may not be longer than 64 bytes or hold control characters, '?' or '='.");
    return 1;
  }
  FGameProcess Process;
  if (!Process.Start(false)) return 1;
  UEngine* Engine = Process.GetEngine();
  FEnetSettings Settings;
  Settings.TimeoutMilliseconds = static_cast<uint32>(Options.NetTimeoutSeconds * 1000.0);
  std::shared_ptr<FEnetLink> Link = QD::Net::ConnectEnet(Host, Port, Error, Settings);
  if (!Link) {
    UE_LOG(LogJoin, Error, "Cannot join %s:%d: %s", *Host, Port, *Error);
    return 1;
  }
  // A host that never answers the connect is not there: nobody listens at that address.
  const uint32 ConnectWait = std::min(ConnectMilliseconds, Settings.TimeoutMilliseconds);
  const bool bGreeted = Link->WaitForGreeting(ConnectWait);
  if (!bGreeted && !Link->IsConnected() && !Link->IsOpen()) {
    // The host answered the connect by closing it: it is there, but turned this one away.
    UE_LOG(LogJoin, Error, "Cannot join %s:%d: the host turned the connection away before the login (too many "
           "connections are joining it now, or it does not speak this game's protocol); try again shortly.", *Host, Port);
    return 1;
  }
  if (!bGreeted && !Link->IsConnected()) {
    UE_LOG(LogJoin, Error, "Cannot join %s:%d: could not reach the host (no answer within %.0f seconds; is a host listening there?).",
           *Host, Port, ConnectWait / 1000.0);
    return 1;
  }
  FString WorldName = Options.WorldName;
  if (WorldName.IsEmpty() && !ReadHostedMap(*Link, Settings.TimeoutMilliseconds, WorldName)) {
    UE_LOG(LogJoin, Error, "Cannot join %s:%d: %s", *Host, Port,
           Link->IsOpen() ? "the host named no map this game can play." : "the host did not answer.");
    return 1;
  }
  UKestruneSessionSubsystem* Session = UKestruneSessionSubsystem::Get(Process.GetGameInstance());
  if (!Session) return 1;
  // The player's id stays the same from run to run, so that the server knows a returning player.
  FString JoinOptions = Options.PlayerName.IsEmpty() ? FString() : "?Name=" + Options.PlayerName;
  // The secret beside the id lets this machine take its own player over after a crash; no
  // other client can.
  if (const QD::Online::FStoredUser User = QD::Online::LoadOrCreateStoredUser(Options.PlayerName); User.Id.IsValid()) {
    JoinOptions += "?Id=" + User.Id.ToString();
    if (!User.Secret.IsEmpty()) JoinOptions += "?Secret=" + User.Secret;
  }
  // The game instance's session joins, as a player's game joins from its menu.
  UNetDriver* Driver = nullptr;
  UWorld* World = Session->JoinSession(WorldName, Link, JoinOptions, Options.NetTimeoutSeconds, Driver, Error);
  if (!World) {
    UE_LOG(LogJoin, Error, "Cannot join %s:%d: %s", *Host, Port, *Error);
    return 1;
  }
  Report("Joining %s:%d.", *Host, Port);

  InstallStopSignals();
  FFramePacer Pacer(Options.TickRate);
  const float DeltaSeconds = static_cast<float>(1.0 / Options.TickRate);
  bool bLoggedIn = false;
  bool bLost = false;
  FString CloseReason;
  TWeakObjectPtr<APawn> ReportedPawn;
  // As on the host, the frames asked for are played once the player has started up, however
  // long the host takes to build its world: until then frames run at the tick rate and are not
  // counted.
  bool bStartedUp = false;
  bool bStartupTimedOut = false;
  int32 StartupFrames = 0;
  int32 FramesRun = 0;
  const double StartupDeadline = FPlatformTime::Seconds() + Options.StartupTimeoutSeconds;
  while ((Options.Frames == 0 || FramesRun < Options.Frames) && !IsStopRequested()) {
    TickEngine(Engine, DeltaSeconds);
    if (bStartedUp) ++FramesRun;
    else ++StartupFrames;
    UNetConnection* Connection = Driver->GetServerConnection();
    auto* Controller = Cast<APlayerController>(Connection ? Connection->GetOwningActor() : nullptr);
    if (!bLoggedIn && Driver->HasJoined() && Controller) {
      bLoggedIn = true;
      Report("Logged in to %s:%d as %s.", *Host, Port, *QD::Net::EscapePeerText(Controller->GetName()));
    }
    APawn* Pawn = Controller ? Controller->GetPawn() : nullptr;
    if (Pawn && ReportedPawn.Get() != Pawn) {
      ReportedPawn = Pawn;
      Report("The player's pawn %s (%s) arrived at %s.", *QD::Net::EscapePeerText(Pawn->GetName()),
             *Pawn->GetClass()->GetName(), *Pawn->GetActorLocation().ToString());
    }
    if (!Connection || Connection->IsClosed()) {
      Report("The connection to %s:%d closed.", *Host, Port);
      // A host that closes the connection says why; one that was killed or cut off says nothing.
      if (Connection) CloseReason = Connection->GetPeerCloseReason();
      bLost = CloseReason.IsEmpty();
      if (bLost) Report("The connection to %s:%d was lost: the host said nothing.", *Host, Port);
      break;
    }
    if (!bStartedUp && bLoggedIn && HasStartedUp(World, Pawn)) {
      bStartedUp = true;
      Report("Started up after %d frames; playing.", StartupFrames);
    }
    if (!bStartedUp && FPlatformTime::Seconds() >= StartupDeadline) {
      bStartupTimedOut = true;
      UE_LOG(LogJoin, Error, "The player's start-up did not finish in time (--startup-timeout %g).",
             Options.StartupTimeoutSeconds);
      break;
    }
    Pacer.WaitForNextFrame();
  }
  if (!bLoggedIn) {
    // A join that never got in has no world to sum up: what happened is the whole report.
    const FString What = !CloseReason.IsEmpty()
                             ? FString::Printf("the host refused the login: %s", *QD::Net::EscapePeerText(CloseReason, 256))
                         : bLost ? FString("the host closed the connection before the login finished")
                                 : FString::Printf("the login did not finish within %d frames", StartupFrames);
    Report("Did not join %s:%d: %s", *Host, Port, *What);
    UE_LOG(LogJoin, Error, "Cannot join %s:%d: %s", *Host, Port, *What);
    Driver->Shutdown();
    Link->Flush(GoodbyeMilliseconds);
    return 1;
  }
  Report("Joined %s:%d: %d frames at %.0f Hz after %d start-up frames, %.2f seconds of game time.", *Host, Port,
         FramesRun, Options.TickRate, StartupFrames, World->GetTimeSeconds());
  if (QD_WorldStartup::HasVoxelWorld(World)) Report("  %s", *QD_PCGGenerationSummary::Describe(World));
  for (const FString& Line : DescribePlayers(World)) Report("  %s", *Line);
  // The server hears that this player leaves rather than waiting for a timeout.
  Driver->Shutdown();
  Link->Flush(GoodbyeMilliseconds);
  return bLoggedIn && !bLost && !bStartupTimedOut ? 0 : 1;
}
