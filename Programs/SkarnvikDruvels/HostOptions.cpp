// The "host" command's options and the checks of what they name, made before anything runs.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <tuple>

#include "Core/Console.h"
#include "Core/FileManager.h"
#include "Core/Json.h"
#include "Core/Paths.h"
#include "DebugWindowsCapture.h"
#include "HostCommand.h"
#include "KestruneGame/World/QD_WorldLifecycleSubsystem.h"
#include "Net/EnetTransport.h"
#include "QD_SaveTypes.h"
#include "World/MapLoader.h"

DEFINE_LOG_CATEGORY_STATIC(LogHostOptions, Log, All)

namespace {
// An empty list reads as "none", so a message that ends with the known names still says something
// after its colon.
FString JoinNames(const TArray<FString>& Names) {
  FString Text;
  for (const FString& Name : Names) Text += (Text.IsEmpty() ? "" : ", ") + Name;
  return Text.IsEmpty() ? FString("none") : Text;
}

// The maps of the content folder, by short name.
TArray<FString> FindMapNames() {
  TArray<FString> Files;
  const FString Folder = FPaths::Combine(FPaths::ProjectContentDir(), "Maps");
  IFileManager::Get().FindFiles(Files, Folder, "*.json");
  TArray<FString> Names;
  for (const FString& File : Files) {
    // Only what the map loader reads: a FIFO or a device of that name is no map.
    if (IFileManager::Get().GetStatData(FPaths::Combine(Folder, File)).bIsRegularFile) {
      Names.push_back(FPaths::GetBaseFilename(File));
    }
  }
  // Sorting gives the list in CheckWorldMap's message a fixed order, whatever order the folder was
  // read in.
  std::sort(Names.begin(), Names.end());
  return Names;
}

// The world's metadata file when it is catalogued on disk; empty when not.
FString FindWorldMetadata(const FString& WorldName) {
  const FString Folder = QD_WorldLifecycle::GetWorldFolderPath(WorldName);
  // A name that yields no world folder counts as a world that is not catalogued. Without this
  // return the metadata file would be looked for under an empty folder, which is no world's.
  if (Folder.IsEmpty()) return FString();
  const FString Root = QD_SaveLoad::GetSaveGamesDirectory();
  const FString Path = QD_SaveLoad::ResolveExistingCase(
      Root, QD_SaveLoad::NormalizePath(FPaths::Combine(Folder, QD_WorldLifecycle::MetadataFileName)));
  return FPaths::FileExists(Path) ? Path : FString();
}

// The seed a catalogued world's metadata records; 0 when it records none.
int32 ReadWorldSeed(const FString& MetadataPath) {
  FString Text;
  TSharedPtr<FJsonObject> Object;
  // The 0 stays when the file cannot be read or parsed. CheckHostOptions compares it with a seed
  // that is not 0, so a world with such metadata refuses every --seed.
  int32 Seed = 0;
  if (FFileHelper::LoadFileToString(Text, MetadataPath) && FJsonSerializer::Deserialize(Text, Object) && Object) {
    Object->TryGetNumberField("WorldSeed", Seed);
  }
  return Seed;
}

// Splits the name at its first slash into world and slot, then looks for the slot's own document.
// The result is empty when the save exists and otherwise the message for the user; the other
// checks here answer the same way. For "Isle/Day3" the slash is at 4, so World is "Isle", Slot is
// "Day3", and the file is Day3/Day3.json in the world's folder. A plain "Day3" is looked for in
// the save root.
FString CheckLoad(const FString& SaveName) {
  const std::size_t Slash = SaveName.find('/');
  const FString World = Slash == std::string::npos ? FString() : SaveName.Left(static_cast<int32>(Slash));
  const FString Slot = Slash == std::string::npos ? SaveName : SaveName.Mid(static_cast<int32>(Slash) + 1);
  const FString Root = QD_SaveLoad::GetSaveGamesDirectory();
  FString Folder = Root;
  if (!World.IsEmpty()) {
    // The world is checked first, so that a mistyped world name is told as such and not as a
    // missing save.
    if (FindWorldMetadata(World).IsEmpty()) {
      return "--load: there is no world '" + EscapeForLog(World) + "' in " + Root + " (--load names a save that exists)";
    }
    Folder = QD_WorldLifecycle::GetWorldFolderPath(World);
  }
  const FString Path =
      QD_SaveLoad::ResolveExistingCase(Root, QD_SaveLoad::NormalizePath(FPaths::Combine(Folder, Slot, Slot + ".json")));
  if (FPaths::FileExists(Path)) return FString();
  return "--load: there is no save '" + EscapeForLog(SaveName) + "' (" + Path + " does not exist)";
}

// Binds the listener's address and port for a moment, so that a port in use or an address of
// another machine is told before any world exists.
FString CheckListener(const FString& Address, int32 Port) {
  // Only IPv4 datagram addresses are asked for, which is what makes the cast of ai_addr to
  // sockaddr_in below valid.
  addrinfo Hints{};
  Hints.ai_family = AF_INET;
  Hints.ai_socktype = SOCK_DGRAM;
  addrinfo* Found = nullptr;
  if (::getaddrinfo(Address.c_str(), nullptr, &Hints, &Found) != 0 || !Found) {
    return "--address: '" + EscapeForLog(Address) + "' is no address this machine can find";
  }
  // The first address found is copied out, because freeaddrinfo releases the list that Found
  // points into.
  sockaddr_in Local = *reinterpret_cast<const sockaddr_in*>(Found->ai_addr);
  ::freeaddrinfo(Found);
  // The port is stored in network byte order. Port 0 lets the system pick a free one, so the bind
  // then tests just the address.
  Local.sin_port = htons(static_cast<uint16_t>(Port));
  const int Socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (Socket < 0) return FString();  // the listener itself will say why
  // A pass holds for this moment only: the close below gives the port back, and another process
  // can take it before the listener binds.
  const int Result = ::bind(Socket, reinterpret_cast<const sockaddr*>(&Local), sizeof(Local));
  // errno is saved before close, which may overwrite it.
  const int Error = errno;
  ::close(Socket);
  if (Result == 0) return FString();
  const FString Where = FString::Printf("%s:%d", *EscapeForLog(Address), Port);
  switch (Error) {
    case EADDRINUSE: return "cannot listen on " + Where + ": the port is in use (is another host running there?)";
    case EADDRNOTAVAIL: return "cannot listen on " + Where + ": " + EscapeForLog(Address) + " is not an address of this machine";
    case EACCES: return "cannot listen on " + Where + ": the port needs privileges this user lacks";
    default: return "cannot listen on " + Where + ": " + std::strerror(Error);
  }
}
}  // namespace

FString CheckWorldMap(const FString& WorldName) {
  // Without its content the run says so itself (status 1): there are no maps to check against.
  if (!FPaths::DirectoryExists(FPaths::ProjectContentDir())) return FString();
  // The file name comes from the map loader itself, so the check follows the loader's rule for
  // turning a map name into a file. An empty result counts as no such map.
  const FString MapFile = FMapLoader::GetMapFilename("/Game/Maps/" + WorldName);
  if (!MapFile.IsEmpty() && FPaths::FileExists(MapFile)) return FString();
  return "--world: there is no map '" + EscapeForLog(WorldName) + "'; the maps are: " + JoinNames(FindMapNames());
}

// Stops at the first name that matches no window and lists the windows there are. An empty list of
// names passes.
FString CheckDebugWindowNames(const TArray<FString>& WindowNames) {
  const TArray<FString> Names = DebugWindowsCapture::GetWindowNames();
  for (const FString& Name : WindowNames) {
    const bool bKnown =
        std::any_of(Names.begin(), Names.end(), [&](const FString& Known) { return QD::Ascii::Equals(Known, Name); });
    if (!bKnown) {
      return "--open-debug-window: there is no debug window '" + EscapeForLog(Name) + "'; the debug windows are: " +
             JoinNames(Names);
    }
  }
  return FString();
}

FString CheckConsoleVariableAssignment(const FString& Assignment) {
  // Only the first '=' separates name and value: "a.b=x=y" gives the name "a.b" and the value
  // "x=y". ApplyConsoleVariables splits at the same place.
  const size_t Equals = Assignment.find('=');
  const FString Name = Equals == FString::npos ? Assignment : FString(Assignment.substr(0, Equals));
  // The test for an empty name is needed because all_of is true for an empty range, so "=5" would
  // otherwise pass.
  const bool bNameOk = !Name.IsEmpty() && std::all_of(Name.begin(), Name.end(), [](char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '.' || C == '_';
  });
  if (Equals == FString::npos || !bNameOk) {
    return "--cvar: '" + EscapeForLog(Assignment) + "' is not name=value (a name of letters, digits, '.' and '_')";
  }
  // Equals is a real position by now, so the range starts at the end at the latest, and "a.b="
  // passes with an empty value. The cast to uint8 keeps bytes from 0x80 up, as in UTF-8 text, from
  // being negative where char is signed and so being taken for control characters.
  const bool bValueOk = std::none_of(Assignment.begin() + static_cast<std::ptrdiff_t>(Equals) + 1, Assignment.end(),
                                     [](char C) { return static_cast<uint8>(C) < 0x20 || C == 0x7F; });
  // The name is printed without EscapeForLog from here on, since it has passed the character test
  // above.
  if (!bValueOk) return "--cvar: the value of '" + Name + "' holds control characters";
  if (!IConsoleManager::Get().FindConsoleVariable(Name.c_str())) {
    return "--cvar: there is no console variable '" + Name + "'";
  }
  return FString();
}

// Sets the variables in the order given and stops at the first one that fails. Those set before it
// keep their new values, so false means that the list may have been applied in part.
bool ApplyConsoleVariables(const TArray<FString>& Assignments) {
  for (const FString& Assignment : Assignments) {
    const size_t Equals = Assignment.find('=');
    // The check is repeated here because the lines below rely on it: Equals must be a real
    // position, and the variable must exist, since the pointer found is used without a null test.
    if (const FString Problem = CheckConsoleVariableAssignment(Assignment); !Problem.IsEmpty()) {
      UE_LOG(LogHostOptions, Error, "%s", *Problem);
      return false;
    }
    const FString Name = Assignment.substr(0, Equals);
    const FString Value = Assignment.substr(Equals + 1);
    IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Name.c_str());
    // Set can still refuse a value, since the check looks at its characters and not at whether it
    // suits the variable.
    if (!Variable->Set(Value, ECVF_SetByCommandline)) {
      UE_LOG(LogHostOptions, Error, "--cvar: %s does not take the value '%s'.", *Name, *EscapeForLog(Value));
      return false;
    }
    // The text is read back from the variable, so the log shows what it now holds and not just
    // what was typed.
    UE_LOG(LogHostOptions, Display, "Console variable %s = '%s' (from the command line).", *Name, *Variable->GetString());
  }
  return true;
}

// A picture or dump named on the command line: its folder is made now, as the user named it,
// so that a path that cannot be written is told before any world exists, alike for every option.
FString CheckOutputPath(const char* Option, const FString& Path, bool bFolder) {
  // An empty path means there is nothing to write for this option, so no folder is made.
  if (Path.IsEmpty()) return FString();
  namespace fs = std::filesystem;
  const fs::path Named(Path.c_str());
  std::error_code Error;
  // The overloads that take an error_code report through it where the others would throw. A path
  // that does not exist yet is not a directory, so it passes the next test.
  const fs::file_status Status = fs::status(Named, Error);
  if (!bFolder && fs::is_directory(Status)) return FString::Printf("%s: '%s' is a folder, not a file", Option, *EscapeForLog(Path));
  // For a file only its folder has to exist: "out/a.png" gives "out". A bare "a.png" has an empty
  // parent, which means the current folder, and there is nothing to make.
  const fs::path Folder = bFolder ? Named : Named.parent_path();
  if (Folder.empty()) return FString();
  fs::create_directories(Folder, Error);
  // What counts is whether the folder is there afterwards. The result of create_directories would
  // not do, as it is also false for a folder that existed before. When a plain file has that name,
  // this call leaves Error clear and the fixed text is used.
  if (!fs::is_directory(Folder, Error)) {
    return FString::Printf("%s: the folder '%s' cannot be made: %s", Option, *EscapeForLog(FString(Folder.string())),
                           Error ? Error.message().c_str() : "it is not a folder");
  }
  return FString();
}

// Runs the checks in turn and returns the first problem found, or empty text when there is none.
// It is not free of effects: the output folders are made first, so they can remain on disk even
// though a later check refuses the run.
FString CheckHostOptions(const FHostOptions& Options) {
  // The first entry spells out the tuple type, which the braced entries after it take on. The
  // paths are held by reference into Options and are not copied.
  for (const auto& [Option, Path, bFolder] : {std::tuple<const char*, const FString&, bool>{"--screenshot", Options.ScreenshotPath, false},
                                              {"--sky-strip", Options.SkyStripPath, false},
                                              {"--map-picture", Options.MapPicturePath, false},
                                              {"--debug-windows", Options.DebugWindowsDir, true}}) {
    if (FString Problem = CheckOutputPath(Option, Path, bFolder); !Problem.IsEmpty()) return Problem;
  }
  for (const FString& Assignment : Options.ConsoleVariables) {
    if (FString Problem = CheckConsoleVariableAssignment(Assignment); !Problem.IsEmpty()) return Problem;
  }
  if (FString Problem = CheckWorldMap(Options.WorldName); !Problem.IsEmpty()) return Problem;
  if (!Options.LoadSlot.IsEmpty()) {
    if (FString Problem = CheckLoad(Options.LoadSlot); !Problem.IsEmpty()) return Problem;
  }
  // Only a world's metadata keeps a seed; a game outside a world plays the seed its start-up
  // draws on every load alike, so a seed given for it would be lost with its first save.
  if (Options.Seed != 0 && Options.SaveSlot.find('/') == std::string::npos) {
    return "--seed: a seed is kept in a world's metadata; give it with --save <world>/<slot> of a new world";
  }
  if (Options.Seed != 0) {
    // The slash is certain to exist here, because the test above has returned for a save name
    // without one. "Isle/Day1" gives the world "Isle".
    const FString World = Options.SaveSlot.Left(static_cast<int32>(Options.SaveSlot.find('/')));
    const FString Metadata = FindWorldMetadata(World);
    // Giving the recorded seed again is allowed, so the same command can be repeated: with 42 on
    // disk, --seed 42 passes and --seed 7 is refused. A world without metadata counts as new and
    // takes any seed.
    if (!Metadata.IsEmpty() && ReadWorldSeed(Metadata) != Options.Seed) {
      return FString::Printf("--seed: the world '%s' exists with the seed %d; another seed is for a new world", *EscapeForLog(World),
                             ReadWorldSeed(Metadata));
    }
  }
  // A negative port means that no listener is wanted, while 0 is a real request and is probed too.
  if (Options.ListenPort >= 0) return CheckListener(Options.ListenAddress, Options.ListenPort);
  return FString();
}

// Declares the options and their single-value checks, and returns a command whose Check and Run
// share one FHostOptions. Nothing is read here: CLI11 fills the fields when it parses, so Check
// and Run give sense only after that. Rules that need the disk, the network or several options
// together are left to CheckHostOptions.
FCommand AddHostCommand(CLI::App& App, FCommonOptions& Common) {
  (void)Common;
  using namespace QD::CommandLine;
  constexpr int64 MaxInt = std::numeric_limits<int32>::max();
  // CLI11 keeps references to these fields, which must therefore outlive this function. The two
  // lambdas at the end each hold a share in the object and so keep it alive for as long as the
  // command exists.
  auto Options = std::make_shared<FHostOptions>();
  CLI::App* Host = App.add_subcommand("host", "Host a world headless: start it up, run a number of frames, then print a summary");
  // The pointer is kept for a later excludes. An option has to be registered before another can
  // name it in needs or excludes, so the order of these calls matters.
  CLI::Option* Frames =
      Host->add_option("--frames", Options->Frames, "Frames to run once the world has started up (0: until SIGINT, SIGTERM or SIGHUP)")
          ->check(WholeNumber(0, MaxInt))
          ->capture_default_str();
  Host->add_option("--tick-rate", Options->TickRate, "Frames per second of game time")->check(Number(1.0, 1000.0))->capture_default_str();
  Host->add_option("--world", Options->WorldName, "The map to host, one of Content/Maps")->capture_default_str();
  CLI::Option* Load =
      Host->add_option("--load", Options->LoadSlot, "Save to restore the world from at the start: <slot> or <world>/<slot>")
          ->check(SaveName());
  Host->add_option("--save", Options->SaveSlot, "Save to write the world into at the end: <slot> or <world>/<slot>")->check(SaveName());
  // 0 is outside the range because CheckHostOptions reads it as no seed given. Together with
  // --load the option is refused while parsing.
  Host->add_option("--seed", Options->Seed, "The seed of the new world --save <world>/<slot> makes (default: drawn at random)")->check(WholeNumber(1, 32767))->excludes(Load);
  CLI::Option* DebugWindows =
      Host->add_option("--debug-windows", Options->DebugWindowsDir, "Folder for a picture of the open debug windows");
  Host->add_option("--screenshot", Options->ScreenshotPath, "PNG of the host's summary screen at the end");
  Host->add_option("--sky-strip", Options->SkyStripPath, "PNG of one game day of light at the end, a column per game minute");
  // The generated world's map.
  CLI::Option* MapPicture =
      Host->add_option("--map-picture", Options->MapPicturePath, "PNG of the generated world's map once start-up is done");
  Host->add_option("--map-picture-size", Options->MapPictureSize, "Pixels on each side of the map picture")
      ->check(WholeNumber(16, 4096))
      ->needs(MapPicture)
      ->capture_default_str();
  Host->add_flag("--map-picture-fog", Options->bMapPictureFog, "Shade the parts of the map picture still under the fog of war")
      ->needs(MapPicture);
  Host->add_option("--open-debug-window", Options->OpenDebugWindows, "Debug window to open (with --debug-windows)")->needs(DebugWindows);
  // With expected(1) each --exec takes a single value and does not swallow the words after it.
  // TakeAll keeps the values of all repeats, where other policies would keep one or report an
  // error. The --cvar option works the same way.
  Host->add_option("--exec", Options->ExecLines, "Console line to run once start-up is ready (repeatable)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  // The exclusion looks at whether --frames was typed, so its default value does not clash with
  // --console.
  Host->add_flag("--console", Options->bConsole, "Read console lines from standard input until its end or 'quit'")->excludes(Frames);
  Host->add_flag("--developer-console", Options->bDeveloperConsole, "Switch the interactive developer console on");
  Host->add_flag("--open-console", Options->bOpenConsole,
                 "Open the developer console's panel once start-up is ready; --exec lines then run in it");
  CLI::Option* FrontEnd =
      Host->add_flag("--front-end", Options->bFrontEnd, "Start on the front-end map and run the front end instead of hosting");
  Host->add_option("--gauntlet", Options->GauntletController,
                   "Run the automated test states of this controller class instead of hosting; the run's exit code ends the process")
      ->check(CLI::Validator(
          [](std::string& Name) {
            // A CLI11 validator accepts a value by returning empty text; other text is the error
            // shown. The cast to unsigned char is needed because isalnum is undefined for negative
            // values other than EOF.
            const bool bPlain = !Name.empty() && Name.size() <= 128 &&
                                std::all_of(Name.begin(), Name.end(), [](char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; });
            return bPlain ? std::string() : std::string("expected a class name of letters, digits and '_'");
          },
          "CLASS"))
      ->excludes(FrontEnd);
  // The settings screen's page, opened over the main menu (for --screenshot).
  Host->add_option("--settings", Options->SettingsPage, "Open the settings screen on this page over the main menu")
      ->check(CLI::IsMember({"Accessibility", "Video", "Gamma", "Audio", "Controls"}))
      ->needs(FrontEnd);
  // The gamma calibration the video page's button opens, over the settings screen.
  Host->add_flag("--gamma-calibration", Options->bGammaCalibration,
                 "Open the gamma calibration over the settings screen (with --settings)")
      ->needs("--settings");
  const CLI::Validator HostName(
      [](std::string& Name) {
        return QD::Net::IsValidHostName(Name) ? std::string()
                                              : std::string("expected an IPv4 address or a host name of letters, digits, '-' and '.'");
      },
      "HOST");
  CLI::Option* Listen = Host->add_option("--listen", Options->ListenPort, "Listen for players over ENet on this UDP port (0: any free port)")
                            ->check(WholeNumber(0, 65535));
  Host->add_option("--address", Options->ListenAddress, "Address the listener binds (with --listen)")
      ->check(HostName)
      ->needs(Listen)
      ->capture_default_str();
  Host->add_option("--clients", Options->NumClients, "Client worlds of this process to join over the loopback driver")
      ->check(WholeNumber(0, 64));
  Host->add_option("--max-players", Options->MaxPlayers, "Players the listener makes room for")
      ->check(WholeNumber(1, 64))
      ->capture_default_str();
  Host->add_option("--net-timeout", Options->NetTimeoutSeconds, "Seconds of silence before a client is logged out")
      ->check(Number(0.1, 3600.0))
      ->capture_default_str();
  Host->add_option("--startup-timeout", Options->StartupTimeoutSeconds, "Seconds the world's start-up may take")
      ->check(Number(1.0, 86400.0))
      ->capture_default_str();

  // Console variables are set before any world is made, so that what a world reads when it is
  // created (the generation profiler's switch, for one) sees them.
  Host->add_option("--cvar", Options->ConsoleVariables, "Console variable to set before any world is made, as name=value (repeatable)")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  Host->add_option("--fingerprint-dump", Options->FingerprintDumpDir,
                   "Folder for the generation fingerprints as JSON at the end (with qd.PCG.Capture and ks.PCGProfiler.Fingerprint)");

  FCommand Command;
  Command.App = Host;
  // The lambda copies the shared pointer and not the options, so it sees the values parsed after
  // this function has returned.
  Command.Check = [Options] { return CheckHostOptions(*Options); };
  Command.Run = [Options] { return RunHost(*Options); };
  return Command;
}
