#pragma once
// What a host knows of its worlds' start-up and saving: whether each world has started up (its
// start-up tasks finished, or failed), which tasks finished, and the saves written, for the
// summary.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"

class UQD_SaveSubsystem;
class UWorld;

namespace QD_HostStartup {
// The world has no start-up tasks to wait for, or they finished, or its start-up failed.
bool IsStartupOver(UWorld* World);
// The text the world's start-up failed with; empty while it has not failed.
FString GetFailure(const UWorld* World);
// "Game time: day 0, 08:30 (Day)": the clock and its active day segments.
FString DescribeGameTime(UWorld* World);
// Campsite anchors, spatial points and streamed actors the world holds.
FString DescribePlacedContent(UWorld* World);
}  // namespace QD_HostStartup

class FStartupReport {
 public:
  FStartupReport();
  // The engine (and its save subsystem) may be gone by now.
  ~FStartupReport();
  FStartupReport(const FStartupReport&) = delete;
  FStartupReport& operator=(const FStartupReport&) = delete;

  // Each frame: notes when the world became ready and how far its start-up tasks are.
  void Update(UWorld* World, double StartSeconds, uint64 FramesRun);
  // The start-up gave up waiting.
  void SetTimedOut(double Seconds) { TimedOutSeconds = Seconds; }
  bool IsReady() const { return ReadySeconds >= 0.0; }
  // Saves of this run that were not written (autosaves too): such a run is not a clean one.
  int32 GetFailedSaves() const { return FailedSaves; }
  // The summary's lines on start-up and saving.
  TArray<FString> Describe(UWorld* World) const;

 private:
  TWeakObjectPtr<UQD_SaveSubsystem> Saves;
  FDelegateHandle Handle;
  FDelegateHandle FailureHandle;
  int32 FailedSaves = 0;
  FString LastFailure;
  double ReadySeconds = -1.0;
  double ReadyWorldSeconds = 0.0;
  uint64 ReadyFrames = 0;
  double TimedOutSeconds = -1.0;
  // The task names of the world's start-up as last seen, split by whether each has finished.
  TArray<FString> FinishedTasks;
  TArray<FString> UnfinishedTasks;
  FString LastSave;
  FString LastAutoSave;
};
