#pragma once
// The graph executor. A scheduled graph runs its nodes in the graph's order: a node starts
// once every node feeding it is done, with its inputs gathered edge by edge in graph order.
// Each call of an element runs on the game thread when the element asks for it, otherwise on
// the worker pool; an element that answers not done is called again on the next frame.
// Game-thread calls of one frame stop once "pcg.FrameTime" milliseconds are used (at least one
// call runs per frame, so every graph moves on). A graph's outputs are collected in the order
// of its output edges, never in the order nodes finished, so results do not depend on the
// number of worker threads.

#include <atomic>
#include <functional>
#include <memory>

#include "Object/GCObject.h"
#include "Object/StrongObjectPtr.h"
#include "PCG/PCGGraph.h"

class UActorComponent;

using FPCGTaskId = int64;
inline constexpr FPCGTaskId InvalidPCGTaskId = -1;

struct FPCGGraphResult {
  FPCGDataCollection Output;
  bool bCancelled = false;
  // Why the graph stopped when it failed (it is then cancelled too); empty otherwise.
  FString Error;
};

struct FPCGGraphRequest {
  UPCGGraph* Graph = nullptr;
  // The component the graph runs for (its seed and name reach the nodes); may be none.
  UActorComponent* SourceComponent = nullptr;
  std::optional<int32> ComponentSeed;
  // Data handed to the graph's "Input" pins.
  FPCGDataCollection Input;
  // User parameter values that replace the graph's own.
  TArray<FPCGGraphParameter> Parameters;
  FString TaskName;
  std::function<void(const FPCGGraphResult&)> OnComplete;
};

class FPCGGraphExecutor : public FGCObject {
 public:
  // Bounds on the data one graph run may hold: a node's input records, and the points and
  // records its finished nodes hold together. Past them the graph fails with one error.
  static constexpr int32 MaxRecordsPerNode = 16384;
  static constexpr int64 MaxRecordsPerTask = 1 << 18;
  static constexpr int64 MaxPointsPerTask = 1ll << 24;

  FPCGGraphExecutor();
  ~FPCGGraphExecutor() override;

  FPCGTaskId Schedule(FPCGGraphRequest Request);
  // Stops a task: running elements see the cancel flag, none starts, the completion runs with
  // bCancelled. False for an unknown task.
  bool Cancel(FPCGTaskId TaskId);
  // One frame of work.
  void Execute();
  bool IsBusy() const { return !Tasks.empty(); }
  bool IsTaskRunning(FPCGTaskId TaskId) const;
  // Game-thread time comes from this clock (seconds); the platform clock by default.
  void SetClock(std::function<double()> InClock) { Clock = std::move(InClock); }
  // Runs frames until the task is done, pumping the game-thread queue and the core ticker
  // between them (tools and tests); a frame in which only workers are busy waits briefly for
  // them. False when MaxFrames (0: no limit) ran out first.
  bool ExecuteBlocking(FPCGTaskId TaskId, int32 MaxFrames = 0);

  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // Game-thread element calls made by the last Execute (tests).
  int32 GetLastFrameGameThreadCalls() const { return LastFrameGameThreadCalls; }
  // The last Execute started, finished or advanced a node (not only polled waiting ones).
  bool DidLastFrameProgress() const { return bLastFrameProgressed; }

 private:
  struct FNodeRun;
  struct FTask;
  bool StartNode(FTask& Task, int32 NodeIndex);
  void FinishNode(FTask& Task, int32 NodeIndex);
  bool StepTask(FTask& Task, double FrameStart, double Budget, bool& bRanGameThread);
  void StepNode(FTask& Task, int32 NodeIndex, FNodeRun& Run, double FrameStart, double Budget, bool& bRanGameThread,
                bool& bProgress);
  void Fail(FTask& Task, const FString& Error);
  // Returns once a worker finished a node, or after MaxSeconds.
  void WaitForAWorker(double MaxSeconds) const;
  void CompleteTask(FTask& Task, bool bCancelled);

  TArray<std::unique_ptr<FTask>> Tasks;
  FPCGTaskId NextTaskId = 0;
  std::function<double()> Clock;
  int32 LastFrameGameThreadCalls = 0;
  bool bLastFrameProgressed = false;
};
