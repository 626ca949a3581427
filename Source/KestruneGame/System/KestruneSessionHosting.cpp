// The session's hosting, joining, loading and saving: what a player's game does from its menu,
// done for a host or a joining process.

#include <random>

#include "Core/Paths.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "KestruneGame/Save/QD_StagingCopy.h"
#include "KestruneGame/System/KestruneGameInstance.h"
#include "KestruneGame/System/KestruneSessionSubsystem.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "KestruneGame/World/QD_WorldLifecycleSubsystem.h"
#include "Net/EnetTransport.h"
#include "Net/NetDriver.h"
#include "Object/UObjectGlobals.h"
#include "Online/CommonSessionSubsystem.h"
#include "Online/EnetOnlineTransport.h"
#include "Online/OnlineNetTransport.h"
#include "QD_SaveSubsystem.h"
#include "QD_SaveTypes.h"
#include "QD_TimeOfDaySubsystem.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/MapLoader.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogKestruneSession, Log, All)

namespace {
// The empty map a host starts in before it hosts its world.
const FString EntryMap = "/Game/Maps/Entry";

int32 DrawNewWorldSeed() {
  std::random_device Source;
  return std::uniform_int_distribution<int32>(1, 32767)(Source);
}
}  // namespace

UWorld* UKestruneSessionSubsystem::CreateMapWorld(UGameInstance* GameInstance, const FString& WorldName, ENetMode NetMode) {
  // The map's placed actors join the persistent level as the world is created, before play.
  const FString MapPackage = "/Game/Maps/" + WorldName;
  const FString MapFile = FMapLoader::GetMapFilename(MapPackage);
  const bool bHasMap = !MapFile.IsEmpty() && FPaths::FileExists(MapFile);
  bool bMapLoaded = true;
  FWorldCreationParams CreationParams;
  CreationParams.WorldType = EWorldType::Game;
  CreationParams.NetMode = NetMode;
  CreationParams.GameInstance = GameInstance;
  CreationParams.WorldName = FName(WorldName);
  if (bHasMap) {
    CreationParams.SpawnLevelActors = [&](UWorld& NewWorld) { bMapLoaded = FMapLoader::LoadMap(NewWorld, MapPackage) >= 0; };
  } else {
    UE_LOG(LogKestruneSession, Log, "The world '%s' has no map in the content folder; it starts empty.", *WorldName);
  }
  UWorld* World = UWorld::CreateWorld(CreationParams);
  if (!World || !bMapLoaded) {
    UE_LOG(LogKestruneSession, Error, "Could not create the world '%s'.", *WorldName);
    if (World) World->DestroyWorld();
    return nullptr;
  }
  return World;
}

void UKestruneSessionSubsystem::ApplyNetTimeout(UNetDriver* Driver, double TimeoutSeconds) {
  if (!Driver) return;
  FNetDriverSettings& Settings = Driver->GetSettings();
  Settings.ConnectionTimeoutSeconds = TimeoutSeconds;
  // Each end speaks often enough that a quiet world never looks like a silent peer.
  Settings.KeepAliveIntervalSeconds = std::min(Settings.KeepAliveIntervalSeconds, TimeoutSeconds / 4.0);
}

bool UKestruneSessionSubsystem::SelectWorldOfSlot(const FString& SlotPath, int32 NewWorldSeed, FString& OutSlot,
                                                  FString& OutError, bool bMayCreate) {
  OutSlot = SlotPath;
  const int32 Slash = SlotPath.Find("/");
  if (Slash == INDEX_NONE) return true;
  const FString WorldName = SlotPath.Left(Slash);
  OutSlot = SlotPath.Mid(Slash + 1);
  FString Reason;
  if (!QD_SaveLoad::IsValidSaveName(WorldName, /*bAllowSubfolders=*/false, &Reason) ||
      !QD_SaveLoad::IsValidSaveName(OutSlot, /*bAllowSubfolders=*/false, &Reason)) {
    OutError = FString::Printf("The save '%s' is not '<world>/<slot>': %s.", *SlotPath, *Reason);
    return false;
  }
  UQD_WorldLifecycleSubsystem* Lifecycle = UQD_WorldLifecycleSubsystem::Get(GetGameInstance());
  if (!Lifecycle) return true;
  for (const FQD_WorldInfo& Info : Lifecycle->GetMetaDataFiles()) {
    if (Info.Name.Equals(WorldName, ESearchCase::IgnoreCase)) {
      Lifecycle->SetWorldInfo(Info);
      return true;
    }
  }
  if (!bMayCreate) {
    OutError = FString::Printf("There is no world '%s' to load from.", *EscapeForLog(WorldName));
    return false;
  }
  Lifecycle->CreateNewWorldInfo(WorldName, NewWorldSeed != 0 ? NewWorldSeed : DrawNewWorldSeed());
  if (!Lifecycle->GetWorldInfo().Name.Equals(WorldName, ESearchCase::IgnoreCase)) {
    OutError = FString::Printf("Could not create the world '%s'.", *WorldName);
    return false;
  }
  return true;
}

bool UKestruneSessionSubsystem::HostSession(const FKestruneHostSettings& Settings, FKestruneHostedSession& Out,
                                            FString& OutError) {
  auto* GameInstance = Cast<UKestruneGameInstance>(GetGameInstance());
  if (!GameInstance) {
    OutError = "The game instance is not the game's own.";
    return false;
  }
  // The world's seed and folder come from the current world, chosen before the world starts.
  FString LoadSlot, SaveSlot;
  if (!Settings.SaveSlot.IsEmpty() && Settings.LoadSlot.IsEmpty() &&
      !SelectWorldOfSlot(Settings.SaveSlot, Settings.NewWorldSeed, SaveSlot, OutError)) {
    return false;
  }
  if (!Settings.LoadSlot.IsEmpty() &&
      !SelectWorldOfSlot(Settings.LoadSlot, Settings.NewWorldSeed, LoadSlot, OutError, /*bMayCreate=*/false)) {
    return false;
  }
  const UQD_WorldLifecycleSubsystem* Lifecycle = UQD_WorldLifecycleSubsystem::Get(GameInstance);

  FEnetOnlineSettings Net;
  Net.BindAddress = Settings.ListenAddress;
  Net.Port = Settings.ListenPort;
  Net.MaxPeers = Settings.MaxPlayers * 2 + Settings.ExtraPeers;
  Net.bListenOnEnet = Settings.ListenPort >= 0;
  Net.bAlsoLoopback = Settings.bLocalClients;
  Net.Enet.TimeoutMilliseconds = static_cast<uint32>(Settings.NetTimeoutSeconds * 1000.0);
  Out.Transport = std::make_shared<FEnetOnlineTransport>(Net);
  QD::Online::SetNetTransport(Out.Transport);

  // A dedicated server has no player of its own. Like a game at its menu, it hosts from a
  // world of its own, the empty entry map: what hosting sets up for the session (the save it
  // restores) is bound to the game instance through that world.
  SetIsRunningDedicatedServer(true);
  FWorldContext* Context = GameInstance->GetWorldContext();
  FString Error;
  if (!Context || !GEngine || !GEngine->Browse(*Context, EntryMap, Error)) {
    OutError = "Could not start the game's entry world: " + Error;
    return false;
  }
  GameInstance->MainMap = FPrimaryAssetId(FPrimaryAssetType("Map"), FName(Settings.WorldName));
  if (LoadSlot.IsEmpty()) {
    GameInstance->HostGameWithLobby(nullptr, GameInstance->MainMap);
  } else {
    FQD_SaveFileInfo SaveFile;
    SaveFile.Name = FText::FromString(LoadSlot);
    GameInstance->HostGameFromSave(nullptr, SaveFile, Lifecycle ? Lifecycle->GetWorldInfo() : FQD_WorldInfo());
  }
  UCommonSessionSubsystem* Sessions = GameInstance->GetSubsystem<UCommonSessionSubsystem>();
  if (!Sessions || Sessions->GetHostedSessionId() == INDEX_NONE) {
    OutError = FString::Printf("Could not host the world '%s'.", *Settings.WorldName);
    return false;
  }
  // The session's travel, made now rather than in the first frame.
  GEngine->TickWorldTravel(*Context);
  UWorld* World = GameInstance->GetWorld();
  if (!World) {
    OutError = FString::Printf("Could not create the world '%s'.", *Settings.WorldName);
    return false;
  }
  Out.World = World;
  // A world built by the start-up tasks restores its selected save in Load Game; any other
  // world is restored before its first frame.
  if (!LoadSlot.IsEmpty() && !QD_WorldStartup::HasVoxelWorld(World) &&
      !RestoreRunningSave(World, Out.RestoredFrom, OutError)) {
    return false;
  }
  // The travel's listen says why it failed in the log.
  Out.Enet = Out.Transport->GetEnetListener();
  if (Settings.ListenPort >= 0 && !Out.Enet) {
    OutError = FString::Printf("Could not open the listener on %s:%d.", *Settings.ListenAddress, Settings.ListenPort);
    return false;
  }
  Out.Driver = UNetDriver::FindForWorld(World);
  if (!Out.Driver) {
    OutError = FString::Printf("Could not start the server's net driver for '%s'.", *Settings.WorldName);
    return false;
  }
  ApplyNetTimeout(Out.Driver, Settings.NetTimeoutSeconds);
  // The game mode spawns nothing for a joining player: the session gives each a stand-in pawn.
  SetGivesDefaultPawns(World);
  return true;
}

void UKestruneSessionSubsystem::EndHosting() {
  SetGivesDefaultPawns(nullptr);
  QD::Online::SetNetTransport(nullptr);
  SetIsRunningDedicatedServer(false);
}

bool UKestruneSessionSubsystem::RestoreRunningSave(UWorld* World, FString& OutPath, FString& OutError) {
  UQD_SaveSubsystem* Subsystem = UQD_SaveSubsystem::Get();
  UQD_SaveLoadObject* Save = Subsystem ? Subsystem->GetOutermostSaveObject() : nullptr;
  if (!Save || !World) {
    OutError = "There is no running game's save to restore.";
    return false;
  }
  // The clock is one of the saved actors: it must exist before its record is restored.
  if (UQD_TimeOfDaySubsystem* TimeOfDay = World->GetSubsystem<UQD_TimeOfDaySubsystem>()) TimeOfDay->FlushPendingSettingsLoad();
  Save->Load();
  if (!Save->DidLoadSucceed()) {
    OutError = FString::Printf("Could not load the world from '%s': %s", *Save->GetSaveFileName(), *Save->GetOperationError());
    return false;
  }
  OutPath = Save->GetSaveFilePath();
  return true;
}

TFuture<FQD_SaveResult> UKestruneSessionSubsystem::SaveSession(UWorld* World, const FString& Slot, FString* OutPath) {
  return UQD_GameSaveLoadObject::SaveWorld(World, Slot, OutPath);
}

FString UKestruneSessionSubsystem::GetStopSlot(UWorld* World, FString& OutReload) const {
  const UQD_SaveSubsystem* Subsystem = UQD_SaveSubsystem::Get();
  const UQD_SaveLoadObject* Running = Subsystem ? Subsystem->GetOutermostSaveObject() : nullptr;
  if (!World || !Running || !FPaths::IsSamePath(Running->GetSaveFolderPath(), QD_StagingCopy::GetFolderPath())) {
    return FString();
  }
  const UQD_WorldLifecycleSubsystem* Lifecycle = UQD_WorldLifecycleSubsystem::Get(GetGameInstance());
  const FString WorldName = Lifecycle ? Lifecycle->GetWorldInfo().Name : FString();
  const FString Slot = QD_StagingCopy::MakeDatedSlotName(WorldName);
  OutReload = WorldName.IsEmpty() ? Slot : WorldName + "/" + Slot;
  return Slot;
}

UWorld* UKestruneSessionSubsystem::JoinSession(const FString& MapName, const std::shared_ptr<FEnetLink>& Link,
                                               const FString& JoinOptions, double NetTimeoutSeconds,
                                               UNetDriver*& OutDriver, FString& OutError) {
  OutDriver = nullptr;
  UWorld* World = CreateMapWorld(GetGameInstance(), MapName, NM_Client);
  if (!World) {
    OutError = FString::Printf("could not create the world '%s'", *MapName);
    return nullptr;
  }
  auto* Driver = NewObject<UNetDriver>(World);
  ApplyNetTimeout(Driver, NetTimeoutSeconds);
  if (!Driver->InitConnect(World, Link, JoinOptions, OutError)) return nullptr;
  OutDriver = Driver;
  return World;
}
