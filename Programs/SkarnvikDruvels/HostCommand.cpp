#include "HostCommand.h"

#include <cstdio>

#include "Core/Paths.h"
#include "Core/Threading.h"
#include "Framework/AssetManager.h"
#include "Framework/PlayerStart.h"
#include "Object/Class.h"
#include "DebugWindowsCapture.h"
#include "Object/StrongObjectPtr.h"
#include "ScreenshotCapture.h"
#include "Object/UObjectGlobals.h"
#include "QD_SaveSubsystem.h"
#include "QD_GameSaveLoadObject.h"
#include "Object/ModuleManager.h"
#include "TerminalConsole.h"
#include "Voxel/VoxelWorld.h"
#include "World/ActorIterator.h"
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/MapLoader.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogHost, Log, All)

namespace {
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

// The game's content and default configuration; without them a world runs without its data
// and a save would hold none of it.
bool FindContent() {
  for (const FString& Dir : {FPaths::ProjectContentDir(), FPaths::ProjectConfigDir()}) {
    if (!FPaths::DirectoryExists(Dir)) {
      UE_LOG(LogHost, Error,
             "Could not find the game's content: the folder '%s' does not exist. The game looks for "
             "Content/ and Config/ beside its bin/ folder or in its source tree; set QD_PROJECT_DIR "
             "to the folder that holds them.",
             *Dir);
      return false;
    }
  }
  return true;
}

bool SaveWorld(UEngine* Engine, UWorld* World, const FString& Slot) {
  // Engine frames run (and may collect garbage) while the write completes.
  const TStrongObjectPtr<UQD_GameSaveLoadObject> Save(MakeWorldSave(World, Slot));
  if (!Save) return false;
  Save->Save();
  // The write runs in the background; its completion comes back through the engine's frames.
  while (!Save->GetLastSaveFuture().IsReady() || UQD_SaveSubsystem::Get()->GetNumPendingSaves() > 0) {
    Engine->Tick(0.f);
    FPlatformProcess::YieldThread();
  }
  if (!Save->DidSaveSucceed()) {
    UE_LOG(LogHost, Error, "Could not save the world into '%s': %s", *Slot, *Save->GetOperationError());
    return false;
  }
  std::printf("Saved world to %s\n", *Save->GetSaveFilePath());
  return true;
}
}  // namespace

int32 RunHost(const FHostOptions& Options) {
  if (!FindContent()) return 1;
  const bool bPictureDebugWindows = !Options.DebugWindowsDir.IsEmpty();
  if (bPictureDebugWindows) DebugWindowsCapture::LoadModules();
  // Every linked type registers before anything runs; a faulty registration stops the start.
  if (const TArray<FString> Errors = FinalizeRegisteredTypes(); !Errors.empty()) {
    UE_LOG(LogHost, Error, "%d reflected types are registered wrongly; the first: %s", Num(Errors), *Errors.front());
    return 1;
  }
  // The game module's start-up, as the engine runs it before the first world.
  FModuleManager::Get().LoadModule(FName("KestruneGame"));
  FTerminalConsole::StartDeveloperConsole(Options.bDeveloperConsole);
  FTerminalConsole Terminal;
  UEngine* Engine = NewObject<UEngine>(GetTransientPackage(), FName("GameEngine"));
  Engine->Init();
  UGameInstance* GameInstance = Engine->CreateGameInstance();
  // The task collections a world's start-up runs are in memory before the first world, as a
  // map's preloaded assets are; start-up finds them loaded.
  if (UAssetManager::IsInitialized()) {
    if (const auto Handle = UAssetManager::Get().LoadPrimaryAssetsWithType("TasksCollection")) Handle->WaitUntilComplete();
  }
  // The map's placed actors join the persistent level as the world is created, before play.
  // A world without a map document starts empty; a map refused whole stops the start.
  const FString MapPackage = "/Game/Maps/" + Options.WorldName;
  const FString MapFile = FMapLoader::GetMapFilename(MapPackage);
  const bool bHasMap = !MapFile.IsEmpty() && FPaths::FileExists(MapFile);
  bool bMapLoaded = true;
  FWorldCreationParams CreationParams;
  CreationParams.WorldType = EWorldType::Game;
  CreationParams.NetMode = NM_DedicatedServer;
  CreationParams.GameInstance = GameInstance;
  CreationParams.WorldName = FName(Options.WorldName);
  if (bHasMap) {
    CreationParams.SpawnLevelActors = [&](UWorld& NewWorld) { bMapLoaded = FMapLoader::LoadMap(NewWorld, MapPackage) >= 0; };
  } else {
    UE_LOG(LogHost, Log, "The world '%s' has no map in the content folder; it starts empty.", *Options.WorldName);
  }
  UWorld* World = UWorld::CreateWorld(CreationParams);
  if (!World || !bMapLoaded) {
    UE_LOG(LogHost, Error, "Could not create the world '%s'.", *Options.WorldName);
    Engine->PreExit();
    return 1;
  }
  if (bHasMap) {
    int32 VoxelWorlds = 0;
    int32 PlayerStarts = 0;
    for (AActor* Actor : TActorRange<AActor>(World)) {
      if (!Actor->IsNetStartupActor()) continue;
      VoxelWorlds += Actor->IsA<AVoxelWorld>() ? 1 : 0;
      PlayerStarts += Actor->IsA<APlayerStart>() ? 1 : 0;
    }
    std::printf("Map '%s': %d voxel worlds, %d player starts.\n", *MapPackage, VoxelWorlds, PlayerStarts);
  }
  if (!Options.LoadSlot.IsEmpty() && !LoadWorld(World, Options.LoadSlot)) {
    Engine->PreExit();
    return 1;
  }
  if (bPictureDebugWindows) DebugWindowsCapture::OpenWindows(Options.OpenDebugWindows);
  const bool bScreenshot = !Options.ScreenshotPath.IsEmpty();
  if (bScreenshot && !ScreenshotCapture::Begin(GameInstance, Options.WorldName)) {
    Engine->PreExit();
    return 1;
  }
  for (const FString& Line : Options.ExecLines) FTerminalConsole::RunLine(World, Line);
  if (Options.bConsole) Terminal.StartReading();
  const float DeltaSeconds = static_cast<float>(1.0 / Options.TickRate);
  for (int32 Frame = 0; Frame < Options.Frames; ++Frame) {
    Terminal.RunPendingLines(World);
    Engine->Tick(DeltaSeconds);
  }
  Terminal.Finish(World);
  if (!Options.SaveSlot.IsEmpty() && !SaveWorld(Engine, World, Options.SaveSlot)) {
    Engine->PreExit();
    return 1;
  }

  int32 Actors = 0;
  for (AActor* Actor : TActorRange<AActor>(World)) {
    (void)Actor;
    ++Actors;
  }
  std::printf("Hosted world '%s' (dedicated server): %d frames at %.0f Hz, %.2f seconds of game time, %d actors.\n",
              *Options.WorldName, Options.Frames, Options.TickRate, World->GetTimeSeconds(), Actors);
  std::fflush(stdout);
  const bool bScreenshotWritten =
      !bScreenshot || ScreenshotCapture::Write(GameInstance, Options.ScreenshotPath,
                                               FString::Printf("%d frames at %.0f Hz, %.2f seconds of game time, %d actors.",
                                                               Options.Frames, Options.TickRate, World->GetTimeSeconds(), Actors),
                                               bPictureDebugWindows);
  const bool bPictured = bScreenshotWritten && (!bPictureDebugWindows || DebugWindowsCapture::WritePicture(Options.DebugWindowsDir));
  FTerminalConsole::StopDeveloperConsole();
  Engine->PreExit();
  Engine->MarkAsGarbage();
  CollectGarbage();
  if (bPictureDebugWindows) DebugWindowsCapture::UnloadModules();
  FModuleManager::Get().UnloadModule(FName("KestruneGame"));
  return bPictured ? 0 : 1;
}
