/*
 * Polls the PCG subsystem once per tick until runtime generation around the first player's pawn is
 * done. OnStartTask resets the timers; Check then either finishes or does its periodic work and
 * calls ScheduleCheck again. Separate timers space out the status line, the memory checks and the
 * garbage collections. The console variables are read inside Check, so a changed value takes
 * effect during a running wait. The times and figures behind these decisions come through Clock
 * and ReadMemoryStats.
 */
#include "KestruneGame/TaskSystem/QD_WaitForAllPCGTasks_Task.h"

#include "Core/Threading.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Core/KestruneConsoleVariables.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/TaskSystem/QD_MemoryLog.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGGraph.h"
#include "QD_PCGGenSourceComponent.h"
#include "QD_RunGarbageCollection_Task.h"
#include "World/ActorIterator.h"
#include "World/TimerManager.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_WaitForAllPCGTasks_Task, KestruneGame) {}

namespace {
constexpr uint64 MB = 1024ull * 1024ull;
constexpr int32 MaxListedComponents = 8;

APlayerController* GetFirstPlayerController(UWorld* World) {
  for (TActorIterator<APlayerController> It(World); It; ++It) {
    if (IsValid(*It)) return *It;
  }
  return nullptr;
}
}  // namespace

UQD_WaitForAllPCGTasks_Task::UQD_WaitForAllPCGTasks_Task()
    : Clock([] { return FPlatformTime::Seconds(); }), ReadMemoryStats([] { return FPlatformMemory::GetStats(); }) {
  OptionalTaskName = FName("Wait For All PCG Tasks");
}

void UQD_WaitForAllPCGTasks_Task::OnStartTask() {
  WaitStartTime = LastStatusTime = Clock();
  // Unlike the status timer, which starts at the current time and so delays the first line by a
  // full interval, these start at zero. With the clock at 5000 s and a 10 s interval, 5000 - 0
  // passes at once, so the first waiting check already looks at memory.
  LastMemoryCheckTime = LastGarbageCollectionTime = 0.0;
  NumGarbageCollections = 0;
  ScheduleCheck();
}

void UQD_WaitForAllPCGTasks_Task::ScheduleCheck() {
  if (UWorld* World = GetWorld()) {
    World->GetTimerManager().SetTimerForNextTick(FTimerDelegate::CreateUObject(this, &UQD_WaitForAllPCGTasks_Task::Check));
  }
}

void UQD_WaitForAllPCGTasks_Task::Check() {
  if (IsFinished()) return;
  UWorld* World = GetWorld();
  if (!World) return;
  APlayerController* Controller = GetFirstPlayerController(World);
  // Without any player controller (a dedicated host nobody joined) there is no generation
  // source to wait for; with one but no pawn yet, the source is still to come.
  APawn* Pawn = Controller ? Controller->GetPawn() : nullptr;
  // While a controller has no pawn, the check returns here each tick, ahead of the status line and
  // the memory check.
  if (Controller && !Pawn) {
    ScheduleCheck();
    return;
  }
  // Source is null without a controller, and also when the pawn has no such component; the
  // subsystem is asked in both cases.
  const UQD_PCGGenSourceComponent* Source = Pawn ? Pawn->FindComponentByClass<UQD_PCGGenSourceComponent>() : nullptr;
  const UPCGSubsystem* Subsystem = UPCGSubsystem::GetInstance(World);
  if (!Subsystem || Subsystem->IsRuntimeGenerationDoneAround(Source)) {
    // This closing purge is not counted in NumGarbageCollections. It is requested before Finish,
    // so the task does not report itself done ahead of it.
    if (KestruneConsoleVariables::CVarks_Tasks_WaitForAllPCGTasks_FullPurgeWhenDone.GetValueOnGameThread()) {
      UQD_RunGarbageCollection_Task::RunGarbageCollection(true);
    }
    Finish();
    return;
  }
  const double Now = Clock();
  const float LogInterval = KestruneConsoleVariables::CVarks_Tasks_WaitForAllPCGTasks_LogIntervalSeconds.GetValueOnGameThread();
  // An interval of zero or less turns the status line off.
  if (LogInterval > 0.f && Now - LastStatusTime >= LogInterval) {
    LastStatusTime = Now;
    LogGeneratingComponents(Now - WaitStartTime);
  }
  const float CheckInterval =
      KestruneConsoleVariables::CVarks_Tasks_WaitForAllPCGTasks_MemoryCheckIntervalSeconds.GetValueOnGameThread();
  if (Now - LastMemoryCheckTime >= CheckInterval) {
    LastMemoryCheckTime = Now;
    const int32 ThresholdMB = KestruneConsoleVariables::CVarks_Tasks_WaitForAllPCGTasks_GCThresholdMB.GetValueOnGameThread();
    const int32 BelowFreeMB = KestruneConsoleVariables::CVarks_Tasks_WaitForAllPCGTasks_GCBelowFreeMB.GetValueOnGameThread();
    const float MinInterval = KestruneConsoleVariables::CVarks_Tasks_WaitForAllPCGTasks_GCMinIntervalSeconds.GetValueOnGameThread();
    // Memory is read only when at least one limit is set and the last collection lies far enough
    // back. Zero or a negative value switches a limit off.
    if ((ThresholdMB > 0 || BelowFreeMB > 0) && Now - LastGarbageCollectionTime >= MinInterval) {
      const FPlatformMemoryStats Stats = ReadMemoryStats();
      const uint64 UsedMB = Stats.UsedPhysical / MB;
      const uint64 FreeMB = Stats.AvailablePhysical / MB;
      // The two limits differ at equality: with a limit of 12000 MB, 12000 MB used triggers a
      // collection, while with a minimum of 2000 MB, 2000 MB free does not and 1999 MB does. The
      // sign is tested before the cast because a negative int32 would become a huge uint64.
      const bool bOver = ThresholdMB >= 1 && UsedMB >= static_cast<uint64>(ThresholdMB);
      const bool bUnder = BelowFreeMB > 0 && FreeMB < static_cast<uint64>(BelowFreeMB);
      if (bOver || bUnder) {
        // Stamped before the collection and whatever its result, so one that returns false also
        // waits out the minimum interval. Without this, memory that stays beyond a limit would
        // trigger a collection at every memory check.
        LastGarbageCollectionTime = Now;
        ++NumGarbageCollections;
        UE_LOG(LogKestrune, Display,
               "Wait For All PCG Tasks: used %u MB (limit %d), %u MB free (minimum %d), collecting garbage (%d in this wait).",
               static_cast<uint32>(UsedMB), ThresholdMB, static_cast<uint32>(FreeMB), BelowFreeMB, NumGarbageCollections);
        if (UQD_RunGarbageCollection_Task::RunGarbageCollection(true)) {
          QD_MemoryLog::LogMemoryUsage(
              FString::Printf("Wait For All PCG Tasks after garbage collection %d", NumGarbageCollections));
        }
      }
    }
  }
  ScheduleCheck();
}

// Names each component by its owner, or by itself when it has none, followed by its graph. The
// entries must not be null. Ten components give eight names and then ", +2 more"; exactly eight
// give no suffix.
FString UQD_WaitForAllPCGTasks_Task::FormatGeneratingList(const TArray<const UPCGComponent*>& Generating) {
  FString List;
  const int32 Count = Num(Generating);
  for (int32 Index = 0; Index < Count && Index < MaxListedComponents; ++Index) {
    const UPCGComponent* Component = Generating[Index];
    const AActor* Owner = Component->GetOwner();
    const UPCGGraph* Graph = Component->GetGraph();
    List += FString::Printf("%s%s (%s)", Index == 0 ? "" : ", ", Owner ? *Owner->GetName() : *Component->GetName(),
                            Graph ? *Graph->GraphName : "None");
  }
  if (Count > MaxListedComponents) List += FString::Printf(", +%d more", Count - MaxListedComponents);
  return List;
}

void UQD_WaitForAllPCGTasks_Task::LogGeneratingComponents(double SecondsWaited) const {
  const UWorld* World = GetWorld();
  TArray<const UPCGComponent*> Generating;
  for (UPCGComponent* Component : TObjectRange<UPCGComponent>(false)) {
    // The object range is not limited to one world, so class defaults, archetypes and components
    // of other worlds are filtered out here.
    if (Component->HasAnyFlags(RF_ClassDefaultObject | RF_ArchetypeObject) || Component->GetWorld() != World) continue;
    if (Component->IsGenerating()) Generating.push_back(Component);
  }
  const uint32 UsedMB = static_cast<uint32>(ReadMemoryStats().UsedPhysical / MB);
  // The wait can go on while no component is generating, so this case gets its own message instead
  // of an empty list.
  if (Generating.empty()) {
    UE_LOG(LogKestrune, Log,
           "Wait For All PCG Tasks: %.1f s waited, used %u MB, no PCG component generating; the runtime generation scheduler still "
           "has tiles queued around the player's gen source.",
           SecondsWaited, UsedMB);
    return;
  }
  UE_LOG(LogKestrune, Log, "Wait For All PCG Tasks: %.1f s waited, used %u MB, %d PCG component(s) generating: %s", SecondsWaited,
         UsedMB, Num(Generating), *FormatGeneratingList(Generating));
}
