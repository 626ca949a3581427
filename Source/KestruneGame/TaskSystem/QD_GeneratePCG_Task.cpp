/*
 * Generates the tagged PCG volumes one after another with the world seed, under a generation
 * boost. OnTaskCreated collects the volumes and switches them off; OnStartTask starts the first,
 * and each volume counted done starts the next through OnVolumeDone. Ordinary volumes report by
 * their generated event, while runtime-managed ones count as done at once and are covered by one
 * shared wait at the end. Both endings close the boost before the task finishes.
 */
#include "KestruneGame/TaskSystem/QD_GeneratePCG_Task.h"

#include "KestruneGame/Core/KestruneConsoleVariables.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/PCG/QD_PCGGenerationBoostSubsystem.h"
#include "KestruneGame/PCG/QD_PCGGenerationSummary.h"
#include "KestruneGame/TaskSystem/QD_MemoryLog.h"
#include "KestruneGame/TaskSystem/QD_WaitForAllPCGTasks_Task.h"
#include "KestruneGame/Voxel/QD_VoxelTerrainProbe.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"
#include "PCG/PCGComponent.h"
#include "QD_RunGarbageCollection_Task.h"
#include "QD_WorldSeedBlueprintFunctionLibrary.h"
#include "World/GameplayStatics.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_PCGVolumeRecord, KestruneGame) {
  QD_PROPERTY(R, Volume);
  QD_PROPERTY(R, VolumeTag);
}
QD_IMPLEMENT_CLASS(UQD_GeneratePCG_Task, KestruneGame) {
  QD_PROPERTY(R, VolumeActorTags, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, ForceGarbageCollectionWhenDone, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, bShouldRunInEditorPreview, CPF_Edit);
  QD_PROPERTY(R, RegisteredPCGVolumes, CPF_Transient);
  QD_PROPERTY(R, FinishedPCGComponents, CPF_Transient);
  QD_PROPERTY(R, WaitForAllPCGTasks, CPF_Transient);
  QD_FUNCTION(R, OnPCGGenerationFinished, FUNC_Native | FUNC_BlueprintCallable,
             {"Component"});
}

// Null when the volume has been destroyed since it was registered; GenerateVolume then counts the
// record as done.
UPCGComponent* FQD_PCGVolumeRecord::GetPCGComponent() const {
  APCGVolume* Live = Volume.Get();
  if (!Live || !IsValid(Live)) {
    UE_LOG(LogKestrune, Warning, "FQD_PCGVolumeRecord::GetPCGComponent: Volume is not valid.");
    return nullptr;
  }
  return Live->GetPCGComponent();
}

UQD_GeneratePCG_Task::UQD_GeneratePCG_Task() { OptionalTaskName = FName("Generate PCG"); }

// Runs ahead of OnStartTask, which only reads the list built here. Volumes that are deactivated or
// have no graph are left out, so the task does not wait for them.
void UQD_GeneratePCG_Task::OnTaskCreated() {
  RegisteredPCGVolumes.clear();
  for (FName Tag : VolumeActorTags) {
    TArray<AActor*> Found;
    UGameplayStatics::GetAllActorsOfClassWithTag(this, APCGVolume::StaticClass(), Tag, Found);
    for (AActor* Actor : Found) {
      auto* Volume = Cast<APCGVolume>(Actor);
      if (!Volume || !IsValid(Volume)) {
        UE_LOG(LogKestrune, Warning, "UQD_GeneratePCG_Task::Execute: Found actor is not a valid PCGVolume.");
        continue;
      }
      UPCGComponent* Component = Volume->GetPCGComponent();
      if (!Component || !Component->bActivated) {
        UE_LOG(LogKestrune, Display, "Tried to activate PCG Volume '%s' with tag '%s', but it's deactivated. Remove it?",
               *Volume->GetName(), *Tag.ToString());
        continue;
      }
      if (!Component->GetGraph()) {
        UE_LOG(LogKestrune, Warning, "UQD_GeneratePCG_Task::Execute: PCG Volume '%s' with tag '%s' has no valid PCG Graph assigned.",
               *Volume->GetName(), *Tag.ToString());
        continue;
      }
      // Output from an earlier generation is removed here for ordinary volumes; GenerateVolume
      // deals with early runtime cells.
      if (!Component->IsManagedByRuntimeGenSystem()) Component->Cleanup(true);
      // Keeps the volume off until its turn. It also prevents duplicates: a volume carrying two of
      // the listed tags is found deactivated under the second one and skipped.
      Component->bActivated = false;
      RegisteredPCGVolumes.push_back({Volume, Tag});
    }
  }
}

void UQD_GeneratePCG_Task::OnStartTask() {
  // Progress is reset so that a run begins at the first volume; the registered list is kept as it
  // is.
  FinishedPCGComponents.clear();
  NumHandledVolumes = 0;
  bHasRuntimeVolume = false;
  // Finishes before any boost is begun, so there is none to end on this path.
  if (RegisteredPCGVolumes.empty()) {
    UE_LOG(LogKestrune, Warning, "UQD_GeneratePCG_Task::Execute: No valid PCG Volumes found with the specified tags.");
    Finish();
    return;
  }
  const FString Name = GetTaskName().ToString();
  QD_MemoryLog::LogMemoryUsage(FString::Printf("before %s", *Name));
  if (UQD_PCGGenerationBoostSubsystem* Boost = UQD_PCGGenerationBoostSubsystem::Get(this)) Boost->BeginBoost(GetTaskName());
  GenerateVolume(RegisteredPCGVolumes[0]);
}

void UQD_GeneratePCG_Task::GenerateVolume(const FQD_PCGVolumeRecord& Record) {
  UPCGComponent* Component = Record.GetPCGComponent();
  if (!Component) {
    // Its generated event will never come: count it done and go on.
    OnVolumeDone();
    return;
  }
  Component->bActivated = true;
  // Read at the volume's turn rather than at registration, so the seed is the one current when
  // generation starts.
  Component->Seed = UQD_WorldSeedBlueprintFunctionLibrary::GetWorldSeed();
  uint32 GridSize = UPCGComponent::UnboundedGridSize;
  const bool bRuntime = Component->IsManagedByRuntimeGenSystem();
  if (bRuntime) {
    UPCGSubsystem* Subsystem = UPCGSubsystem::GetInstance(GetWorld());
    if (KestruneConsoleVariables::CVarks_PCG_RegenerateEarlyRuntimeCells.GetValueOnGameThread() != 0 && Subsystem) {
      int32 Collected = 0;
      for (UPCGComponent* Local : Component->GetLocalComponents()) {
        // Idle cells are not counted. With two generated cells, one generating and four idle,
        // Collected is 3, one cell is cancelled and the component is refreshed once; with only
        // idle cells there is no refresh.
        if (!Local->bGenerated && !Local->IsGenerating()) continue;
        if (Local->IsGenerating()) Local->CancelGeneration();
        ++Collected;
      }
      if (Collected > 0) {
        const AActor* Owner = Component->GetOwner();
        UE_LOG(LogKestrune, Display,
               "PCG Volume '%s': %d runtime cell(s) were generated before the world seed was set; regenerating them.",
               Owner ? *Owner->GetName() : "None", Collected);
        Subsystem->RefreshRuntimeGenComponent(Component);
      }
    }
    // Runtime volumes use their own grid size; the others keep the unbounded one.
    GridSize = Component->GetGenerationGridSize();
  }
  // Bound before GenerateLocal so that a generation completing inside that call is still counted.
  if (!bRuntime) Component->OnPCGGraphGeneratedExternal.AddUObject(this, &UQD_GeneratePCG_Task::OnPCGGenerationFinished);
  Component->GenerateLocal(Component->GenerationTrigger, true, GridSize);
  // Runtime cells are generated over time, so the volume is counted now and bHasRuntimeVolume
  // makes the task wait for them after the last volume.
  if (bRuntime) {
    bHasRuntimeVolume = true;
    OnPCGGenerationFinished(Component);
  } else if (!Component->IsGenerating() && !Component->bGenerated) {
    // Nothing was started (no subsystem): no event will come.
    Component->OnPCGGraphGeneratedExternal.RemoveAll(this);
    OnVolumeDone();
  }
}

void UQD_GeneratePCG_Task::OnPCGGenerationFinished(UPCGComponent* Component) {
  if (!Component || IsFinished()) return;
  if (const auto* Volume = Cast<APCGVolume>(Component->GetOwner())) {
    UE_LOG(LogKestrune, Display, "Finished generating PCG Volume '%s'.", *Volume->GetName());
  }
  // Unbinding means a later regeneration of the same component cannot count the volume twice.
  Component->OnPCGGraphGeneratedExternal.RemoveAll(this);
  FinishedPCGComponents.push_back(Component);
  OnVolumeDone();
}

// Must run exactly once per registered volume, since the count is also the index of the next one.
// With three volumes, counts 1 and 2 start the records at those indexes and count 3 goes on to the
// ending. Volumes that are done at once make these calls nest, one level per volume.
void UQD_GeneratePCG_Task::OnVolumeDone() {
  ++NumHandledVolumes;
  GenerateNextOrFinish();
}

void UQD_GeneratePCG_Task::GenerateNextOrFinish() {
  if (NumHandledVolumes < Num(RegisteredPCGVolumes)) {
    GenerateVolume(RegisteredPCGVolumes[NumHandledVolumes]);
    return;
  }
  if (bHasRuntimeVolume) {
    // The wait task is created once and reused when this task runs again.
    if (!WaitForAllPCGTasks) WaitForAllPCGTasks = NewObject<UQD_WaitForAllPCGTasks_Task>(this);
    // Bound before Restart, so a wait that ends immediately still reaches the handler.
    WaitForAllPCGTasks->OnFinishedDelegate.BindUObject(this, &UQD_GeneratePCG_Task::OnWaitForAllPCGTasksFinished);
    WaitForAllPCGTasks->Restart();
    return;
  }
  EndGenerationBoost();
  Finish();
}

void UQD_GeneratePCG_Task::OnWaitForAllPCGTasksFinished(UQD_Task*) {
  if (ForceGarbageCollectionWhenDone) GetMutableDefault<UQD_RunGarbageCollection_Task>()->Restart();
  EndGenerationBoost();
  Finish();
}

// Called before Finish on both endings. It adds the time since the task started to the generation
// total, then releases the boost under the same task name that began it.
void UQD_GeneratePCG_Task::EndGenerationBoost() {
  if (UQD_PCGGenerationTimeSubsystem* Time = UQD_PCGGenerationTimeSubsystem::Get(this)) {
    Time->AddGenerationTime(FPlatformTime::Seconds() - GetStartTime());
  }
  if (UQD_PCGGenerationBoostSubsystem* Boost = UQD_PCGGenerationBoostSubsystem::Get(this)) Boost->EndBoost(GetTaskName());
  const FString Label = FString::Printf("after %s", *GetTaskName().ToString());
  // The terrain probe runs either way: through the world creation subsystem when there is one,
  // otherwise directly on the world. The memory entry below carries the same label, so the two can
  // be matched.
  if (UQD_WorldCreationSubsystem* WorldCreation = UQD_WorldCreationSubsystem::Get(this)) {
    WorldCreation->RunTerrainProbe(Label);
  } else {
    QD_TerrainProbe::RunTerrainProbe(GetWorld(), Label);
  }
  QD_MemoryLog::LogMemoryUsage(Label);
}
