#include "TaskSystem/QD_WorldWaitTasks.h"

#include "Core/KestruneConsoleVariables.h"
#include "Core/KestruneLogChannels.h"
#include "Object/Reflection.h"
#include "QD_TasksCollection.h"
#include "World/TimerManager.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_WaitForLocations_Task, KestruneGame) {
  R.Property("PinLegacyLocations", &UQD_WaitForLocations_Task::PinLegacyLocations, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_CLASS(UQD_WaitVoxelLandscape_Task, KestruneGame) {
  R.Property("ForceWait", &UQD_WaitVoxelLandscape_Task::ForceWait, CPF_Edit | CPF_BlueprintVisible);
}

UQD_WaitForLocations_Task::UQD_WaitForLocations_Task() { OptionalTaskName = FName("Wait For Locations"); }

void UQD_WaitForLocations_Task::OnStartTask() {
  // The engine has no locations subsystem yet, so there is never anything to wait for.
  UE_LOG(LogKestrune, Warning, "Wait For Locations: no locations subsystem, nothing to wait for.");
  Finish();
}

UQD_WaitVoxelLandscape_Task::UQD_WaitVoxelLandscape_Task() { OptionalTaskName = FName("Wait For Voxel Landscape"); }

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
    Finish();
  }
}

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
