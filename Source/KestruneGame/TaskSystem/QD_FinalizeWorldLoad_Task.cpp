/*
 * Polls the restore barrier and the voxel worlds once per frame and ends the start-up with success
 * or a stated failure. OnStartTask notes the time and schedules Check, which reschedules itself
 * until it finishes, fails or runs out of time.
 */
#include "KestruneGame/TaskSystem/QD_FinalizeWorldLoad_Task.h"

#include "Object/Reflection.h"
#include "KestruneGame/PCG/QD_PCGGenerationBoostSubsystem.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "Voxel/VoxelWorld.h"
#include "World/ActorIterator.h"
#include "World/TimerManager.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_FinalizeWorldLoad_Task, KestruneGame) {
  QD_PROPERTY(R, TimeoutDuration, CPF_Edit | CPF_BlueprintVisible);
}

void UQD_FinalizeWorldLoad_Task::OnStartTask() {
  UWorld* World = GetWorld();
  if (!World) {
    Fail("World restoration could not be finalized.");
    return;
  }
  WaitStartTime = World->GetTimeSeconds();
  World->GetTimerManager().SetTimerForNextTick(FTimerDelegate::CreateUObject(this, &UQD_FinalizeWorldLoad_Task::Check));
}

void UQD_FinalizeWorldLoad_Task::Check() {
  // A check scheduled before the task ended can still fire.
  if (IsFinished()) return;
  UWorld* World = GetWorld();
  UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(World);
  if (!World || !Barrier) {
    Fail("World restoration could not be finalized.");
    return;
  }
  if (!Barrier->GetStartupFailure().IsEmpty()) {
    Fail(Barrier->GetStartupFailure());
    return;
  }
  // This world's own holds: another world of the process may be holding voxel states still.
  const UQD_WorldCreationSubsystem* Creation = UQD_WorldCreationSubsystem::Get(World);
  const UQD_PCGGenerationBoostSubsystem* Boost = UQD_PCGGenerationBoostSubsystem::Get(World);
  // Broken task order fails at the first check instead of using up the timeout.
  if (!Barrier->IsPersistentStateRestored() || (Creation && Creation->IsHoldingVoxelStates()) ||
      (Boost && Boost->IsRuntimeGenerationHeld())) {
    Fail("Finalize World Load must follow Load Game and the release of generation holds at Before Foliage.");
    return;
  }
  // One voxel world that is not ready ends the loop; with no voxel world, the pending locations
  // alone decide.
  bool bReady = !Barrier->HasPendingLocations();
  for (TActorIterator<AVoxelWorld> It(World); It && bReady; ++It) {
    bReady = It->IsVoxelWorldReady() && !It->IsProcessingNewState();
  }
  if (bReady) {
    // The barrier is told about the geometry before it is asked to finish.
    Barrier->MarkGeneratedGeometryReady();
    if (Barrier->TryFinishStartup()) {
      Finish();
    } else {
      Fail("World restoration could not be finalized.");
    }
    return;
  }
  // Tested after readiness, so a world that becomes ready late still finishes. With 300 and a
  // start at 12 s, the first unready check past 312 s fails.
  if (World->GetTimeSeconds() - WaitStartTime > TimeoutDuration) {
    Fail("Timed out waiting for generated collision or saved locations.");
    return;
  }
  World->GetTimerManager().SetTimerForNextTick(FTimerDelegate::CreateUObject(this, &UQD_FinalizeWorldLoad_Task::Check));
}
