/*
 * Runs each stage as one synchronous sequence: the base class logs the state the stage finds,
 * calls the subclass's RunStage and finishes in the same call, so a stage never spans a tick. The
 * stages share no members; what one leaves for the next lives in the PCG boost subsystem, the
 * world creation subsystem and the console variable voxel.HoldNewStates. Begin has to run first
 * for the later stages to have a boost to end or holds to release. Releasing twice is harmless,
 * which lets both later stages do it.
 */
#include "KestruneGame/TaskSystem/QD_WorldGenerationStage_Task.h"

#include "Core/Console.h"
#include "KestruneGame/Core/KestruneConsoleVariables.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "QD_LocationsWorldSubsystem.h"
#include "KestruneGame/PCG/QD_PCGGenerationBoostSubsystem.h"
#include "KestruneGame/TaskSystem/QD_MemoryLog.h"
#include "KestruneGame/TaskSystem/QD_WorldStartLocation.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "World/World.h"

// Abstract because the base has an empty stage name and a RunStage that does nothing; only the
// three stages below are meant to be created.
QD_IMPLEMENT_CLASS(UQD_WorldGenerationStage_Task, KestruneGame) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UQD_WorldGenerationStageBegin_Task, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_WorldGenerationStageBeforeFoliage_Task, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_WorldGenerationStageEnd_Task, KestruneGame) {}

UQD_WorldGenerationStageBegin_Task::UQD_WorldGenerationStageBegin_Task() {
  OptionalTaskName = FName("World Generation Stage: Begin");
}
UQD_WorldGenerationStageBeforeFoliage_Task::UQD_WorldGenerationStageBeforeFoliage_Task() {
  OptionalTaskName = FName("World Generation Stage: Before Foliage");
}
UQD_WorldGenerationStageEnd_Task::UQD_WorldGenerationStageEnd_Task() {
  OptionalTaskName = FName("World Generation Stage: End");
}

// The readings come before RunStage, so they show the world as the stage found it: for Begin, the
// label is "stage Begin" and the probe runs before the player is moved and before the holds are
// taken.
void UQD_WorldGenerationStage_Task::OnStartTask() {
  const FString Name = GetStageName();
  UE_LOG(LogKestrune, Display, "World generation stage: %s", *Name);
  LogCameraState(Name);
  const FString Label = FString::Printf("stage %s", *Name);
  // The probe goes through the subsystem when the world has one; the free function keeps the
  // reading available without it, under the same label.
  if (UQD_WorldCreationSubsystem* WorldCreation = UQD_WorldCreationSubsystem::Get(GetWorld())) {
    WorldCreation->RunTerrainProbe(Label);
  } else {
    QD_TerrainProbe::RunTerrainProbe(GetWorld(), Label);
  }
  QD_MemoryLog::LogMemoryUsage(Label);
  // The stage's work precedes Finish, so its holds are already taken or released when the task
  // reports its end.
  RunStage();
  Finish();
}

void UQD_WorldGenerationStage_Task::LogCameraState(const FString& Label) const {
  // The engine has no player camera manager yet.
  (void)this;
  UE_LOG(LogKestrune, Log, "World generation stage (%s): no player camera manager yet.", *Label);
}

// Moves the controller itself, and only while it has no pawn. Each early return leaves the camera
// where it was and the stage still goes on, because no result is passed back.
void UQD_WorldGenerationStage_Task::MovePlayerToStart() const {
  UWorld* World = GetWorld();
  APlayerController* Controller = QD_WorldStartup::GetFirstLocalPlayerController(World);
  if (!Controller) {
    // A dedicated host has no player of its own: nothing to move, nothing wrong.
    UE_LOG(LogKestrune, Log, "World generation stage: no player controller, camera not moved.");
    return;
  }
  FVector Start;
  FString Source;
  if (!QD_WorldStart::GetWorldStartLocation(World, Start, Source)) {
    UE_LOG(LogKestrune, Warning, "World generation stage: no player start or StartPOI actor found, camera not moved.");
    return;
  }
  // The engine has no spectator pawn: any possessed pawn is the player's own.
  if (APawn* Pawn = Controller->GetPawn()) {
    UE_LOG(LogKestrune, Log,
           "World generation stage: player already possesses '%s' at %s, camera not moved (start location %s from %s).",
           *Pawn->GetName(), *Pawn->GetActorLocation().ToString(), *Start.ToString(), *Source);
    return;
  }
  // The old location is used only in the log line below; a controller without a root component is
  // logged as coming from the origin.
  const FVector Old = Controller->GetRootComponent() ? Controller->GetActorLocation() : FVector::ZeroVector;
  Controller->SetActorLocation(Start);
  UE_LOG(LogKestrune, Display, "World generation stage: moved '%s' from %s to start location %s (%s).",
         *Controller->GetName(), *Old.ToString(), *Start.ToString(), *Source);
  LogCameraState("after move");
}

// The variable belongs to the console manager and not to a world, hence a static method. It is
// looked up by name on each call, so when it is not registered the hold is skipped with a warning.
void UQD_WorldGenerationStage_Task::SetVoxelHoldNewStates(bool bHold) {
  IConsoleVariable* Hold = IConsoleManager::Get().FindConsoleVariable("voxel.HoldNewStates");
  if (!Hold) {
    UE_LOG(LogKestrune, Warning, "World generation stage: voxel.HoldNewStates not found, voxel state hold unavailable.");
    return;
  }
  // Makes a repeated release silent: once BeforeFoliage has cleared the variable, End's call
  // compares false with false and returns without setting or logging.
  if (Hold->GetBool() == bHold) return;
  Hold->Set(bHold, ECVF_SetByCode);
  UE_LOG(LogKestrune, Display, "World generation stage: voxel.HoldNewStates %s", bHold ? "set" : "cleared");
}

// Does not read the ks variables that decided whether to take the holds, so switching one to 0
// between Begin and a later stage cannot leave a hold in force. It may run when nothing is held.
void UQD_WorldGenerationStage_Task::ReleaseHolds() const {
  UQD_PCGGenerationBoostSubsystem* Boost = UQD_PCGGenerationBoostSubsystem::Get(GetWorld());
  if (Boost && Boost->IsRuntimeGenerationHeld()) Boost->HoldRuntimeGeneration(false);
  SetVoxelHoldNewStates(false);
  if (UQD_WorldCreationSubsystem* Creation = UQD_WorldCreationSubsystem::Get(GetWorld())) Creation->SetHoldingVoxelStates(false);
}

// The boost begins whatever the hold variables say, and its name must match the one End passes to
// EndBoost. The two holds are independent: each has its own variable, and the voxel hold does not
// need the boost subsystem.
void UQD_WorldGenerationStageBegin_Task::RunStage() {
  MovePlayerToStart();
  if (UQD_PCGGenerationBoostSubsystem* Boost = UQD_PCGGenerationBoostSubsystem::Get(GetWorld())) {
    Boost->BeginBoost("WorldGeneration");
    if (KestruneConsoleVariables::CVarks_PCG_HoldRuntimeGenerationUntilFoliage.GetValueOnGameThread() != 0) {
      Boost->HoldRuntimeGeneration(true);
    }
  }
  if (KestruneConsoleVariables::CVarks_Voxel_HoldStatesUntilFoliage.GetValueOnGameThread() != 0) {
    SetVoxelHoldNewStates(true);
    if (UQD_WorldCreationSubsystem* Creation = UQD_WorldCreationSubsystem::Get(GetWorld())) Creation->SetHoldingVoxelStates(true);
  }
}

void UQD_WorldGenerationStageBeforeFoliage_Task::RunStage() { ReleaseHolds(); }

void UQD_WorldGenerationStageEnd_Task::RunStage() {
  if (UQD_PCGGenerationBoostSubsystem* Boost = UQD_PCGGenerationBoostSubsystem::Get(GetWorld())) {
    Boost->EndBoost("WorldGeneration");
  }
  // Generation has finished: the legacy locations pinned for it may stream by distance again.
  if (UQD_LocationsWorldSubsystem* Locations = UQD_LocationsWorldSubsystem::Get(GetWorld())) Locations->UnpinAllLocations();
  // Runs the command as if typed in the console. Its text output goes into a local capture that is
  // dropped at the end of this block.
  if (KestruneConsoleVariables::CVarks_Tasks_WorldGenerationStage_WriteProfilerCsvAtEnd.GetValueOnGameThread() != 0) {
    FOutputDeviceCapture Output;
    IConsoleManager::Get().ProcessUserConsoleInput("ks.PCGProfiler.WriteCsv", Output, GetWorld());
  }
  // Does the real work only when no BeforeFoliage stage ran earlier in the run; otherwise the
  // holds are normally gone by now.
  ReleaseHolds();
}
