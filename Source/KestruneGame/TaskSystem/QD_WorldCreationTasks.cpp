/*
 * Implements the small steps of world creation, from switching world rendering off to activating
 * the fog of war. Two of them can last several ticks: enabling rendering polls until the voxel
 * worlds are idle, and the fog polls until a game state exists. The others finish within
 * OnStartTask, although the level streaming and AI spawning steps may block there. The rendering
 * tasks work through one shared flag, and voxel generation uses the list that
 * UQD_VoxelTask::OnTaskCreated has filled beforehand.
 */
#include "KestruneGame/TaskSystem/QD_WorldCreationTasks.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Game/KestruneGameState.h"
#include "KestruneGame/Game/QD_GeneratedWorldMapManager.h"
#include "Object/Reflection.h"
#include "QD_FogOfWarSubsystem.h"
#include "Framework/AssetManager.h"
#include "Framework/StreamableManager.h"
#include "QD_ProximitySpawningSubsystem.h"
#include "QD_SpawningSettings.h"
#include "World/ActorIterator.h"
#include "World/GameInstance.h"
#include "World/TimerManager.h"
#include "Object/WeakObjectPtr.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_VoxelTask, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_PROPERTY(R, CachedVoxelWorlds, CPF_Transient);
}
QD_IMPLEMENT_CLASS(UQD_DisableWorldRendering_Task, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_EnableWorldRendering_Task, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GenerateVoxelWorld_Task, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_WaitForLevelStreaming_Task, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GenerateMap_Task, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_StartAISpawning_Task, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_ActivateFogOfWar_Task, KestruneGame) { QD_PROPERTY(R, ExploreRadius, CPF_Edit | CPF_BlueprintVisible); }

namespace QD_WorldStartup {
namespace {
// One flag for the whole process, not one per world: the world given to the setter is checked but
// not stored.
bool GWorldRenderingDisabled = false;
}
// With an invalid world or game instance the flag keeps its previous value; the calling task
// finishes all the same.
void SetWorldRenderingDisabled(const UWorld* World, bool bDisabled) {
  if (!IsValid(World)) {
    UE_LOG(LogKestrune, Warning, "World rendering task: world is not valid.");
    return;
  }
  if (!IsValid(World->GetGameInstance())) {
    UE_LOG(LogKestrune, Warning, "World rendering task: game instance is not valid.");
    return;
  }
  GWorldRenderingDisabled = bDisabled;
}
bool IsWorldRenderingDisabled() { return GWorldRenderingDisabled; }
}  // namespace QD_WorldStartup

// Takes a snapshot: a voxel world spawned after this call is not in the list. Clearing first keeps
// a repeated call from listing the same one twice.
void UQD_VoxelTask::OnTaskCreated() {
  CachedVoxelWorlds.clear();
  UWorld* World = GetWorld();
  if (!World) return;
  for (TActorIterator<AVoxelWorld> It(World); It; ++It) CachedVoxelWorlds.push_back(*It);
}

bool UQD_VoxelTask::IsAnyVoxelWorldProcessing() const {
  for (const TObjectPtr<AVoxelWorld>& Voxel : CachedVoxelWorlds) {
    // A cached voxel world may have been destroyed since the snapshot, so each entry is tested
    // before use.
    if (IsValid(Voxel.Get()) && Voxel->IsProcessingNewState()) return true;
  }
  return false;
}

UQD_DisableWorldRendering_Task::UQD_DisableWorldRendering_Task() { OptionalTaskName = FName("Disable World Rendering"); }

void UQD_DisableWorldRendering_Task::OnStartTask() {
  QD_WorldStartup::SetWorldRenderingDisabled(GetWorld(), true);
  Finish();
}

UQD_EnableWorldRendering_Task::UQD_EnableWorldRendering_Task() { OptionalTaskName = FName("Enable World Rendering"); }

// Acts as its own poll: while a voxel world is processing, it schedules itself for the next tick
// and returns without finishing. It searches the world afresh each time, so voxel worlds that
// appeared late count too. The wait has no time limit.
void UQD_EnableWorldRendering_Task::OnStartTask() {
  UWorld* World = GetWorld();
  if (IsValid(World)) {
    bool bProcessing = false;
    for (TActorIterator<AVoxelWorld> It(World); It && !bProcessing; ++It) bProcessing = It->IsProcessingNewState();
    if (bProcessing) {
      if (WaitStartTime == 0.0) {
        // Zero in WaitStartTime means that no wait has begun. The floor of 1e-9 keeps a wait that
        // begins at world time 0 distinguishable from none; otherwise the message below could be
        // logged again on the next tick.
        WaitStartTime = std::max(World->GetTimeSeconds(), 1e-9);
        UE_LOG(LogKestrune, Log,
               "UQD_EnableWorldRendering_Task::OnStartTask: voxel landscape still processing, waiting before enabling "
               "world rendering.");
      }
      World->GetTimerManager().SetTimerForNextTick(
          FTimerDelegate::CreateUObject(this, &UQD_EnableWorldRendering_Task::OnStartTask));
      return;
    }
  }
  if (WaitStartTime != 0.0) {
    UE_LOG(LogKestrune, Log, "UQD_EnableWorldRendering_Task::OnStartTask: voxel landscape ready after %.2f s.",
           IsValid(World) ? World->GetTimeSeconds() - WaitStartTime : 0.0);
  }
  QD_WorldStartup::SetWorldRenderingDisabled(World, false);
  Finish();
}

UQD_GenerateVoxelWorld_Task::UQD_GenerateVoxelWorld_Task() { OptionalTaskName = FName("Generate Voxel World"); }

void UQD_GenerateVoxelWorld_Task::OnStartTask() {
  bool bAny = false;
  for (const TObjectPtr<AVoxelWorld>& Voxel : CachedVoxelWorlds) {
    if (!IsValid(Voxel.Get())) continue;
    bAny = true;
    // The old runtime is destroyed before the new one is created, so a voxel world that already
    // has one is rebuilt. The task does not wait for the processing that follows;
    // UQD_EnableWorldRendering_Task does that.
    Voxel->DestroyRuntime();
    Voxel->CreateRuntime();
  }
  if (!bAny) {
    UE_LOG(LogKestrune, Warning, "UQD_GenerateVoxelWorld_Task::OnStartTask: No VoxelWorld found in the current world.");
  }
  Finish();
}

void UQD_WaitForLevelStreaming_Task::OnStartTask() {
  if (UWorld* World = GetWorld()) World->BlockTillLevelStreamingCompleted();
  Finish();
}

UQD_GenerateMap_Task::UQD_GenerateMap_Task() { OptionalTaskName = FName("Generate World Map"); }

void UQD_GenerateMap_Task::OnStartTask() {
  UQD_GeneratedWorldMapManager* Manager = AKestruneGameState::GetGlobalMapManager(this);
  // Without a manager there is no map to draw; the error is logged and start-up continues.
  if (!IsValid(Manager)) {
    UE_LOG(LogKestrune, Error, "UQD_GenerateMap_Task::OnStartTask: GeneratedMapManager is not valid.");
    Finish();
    return;
  }
  // The map is drawn in the background; start-up does not wait for it.
  Manager->GenerateMap();
  Finish();
}

UQD_StartAISpawning_Task::UQD_StartAISpawning_Task() { OptionalTaskName = FName("Start AI Spawning Task"); }

void UQD_StartAISpawning_Task::OnStartTask() {
  // Spawning runs on the authority only; clients finish at once.
  if (HasAuthority()) {
    UWorld* World = GetWorld();
    if (auto* Spawning = World ? World->GetSubsystem<UQD_ProximitySpawningSubsystem>() : nullptr) {
      // The spawn managers are made from the actor types in memory.
      if (UAssetManager* Assets = UAssetManager::GetIfInitialized()) {
        // Blocks until the actor types are loaded, because StartSpawning below relies on them.
        // Without an asset manager or a load handle, spawning is started anyway.
        if (auto Handle = Assets->LoadPrimaryAssetsWithType(UQD_ActorTypeSettings::PrimaryAssetType)) Handle->WaitUntilComplete();
      }
      Spawning->StartSpawning();
    }
  }
  Finish();
}

void UQD_ActivateFogOfWar_Task::OnStartTask() {
  UWorld* World = GetWorld();
  UQD_FogOfWarSubsystem* Fog = UQD_FogOfWarSubsystem::GetSubsystem(World);
  if (!IsValid(Fog)) {
    Finish();
    return;
  }
  if (World->GetGameState()) {
    ActivateWithGameState();
    return;
  }
  // The game state arrives later on a joining client: look again until it does.
  const TWeakObjectPtr<UQD_ActivateFogOfWar_Task> WeakThis(this);
  // Repeats every 0.1 s. The lambda holds the task weakly, so once the task is gone it returns
  // without touching anything.
  World->GetTimerManager().SetTimer(
      WaitForGameStateHandle,
      [WeakThis] {
        UQD_ActivateFogOfWar_Task* Task = WeakThis.Get();
        UWorld* TaskWorld = Task ? Task->GetWorld() : nullptr;
        if (!TaskWorld || !TaskWorld->GetGameState()) return;
        // The timer repeats, so it is cleared before activation; otherwise the fog would be
        // initialised again at each firing.
        TaskWorld->GetTimerManager().ClearTimer(Task->WaitForGameStateHandle);
        Task->ActivateWithGameState();
      },
      0.1f, true);
}

// Called directly or from the timer, in both cases with a game state present. The fog and the map
// manager are looked up here because the timer path runs later than OnStartTask; if either is
// missing, the task finishes without activating the fog.
void UQD_ActivateFogOfWar_Task::ActivateWithGameState() {
  UWorld* World = GetWorld();
  UQD_FogOfWarSubsystem* Fog = UQD_FogOfWarSubsystem::GetSubsystem(World);
  UQD_GeneratedWorldMapManager* Manager = AKestruneGameState::GetGlobalMapManager(this);
  if (IsValid(Fog) && IsValid(Manager)) {
    // The resolution is doubled before it is cut to an integer: a map resolution of 512 passes
    // 1024.
    Fog->InitializeFogOfWar(static_cast<int32>(Manager->GetMapSize()), static_cast<int32>(2.f * Manager->GetResolution()), ExploreRadius);
    // A dedicated server still initialises the fog but skips the map material.
    if (World && !World->IsNetMode(NM_DedicatedServer)) Fog->ApplyFogOfWarToMaterial(Manager->GetMapMaterial());
  }
  Finish();
}
