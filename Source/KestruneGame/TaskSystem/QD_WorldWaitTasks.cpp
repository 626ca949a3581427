/*
 * Implements two waits that poll instead of blocking: OnStartTask either finishes at once or arms
 * a timer for the next tick, and the check then arms itself again until its condition holds. The
 * game therefore keeps ticking while the task stays unfinished. The locations wait counts pending
 * generation levels and can give up after a timeout; the voxel wait asks its base class whether a
 * voxel world is still processing and has no time limit of its own. Console variables, read when
 * needed, can skip either wait.
 */
#include "KestruneGame/TaskSystem/QD_WorldWaitTasks.h"

#include "KestruneGame/Core/KestruneConsoleVariables.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/Reflection.h"
#include "QD_LocationsWorldSubsystem.h"
#include "QD_TasksCollection.h"
#include "KestruneGame/TaskSystem/QD_MemoryLog.h"
#include "KestruneGame/Voxel/QD_VoxelTerrainProbe.h"
#include "World/TimerManager.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_WaitForLocations_Task, KestruneGame) {
  QD_PROPERTY(R, PinLegacyLocations, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_CLASS(UQD_WaitVoxelLandscape_Task, KestruneGame) {
  QD_PROPERTY(R, ForceWait, CPF_Edit | CPF_BlueprintVisible);
}

UQD_WaitForLocations_Task::UQD_WaitForLocations_Task() { OptionalTaskName = FName("Wait For Locations"); }

// The skip by mode comes before the pinning, so a skipped wait pins nothing even with
// PinLegacyLocations set.
void UQD_WaitForLocations_Task::OnStartTask() {
  UWorld* World = GetWorld();
  UQD_LocationsWorldSubsystem* Locations = UQD_LocationsWorldSubsystem::Get(World);
  if (!Locations) {
    UE_LOG(LogKestrune, Warning, "Wait For Locations: no locations subsystem, nothing to wait for.");
    Finish();
    return;
  }
  if (KestruneConsoleVariables::CVarks_Tasks_WaitForLocations_Mode.GetValueOnGameThread() == 1) {
    UE_LOG(LogKestrune, Log, "Wait For Locations skipped (ks.Tasks.WaitForLocations.Mode=1); %d generation levels still loading.",
           Locations->GetPendingGenerationLoadCount());
    Finish();
    return;
  }
  if (PinLegacyLocations) {
    UE_LOG(LogKestrune, Display, "Wait For Locations: pinned %d legacy locations until the End stage.",
           Locations->PinLegacyLocations());
  }
  UE_LOG(LogKestrune, Display, "Wait For Locations: waiting for %d generation levels.", Locations->GetPendingGenerationLoadCount());
  int32 Records = 0;
  // Records is filled by this call as a second result and is read only by the log line after it.
  const uint32 Crc = Locations->ComputeLocationsChecksum(Records);
  UE_LOG(LogKestrune, Display, "Wait For Locations: %d records placed, placement CRC %08X.", Records, Crc);
  QD_MemoryLog::LogMemoryUsage("Wait For Locations start");
  // Both clocks start together, so the first progress line comes a full interval after the start.
  WaitStartTime = LastProgressTime = World->GetTimeSeconds();
  // The first check runs a tick later even when nothing is pending, so the task does not finish
  // inside OnStartTask on this path.
  World->GetTimerManager().SetTimerForNextTick(FTimerDelegate::CreateUObject(this, &UQD_WaitForLocations_Task::Check));
}

// One link of the polling chain: it either finishes the task or arms exactly one further check.
void UQD_WaitForLocations_Task::Check() {
  // A check armed earlier can still fire after the task was finished by other means; it must not
  // finish it again or continue the chain.
  if (IsFinished()) return;
  UWorld* World = GetWorld();
  if (!World) return;
  UQD_LocationsWorldSubsystem* Locations = UQD_LocationsWorldSubsystem::Get(World);
  // Without the subsystem nothing counts as pending, so the wait ends instead of polling forever.
  const int32 Pending = Locations ? Locations->GetPendingGenerationLoadCount() : 0;
  const double Now = World->GetTimeSeconds();
  const double Elapsed = Now - WaitStartTime;
  if (Pending > 0) {
    const float Timeout = KestruneConsoleVariables::CVarks_Tasks_WaitForLocations_TimeoutSeconds.GetValueOnGameThread();
    // A timeout of 0 or less waits without limit. With 60, the first check at 60 s or later gives
    // up, and the skipped end reading and probe are not logged.
    if (Timeout > 0.f && Elapsed >= Timeout) {
      UE_LOG(LogKestrune, Error,
             "Wait For Locations: %d generation levels still not shown after %.1f s; world generation continues without them.",
             Pending, Elapsed);
      Finish();
      return;
    }
    const float Interval = KestruneConsoleVariables::CVarks_Tasks_WaitForLocations_LogIntervalSeconds.GetValueOnGameThread();
    // The interval is measured from the last line printed: with 5, a line at 5.02 s puts the next
    // at 10.02 s or later. An interval of 0 or less prints none.
    if (Interval > 0.f && Now - LastProgressTime >= Interval) {
      LastProgressTime = Now;
      UE_LOG(LogKestrune, Log, "Wait For Locations: %d generation levels still loading (%.1f s).", Pending, Elapsed);
    }
    World->GetTimerManager().SetTimerForNextTick(FTimerDelegate::CreateUObject(this, &UQD_WaitForLocations_Task::Check));
    return;
  }
  UE_LOG(LogKestrune, Display, "Wait For Locations: every generation level shown after %.1f s.", Elapsed);
  QD_MemoryLog::LogMemoryUsage("Wait For Locations end");
  QD_TerrainProbe::RunTerrainProbe(World, "after Wait For Locations");
  Finish();
}

UQD_WaitVoxelLandscape_Task::UQD_WaitVoxelLandscape_Task() { OptionalTaskName = FName("Wait For Voxel Landscape"); }

// Climbs the outer chain to the nearest collection, then looks only at that collection's direct
// entries after this task. For the entries wait A, another task, wait B, it is true for A and
// false for B; without a collection it is false.
bool UQD_WaitVoxelLandscape_Task::IsFollowedByAnotherWait() const {
  const UQD_TasksCollection* Collection = nullptr;
  for (const UObject* Outer = GetOuter(); Outer && !Collection; Outer = Outer->GetOuter()) {
    Collection = Cast<UQD_TasksCollection>(Outer);
  }
  if (!Collection) return false;
  bool bSeenSelf = false;
  for (const TObjectPtr<UQD_Task>& Task : Collection->Tasks) {
    if (Task.Get() == this) {
      bSeenSelf = true;
    } else if (bSeenSelf && Cast<UQD_WaitVoxelLandscape_Task>(Task.Get())) {
      return true;
    }
  }
  return false;
}

void UQD_WaitVoxelLandscape_Task::OnStartTask() {
  const int32 Mode = KestruneConsoleVariables::CVarks_Tasks_WaitVoxelLandscape_Mode.GetValueOnGameThread();
  // Mode 1 drops every wait but the last of its collection, mode 2 drops them all, and other
  // values drop none. ForceWait overrides both modes.
  const bool bSkip = !ForceWait && (Mode == 2 || (Mode == 1 && IsFollowedByAnotherWait()));
  if (bSkip) {
    UE_LOG(LogKestrune, Log, "Wait For Voxel Landscape skipped (ks.Tasks.WaitVoxelLandscape.Mode=%d); a voxel world %s processing a new state.",
           Mode, IsAnyVoxelWorldProcessing() ? "is still" : "is not");
    Finish();
    return;
  }
  if (UWorld* World = GetWorld()) {
    World->GetTimerManager().SetTimerForNextTick(
        FTimerDelegate::CreateUObject(this, &UQD_WaitVoxelLandscape_Task::CheckVoxelWorlds));
  } else {
    // Without a world there is no timer to call back, so the task would otherwise stay unfinished.
    Finish();
  }
}

// Asks again on each tick, so the wait ends on the first check that finds no voxel world
// processing.
void UQD_WaitVoxelLandscape_Task::CheckVoxelWorlds() {
  if (!IsAnyVoxelWorldProcessing()) {
    Finish();
    return;
  }
  if (UWorld* World = GetWorld()) {
    World->GetTimerManager().SetTimerForNextTick(
        FTimerDelegate::CreateUObject(this, &UQD_WaitVoxelLandscape_Task::CheckVoxelWorlds));
  }
}
