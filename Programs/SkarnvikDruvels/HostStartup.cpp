/*
 * Follows a world's start-up and the saves written during a run, and turns both into text lines.
 * The free functions ask the world anew on each call, while FStartupReport gathers what could not
 * be asked for later. Its Update samples the creation tasks frame by frame, and handlers on the
 * save subsystem note the last save, autosave and failure. Update has to run during start-up,
 * because Describe takes the ready time and the task lists from those samples alone.
 */
#include "HostStartup.h"

#include "Core/Paths.h"
#include "KestruneGame/PCG/QD_PCGGenerationSummary.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "ProcessLog.h"
#include "QD_CampsiteAnchorActor.h"
#include "QD_CampsiteData.h"
#include "QD_Location.h"
#include "QD_LocationsWorldSubsystem.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SaveSubsystem.h"
#include "QD_SpatialPointActor.h"
#include "QD_SpatialPointsWorldSubsystem.h"
#include "QD_SpatialLoadingSubsystem.h"
#include "QD_SpatialStreamingComponent.h"
#include "QD_Task.h"
#include "QD_TasksSubsystem.h"
#include "QD_TimeOfDaySubsystem.h"
#include "QD_TimeOfDaySubsystemActor.h"
#include "QD_WorldSeedSubsystemActor.h"
#include "Object/UObjectGlobals.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace QD_HostStartup {
// True means there is nothing left to wait for, not that start-up went well: a null world, a
// failure and a missing creation subsystem all end the wait. GetFailure tells a failure apart.
bool IsStartupOver(UWorld* World) {
  if (!World || !GetFailure(World).IsEmpty() || !QD_WorldStartup::HasVoxelWorld(World)) return true;
  const UQD_WorldCreationSubsystem* Creation = UQD_WorldCreationSubsystem::Get(World);
  return !Creation || Creation->GetHasFinishedWorldCreation();
}

FString GetFailure(const UWorld* World) {
  const UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(World);
  // Without a barrier the answer is the same as for a start-up that has not failed.
  return Barrier ? Barrier->GetStartupFailure() : FString();
}
}  // namespace QD_HostStartup

namespace {
// An empty list gives empty text here; Describe puts in "none" itself for the finished tasks.
FString JoinNames(const TArray<FString>& Names) {
  FString Text;
  for (const FString& Name : Names) Text += (Text.IsEmpty() ? "" : ", ") + Name;
  return Text;
}
}  // namespace

// Both handlers capture this, so the object must stay at its address and the destructor must take
// them off again. Without a save subsystem nothing is bound and the save fields keep their
// defaults.
FStartupReport::FStartupReport() : Saves(UQD_SaveSubsystem::Get()) {
  if (UQD_SaveSubsystem* Subsystem = Saves.Get()) {
    Handle = Subsystem->OnSaveFileWritten.AddLambda([this](const FString& Path, const FString& Error) {
      // A world save is its slot's own document ("<slot>/<slot>.json"); the players' documents
      // written with it are not saves of their own.
      const FString Slot = FPaths::GetBaseFilename(Path);
      // "Day1/Day1.json" has the base name and the folder "Day1" and counts; "Day1/Player.json"
      // does not. A write that reports an error is passed over here, since FailedSaves is raised
      // by OnSaveFailed alone.
      if (!Error.IsEmpty() || !QD::Ascii::Equals(Slot, FPaths::GetCleanFilename(FPaths::GetPath(Path)))) return;
      if (Slot.StartsWith("AutoSave")) {
        LastAutoSave = Path;
        Report("Autosaved to %s", *Path);
      } else {
        LastSave = Path;
      }
    });
    FailureHandle = Subsystem->OnSaveFailed.AddLambda([this](const FString& Folder, const FString& Error) {
      ++FailedSaves;
      LastFailure = Folder + ": " + Error;
    });
  }
}

FStartupReport::~FStartupReport() {
  // The weak pointer gives null once the subsystem is gone, and its delegates went with it, so
  // there is nothing to remove.
  if (UQD_SaveSubsystem* Subsystem = Saves.Get()) {
    Subsystem->OnSaveFileWritten.Remove(Handle);
    Subsystem->OnSaveFailed.Remove(FailureHandle);
  }
}

void FStartupReport::Update(UWorld* World, double StartSeconds, uint64 FramesRun) {
  // Once set, the ready time stays: later calls return here, so the figures are those of the first
  // frame that saw creation finished.
  if (ReadySeconds >= 0.0 || !World) return;
  const UQD_WorldCreationSubsystem* Creation = UQD_WorldCreationSubsystem::Get(World);
  if (Creation && Creation->GetHasFinishedWorldCreation()) {
    ReadySeconds = FPlatformTime::Seconds() - StartSeconds;
    ReadyWorldSeconds = World->GetTimeSeconds();
    ReadyFrames = FramesRun;
    // The last sample can date from before the final tasks ended, so what was still open then is
    // counted as finished: 3 finished and 2 open become 5 and 0.
    FinishedTasks.insert(FinishedTasks.end(), UnfinishedTasks.begin(), UnfinishedTasks.end());
    UnfinishedTasks.clear();
    return;
  }
  // A failed run is gone from the runner: what was seen last says how far it came.
  const UQD_TasksSubsystem* Runner = World->GetSubsystem<UQD_TasksSubsystem>();
  if (!Creation || !Runner) return;
  const auto Run = Runner->GetRegisteredTasks().find(Creation->GetCreationTaskHandle());
  if (Run == Runner->GetRegisteredTasks().end()) return;
  const FQD_TasksRecord& Record = Run->second;
  // The lists are cleared only once a record is at hand, so the early returns above leave the last
  // sample in place.
  FinishedTasks.clear();
  UnfinishedTasks.clear();
  for (int32 Index = 0; Index < Num(Record.Tasks); ++Index) {
    const UQD_Task* Task = Record.Tasks[Index].Get();
    // A task object that is gone is left out of both lists but still uses up its index, which
    // keeps the comparison with CurrentTaskIndex right.
    if (!Task) continue;
    FString Name = Task->GetTaskName().ToString();
    // With CurrentTaskIndex 2 and four tasks, 0 and 1 are finished, 2 is marked as running and 3
    // is simply open.
    if (Index < Record.CurrentTaskIndex) {
      FinishedTasks.push_back(std::move(Name));
    } else {
      UnfinishedTasks.push_back(Index == Record.CurrentTaskIndex ? Name + " (running)" : Name);
    }
  }
}

FString QD_HostStartup::DescribeGameTime(UWorld* World) {
  const AQD_TimeOfDaySubsystemActor* Clock = AQD_TimeOfDaySubsystemActor::Get(World);
  if (!Clock) return "Game time: no clock";
  // Each active segment by the last part of its tag ("TimeOfDay.Segment.Day" is Day).
  FString Segments;
  if (const UQD_TimeOfDaySubsystem* TimeOfDay = World->GetSubsystem<UQD_TimeOfDaySubsystem>()) {
    for (const FGameplayTag& Tag : TimeOfDay->GetActiveTimeSegments()) {
      const FString Name = Tag.ToString();
      const size_t Dot = Name.rfind('.');
      if (!Segments.IsEmpty()) Segments += ", ";
      Segments += Dot == FString::npos ? Name : FString(Name.substr(Dot + 1));
    }
  }
  return FString::Printf("Game time: day %d, %s (%s)", Clock->GetDaysPassed(), *Clock->GetTimeAsString(false),
                         Segments.IsEmpty() ? "no segment" : *Segments);
}

FString QD_HostStartup::DescribePlacedContent(UWorld* World) {
  int32 Anchors = 0, Active = 0, PlacedPoints = 0, Streamed = 0, Kinds = 0;
  for (const AQD_CampsiteAnchorActor* Anchor : TActorRange<AQD_CampsiteAnchorActor>(World)) {
    ++Anchors;
    Active += Anchor->ActiveCampsiteData != nullptr;
  }
  // This range takes no world, so the kinds are not counted per world as the actors are. Templates
  // are left out.
  for (const UQD_CampsiteData* Data : TObjectRange<UQD_CampsiteData>(false)) Kinds += !Data->IsTemplate();
  for (const AQD_SpatialPointActor* Point : TActorRange<AQD_SpatialPointActor>(World)) {
    (void)Point;
    ++PlacedPoints;
  }
  // An actor counts once, however many streaming components it has.
  for (const AActor* Actor : TActorRange<AActor>(World)) Streamed += Actor->FindComponentByClass<UQD_SpatialStreamingComponent>() != nullptr;
  const auto* Points = World ? World->GetSubsystem<UQD_SpatialPointsWorldSubsystem>() : nullptr;
  const UQD_SpatialLoadingSubsystem* Loading = UQD_SpatialLoadingSubsystem::Get(World);
  return FString::Printf("Placed content: %d campsite anchors (%d active, %d campsite kinds loaded), %d spatial points "
                         "(%d placed as actors), %d spatial loading records (%d streamed actors in the world).",
                         Anchors, Active, Kinds, Points ? Points->GetNumSpatialPoints() : 0, PlacedPoints,
                         Loading ? Loading->GetNumStreamingData() : 0, Streamed);
}

TArray<FString> FStartupReport::Describe(UWorld* World) const {
  TArray<FString> Lines;
  const AQD_WorldSeedSubsystemActor* Seed = AQD_WorldSeedSubsystemActor::Get(World);
  Lines.push_back(FString::Printf("World seed: %d", Seed ? Seed->GetWorldSeedValue() : -1));
  Lines.push_back(QD_HostStartup::DescribeGameTime(World));
  const FString Failure = QD_HostStartup::GetFailure(World);
  // The order of the cases decides which one is told: being ready comes before a failure, and a
  // failure before a timeout, so a run that failed and was then given up shows the reason for the
  // failure.
  if (ReadySeconds >= 0.0) {
    Lines.push_back(FString::Printf("World start-up: gameplay ready after %.2f seconds (%.2f seconds of game time, %llu frames).",
                                    ReadySeconds, ReadyWorldSeconds, static_cast<unsigned long long>(ReadyFrames)));
  } else if (!Failure.IsEmpty()) {
    Lines.push_back("World start-up failed: " + Failure);
  } else if (!QD_WorldStartup::HasVoxelWorld(World)) {
    Lines.push_back("World start-up: none (the world has no start-up tasks).");
  } else if (TimedOutSeconds >= 0.0) {
    Lines.push_back(FString::Printf("World start-up did not finish within %.0f %s.", TimedOutSeconds,
                                    TimedOutSeconds == 1.0 ? "second" : "seconds"));
  } else {
    Lines.push_back("World start-up did not finish.");
  }
  // The tasks are listed only for a world that never became ready, to show how far it came. Total
  // covers the tasks of the last sample.
  if (ReadySeconds < 0.0 && (!FinishedTasks.empty() || !UnfinishedTasks.empty())) {
    const int32 Total = Num(FinishedTasks) + Num(UnfinishedTasks);
    Lines.push_back(FString::Printf("  %d of %d start-up tasks finished: %s", Num(FinishedTasks), Total,
                                    FinishedTasks.empty() ? "none" : *JoinNames(FinishedTasks)));
    Lines.push_back("  Not finished: " + JoinNames(UnfinishedTasks));
  }
  if (QD_WorldStartup::HasVoxelWorld(World)) Lines.push_back(QD_PCGGenerationSummary::Describe(World));
  Lines.push_back("Last save: " + (LastSave.IsEmpty() ? FString("none") : LastSave));
  Lines.push_back("Last autosave: " + (LastAutoSave.IsEmpty() ? FString("none") : LastAutoSave));
  if (FailedSaves > 0) {
    Lines.push_back(FString::Printf("Failed saves: %d (the last: %s)", FailedSaves, *LastFailure));
  }
  if (UQD_LocationsWorldSubsystem* Locations = UQD_LocationsWorldSubsystem::Get(World)) {
    TArray<UQD_Location*> Placed, Loaded;
    Locations->GetAllLocations(Placed);
    Locations->GetActiveLocations(Loaded);
    int32 Keys = 0;
    const uint32 Checksum = Locations->ComputeLocationsChecksum(Keys);
    // The checksum is padded to eight hex digits, so 0x1A2B prints as 00001A2B and the lines of
    // two runs compare directly.
    Lines.push_back(FString::Printf("Locations: %d placed, %d loaded, checksum %08X", Num(Placed), Num(Loaded), Checksum));
  }
  Lines.push_back(QD_HostStartup::DescribePlacedContent(World));
  return Lines;
}
