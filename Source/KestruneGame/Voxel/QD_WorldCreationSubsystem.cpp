/*
 * Runs the creation of a voxel world from begin play to a finished or failed end, and holds the
 * startup helpers for it. OnWorldBeginPlay takes the generation holds and calls
 * StartWorldCreation; once the seed is ready OnWorldSeedReady runs the task collection, which ends
 * in OnWorldCreated or OnWorldCreationFailed. Both ends clear the task handle and release the
 * holds; Deinitialize releases them for a world torn down midway. The handle and the finished flag
 * keep a second seed call from starting a second run.
 */
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"

#include <algorithm>
#include <cstdlib>

#include "Core/Console.h"
#include "KestruneGame/Core/KestruneConsoleVariables.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Framework/AssetManager.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "KestruneGame/PCG/QD_PCGGenerationBoostSubsystem.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_TasksCollection.h"
#include "QD_TasksSubsystem.h"
#include "QD_WorldSeedBlueprintFunctionLibrary.h"
#include "QD_WorldSeedSubsystemActor.h"
#include "KestruneGame/Save/QD_AutoSaveComponent.h"
#include "KestruneGame/TaskSystem/QD_WorldCreationTasks.h"
#include "KestruneGame/Voxel/QD_VoxelWorldSettings.h"
#include "Voxel/VoxelWorld.h"
#include "World/ActorIterator.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "MeshBlendActivatorSubsystem.h"
#include "KestruneGame/World/QD_WorldLifecycleSubsystem.h"
#include "World/TimerManager.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_WorldCreationSubsystem, KestruneGame) {
  QD_FUNCTION(R, OnWorldCreated, FUNC_Native | FUNC_BlueprintCallable,
             {"CompletedTaskHandle"});
  QD_FUNCTION(R, GetHasFinishedWorldCreation,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, RunTerrainProbe, FUNC_Native | FUNC_BlueprintCallable,
             {"Label"});
}

QD_IMPLEMENT_CLASS(UQD_VoxelWorldSettings, KestruneGame) {
  R.Config("Game");
  QD_PROPERTY(R, VoxelTaskCollectionId, CPF_Config | CPF_Edit);
  QD_PROPERTY(R, WaterLevel, CPF_Config | CPF_Edit);
}

const UQD_VoxelWorldSettings* UQD_VoxelWorldSettings::Get() {
  // The class default object carries the values read from the "Game" config, so no instance is
  // needed.
  return Cast<UQD_VoxelWorldSettings>(UQD_VoxelWorldSettings::StaticClass()->GetDefaultObject());
}

namespace QD_WorldStartup {
namespace {
FShowErrorDialog GShowErrorDialog;
FReturnToMainMenu GReturnToMainMenu;
}  // namespace

void SetShowErrorDialog(FShowErrorDialog Handler) { GShowErrorDialog = std::move(Handler); }
void SetReturnToMainMenu(FReturnToMainMenu Handler) { GReturnToMainMenu = std::move(Handler); }
void ReturnToMainMenu(UGameInstance* GameInstance) {
  UE_LOG(LogKestrune, Log, "World startup: returning to the main menu.");
  // Without a handler the request is only logged.
  if (GReturnToMainMenu) GReturnToMainMenu(GameInstance);
}

bool HasVoxelWorld(const UWorld* World) {
  if (!World) return false;
  for (TActorIterator<AVoxelWorld> It(const_cast<UWorld*>(World)); It; ++It) return true;
  return false;
}

bool IsConsoleVariableOn(const char* Name) {
  const IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Name);
  // A variable that is not registered counts as off.
  return Variable && Variable->GetInt() != 0;
}

APlayerController* GetFirstLocalPlayerController(const UWorld* World) {
  if (!World) return nullptr;
  for (TActorIterator<APlayerController> It(const_cast<UWorld*>(World)); It; ++It) {
    if (IsValid(*It) && It->IsLocalController()) return *It;
  }
  return nullptr;
}
}  // namespace QD_WorldStartup

UQD_WorldCreationSubsystem* UQD_WorldCreationSubsystem::Get(const UObject* WorldContextObject) {
  UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  return World ? World->GetSubsystem<UQD_WorldCreationSubsystem>() : nullptr;
}

void UQD_WorldCreationSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // Both are initialised before this subsystem goes on, since begin play and the seed callback use
  // them.
  Collection.InitializeDependency<UQD_RestoreBarrierSubsystem>();
  Collection.InitializeDependency<UQD_TasksSubsystem>();
  FOutputDeviceCapture Output;
  IConsoleManager::Get().ProcessUserConsoleInput("r.AsyncCacheMeshDrawCommands 0", Output, GetWorld());
  IConsoleManager::Get().ProcessUserConsoleInput("voxel.HideTaskCount 1", Output, GetWorld());
}

void UQD_WorldCreationSubsystem::Deinitialize() {
  // voxel.HoldNewStates belongs to the console, not to the world, so a hold left set here would
  // carry over into the next one.
  ReleaseGenerationHolds();
  Super::Deinitialize();
}

void UQD_WorldCreationSubsystem::OnWorldBeginPlay(UWorld& InWorld) {
  Super::OnWorldBeginPlay(InWorld);
  if (QD_WorldStartup::HasVoxelWorld(&InWorld)) {
    if (UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(&InWorld)) Barrier->BeginStartup();
    // Set whether or not one of the two variables below is on, so that ReleaseGenerationHolds
    // later does its whole work for a voxel world.
    bGenerationHeld = true;
    if (QD_WorldStartup::IsConsoleVariableOn("ks.PCG.HoldRuntimeGenerationUntilFoliage")) {
      if (UQD_PCGGenerationBoostSubsystem* Boost = UQD_PCGGenerationBoostSubsystem::Get(&InWorld)) {
        Boost->HoldRuntimeGeneration(true);
      }
    }
    if (QD_WorldStartup::IsConsoleVariableOn("ks.Voxel.HoldStatesUntilFoliage")) {
      if (IConsoleVariable* Hold = IConsoleManager::Get().FindConsoleVariable("voxel.HoldNewStates")) {
        Hold->Set("1");
        bHoldingVoxelStates = true;
      }
    }
  }
  // Comes after the holds: the run can end inside RunTasks, and a release before the holds were
  // taken would leave them on.
  StartWorldCreation();
}

void UQD_WorldCreationSubsystem::StartWorldCreation() {
  UWorld* World = GetWorld();
  if (!World) return;
  AQD_WorldSeedSubsystemActor* SeedActor = AQD_WorldSeedSubsystemActor::Get(World);
  if (!SeedActor) return;
  // A client leaves the seed alone and only waits for it below.
  if (World->GetNetMode() != NM_Client) {
    const UQD_WorldLifecycleSubsystem* Lifecycle = UQD_WorldLifecycleSubsystem::Get(World->GetGameInstance());
    int32 Seed = Lifecycle ? Lifecycle->GetWorldInfo().Seed : 0;
    // 0 means no seed was given. The draw cannot give 0 again: the mask yields 0 to 32767, min
    // caps it at 32766 and adding 1 makes 1 to 32767.
    if (Seed == 0) Seed = std::min(std::rand() & 0x7FFF, 32766) + 1;
    SeedActor->SetWorldSeed(Seed);
  }
  SeedActor->CallWhenWorldSeedReady(FQD_WorldSeedReadyDelegate::CreateWeakLambda(
      this, [this](int32 Seed) { OnWorldSeedReady(Seed, false); }));
}

void UQD_WorldCreationSubsystem::OnWorldSeedReady(int32 Seed, bool bForce) {
  // Skips a seed that arrives while a run is going, after a finished one, or as -1. bForce lifts
  // these three tests but not the voxel world test below.
  if (!bForce && (CreationTaskHandle.IsValid() || bHasFinishedWorldCreation || Seed == -1)) return;
  UWorld* World = GetWorld();
  // HasVoxelWorld is false for null, so World can be used without a test from here on.
  if (!QD_WorldStartup::HasVoxelWorld(World)) return;

  const FPrimaryAssetId CollectionId = UQD_VoxelWorldSettings::Get()->VoxelTaskCollectionId;
  UObject* Asset = CollectionId.IsValid() && UAssetManager::IsInitialized()
                       ? UAssetManager::Get().GetPrimaryAssetObject(CollectionId)
                       : nullptr;
  UQD_TasksCollection* Collection = Cast<UQD_TasksCollection>(Asset);
  if (!IsValid(Collection)) {
    UE_LOG(LogKestrune, Error, "Failed to load Voxel Tasks Collection with id '%s'!",
           CollectionId.IsValid() ? *CollectionId.ToString() : "");
    OnWorldCreationFailed(CreationTaskHandle, "World generation task collection is missing.");
    return;
  }
  UQD_TasksSubsystem* Tasks = World->GetSubsystem<UQD_TasksSubsystem>();
  if (!Tasks) return;
  // RunTasks can call OnWorldCreated or OnWorldCreationFailed before it returns, and these clear
  // CreationTaskHandle. Storing the handle blindly afterwards would leave a dead one that makes
  // the guard above turn away later seeds.
  const FQD_TaskHandle Handle = Tasks->RunTasks(
      Collection, FQD_OnTasksFinished::CreateUObject(this, &UQD_WorldCreationSubsystem::OnWorldCreated),
      FQD_OnTasksFailed::CreateUObject(this, &UQD_WorldCreationSubsystem::OnWorldCreationFailed));
  // The run may already have ended inside RunTasks; the handle is kept only while it runs.
  if (Tasks->GetRegisteredTasks().contains(Handle)) CreationTaskHandle = Handle;
}

void UQD_WorldCreationSubsystem::OnWorldCreated(FQD_TaskHandle CompletedTaskHandle) {
  UWorld* World = GetWorld();
  const UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(World);
  // A completed run is not enough: the barrier must report the world ready, else the completion is
  // handled as a failure and bHasFinishedWorldCreation is not set.
  if (!Barrier || !Barrier->IsWorldReady()) {
    OnWorldCreationFailed(CompletedTaskHandle, "World generation completed without Finalize World Load.");
    return;
  }
  CreationTaskHandle = FQD_TaskHandle();
  bHasFinishedWorldCreation = true;
  ReleaseGenerationHolds();
  if (UMeshBlendActivatorSubsystem* MeshBlend = UMeshBlendActivatorSubsystem::GetInstance(World)) {
    MeshBlend->RequestFullRefresh();
  }
  if (World) {
    // Put off to the next tick, and bound weakly so that nothing runs if the subsystem is gone by
    // then.
    World->GetTimerManager().SetTimerForNextTick(FTimerDelegate::CreateWeakLambda(this, [this] {
      UQD_AutoSaveComponent::StartPendingAutoSaveForWorld(GetWorld());
    }));
  }
}

void UQD_WorldCreationSubsystem::OnWorldCreationFailed(FQD_TaskHandle Handle, const FString& Reason) {
  (void)Handle;
  UWorld* World = GetWorld();
  if (UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(World)) Barrier->Fail(Reason);
  CreationTaskHandle = FQD_TaskHandle();
  ReleaseGenerationHolds();

  UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
  ULocalPlayer* Player = GameInstance ? GameInstance->GetFirstGamePlayer() : nullptr;
  // The dialog's callback may run long after this call, so it holds the game instance weakly and
  // does nothing once that is gone.
  const TWeakObjectPtr<UGameInstance> WeakGameInstance(GameInstance);
  // A true result leaves the way to the menu to the dialog's callback, hence the early return.
  // With no player, no handler or a false result the menu is opened directly.
  if (Player && QD_WorldStartup::GShowErrorDialog &&
      QD_WorldStartup::GShowErrorDialog(Player, NSLOCTEXT("WorldStartup", "Failed", "Unable to load world"),
                                        FText::FromString(Reason), [WeakGameInstance] {
                                          if (UGameInstance* Instance = WeakGameInstance.Get()) {
                                            QD_WorldStartup::ReturnToMainMenu(Instance);
                                          }
                                        })) {
    return;
  }
  QD_WorldStartup::ReturnToMainMenu(GameInstance);
}

void UQD_WorldCreationSubsystem::ReleaseGenerationHolds() {
  // Lets only the first call after the holds were taken do the work: Deinitialize calls again
  // after a finished or failed run and finds the flag cleared.
  if (!bGenerationHeld) return;
  bGenerationHeld = false;
  UWorld* World = GetWorld();
  if (UQD_PCGGenerationBoostSubsystem* Boost = UQD_PCGGenerationBoostSubsystem::Get(World)) {
    Boost->HoldRuntimeGeneration(false);
    // The End stage has usually ended it already: a second end would only warn.
    if (Boost->IsReasonActive("WorldGeneration")) Boost->EndBoost("WorldGeneration");
  }
  if (IConsoleVariable* Hold = IConsoleManager::Get().FindConsoleVariable("voxel.HoldNewStates")) Hold->Set("0");
  bHoldingVoxelStates = false;
  // No locations subsystem in this engine yet: nothing to unpin.
  if (World && World->GetGameInstance()) QD_WorldStartup::SetWorldRenderingDisabled(World, false);
}

void UQD_WorldCreationSubsystem::RunTerrainProbe(const FString& Label) {
  // Kept even when the probe is switched off, since the Enabled test lies inside the probe.
  LastProbeLabel = Label;
  QD_TerrainProbe::RunTerrainProbe(GetWorld(), Label);
}

TArray<FString> UQD_WorldCreationSubsystem::GetProceduralWorldDebugLines(const UWorld* World) {
  // A null world or missing subsystem prints "False" rather than failing; the seed line comes from
  // the seed library and not from this world.
  const UQD_WorldCreationSubsystem* Self = World ? World->GetSubsystem<UQD_WorldCreationSubsystem>() : nullptr;
  return {"---- Procedural World Debug Info ----",
          FString::Printf("Has Finished World Creation: %s",
                          Self && Self->GetHasFinishedWorldCreation() ? "True" : "False"),
          FString::Printf("Seed: %d", UQD_WorldSeedBlueprintFunctionLibrary::GetWorldSeed())};
}
