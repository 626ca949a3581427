#include "PCG/PCGGraphExecutor.h"

#include <algorithm>
#include <set>

#include "Core/Logging.h"
#include "Core/Threading.h"
#include "Object/UObjectGlobals.h"
#include "PCG/PCGRuntimeGeneration.h"
#include "World/ActorComponent.h"
#include "World/Ticker.h"

struct FPCGGraphExecutor::FNodeRun {
  enum class EState : uint8 { Waiting, Ready, OnWorker, Done };
  EState State = EState::Waiting;
  std::unique_ptr<FPCGContext> Context;
  FPCGElementPtr Element;
  // The settings with the parameters applied, when the node has overrides.
  TStrongObjectPtr<UPCGSettings> OverriddenSettings;
  FPCGDataCollection Output;
  // Set by the worker when its call returns.
  std::shared_ptr<std::atomic<int32>> WorkerResult;  // -1 running, 0 not done, 1 done
  // Called this frame without finishing or changing phase: wait for the next frame.
  bool bWaitNextFrame = false;
};

struct FPCGGraphExecutor::FTask {
  FPCGTaskId Id = InvalidPCGTaskId;
  TStrongObjectPtr<UPCGGraph> Graph;
  TWeakObjectPtr<UActorComponent> Source;
  std::optional<int32> ComponentSeed;
  FPCGDataCollection Input;
  TArray<FPCGGraphParameter> Parameters;
  FString TaskName;
  std::function<void(const FPCGGraphResult&)> OnComplete;
  TArray<FNodeRun> Nodes;
  // Scheduling by ready counts: each node's incoming edges (graph order), the nodes its edges
  // feed, how many feeding nodes are not done, and the positions in the execution order of the
  // nodes that may start or are running. A frame visits those alone.
  TArray<TArray<int32>> IncomingEdges;
  TArray<TArray<int32>> Successors;
  TArray<int32> PendingInputs;
  TArray<int32> OrderPosition;
  std::set<int32> Active;
  int32 Remaining = 0;
  // The points and data records the finished nodes hold; past the bounds the graph fails.
  int64 HeldPoints = 0;
  int64 HeldRecords = 0;
  FString Error;
  std::shared_ptr<std::atomic<bool>> CancelFlag = std::make_shared<std::atomic<bool>>(false);
  bool bCancelled = false;
  // Objects the finished nodes made, kept until the task completes.
  TArray<TObjectPtr<UObject>> Kept;
};

FPCGGraphExecutor::FPCGGraphExecutor() : Clock([] { return FPlatformTime::Seconds(); }) {}

FPCGGraphExecutor::~FPCGGraphExecutor() {
  // Workers hold their contexts: let them finish before the contexts go. Every task is told
  // first, so that elements checking the flag stop together.
  for (auto& Task : Tasks) Task->CancelFlag->store(true);
  for (auto& Task : Tasks) {
    for (FNodeRun& Run : Task->Nodes) {
      // A worker may be waiting for the game thread to make an object for it.
      while (Run.State == FNodeRun::EState::OnWorker && Run.WorkerResult->load() < 0) {
        if (!IsInGameThread() || FGameThreadQueue::Get().Pump() == 0) std::this_thread::yield();
      }
    }
  }
}

FPCGTaskId FPCGGraphExecutor::Schedule(FPCGGraphRequest Request) {
  if (!Request.Graph) return InvalidPCGTaskId;
  auto Task = std::make_unique<FTask>();
  Task->Id = NextTaskId++;
  Task->Graph.Reset(Request.Graph);
  Task->Source = Request.SourceComponent;
  Task->ComponentSeed = Request.ComponentSeed;
  Task->Input = std::move(Request.Input);
  Task->Parameters = std::move(Request.Parameters);
  Task->TaskName = std::move(Request.TaskName);
  Task->OnComplete = std::move(Request.OnComplete);
  const int32 NumNodes = Num(Request.Graph->GetNodes());
  Task->Nodes.resize(static_cast<size_t>(NumNodes));
  Task->IncomingEdges.resize(static_cast<size_t>(NumNodes));
  Task->Successors.resize(static_cast<size_t>(NumNodes));
  Task->PendingInputs.assign(static_cast<size_t>(NumNodes), 0);
  Task->OrderPosition.assign(static_cast<size_t>(NumNodes), INDEX_NONE);
  const TArray<FPCGEdge>& Edges = Request.Graph->GetEdges();
  for (int32 EdgeIndex = 0; EdgeIndex < Num(Edges); ++EdgeIndex) {
    const FPCGEdge& Edge = Edges[EdgeIndex];
    Task->IncomingEdges[Edge.ToNode].push_back(EdgeIndex);
    if (Edge.FromNode == INDEX_NONE) continue;
    Task->Successors[Edge.FromNode].push_back(Edge.ToNode);
    ++Task->PendingInputs[Edge.ToNode];
  }
  const TArray<int32>& Order = Request.Graph->GetExecutionOrder();
  for (int32 Position = 0; Position < Num(Order); ++Position) {
    Task->OrderPosition[Order[Position]] = Position;
    if (Task->PendingInputs[Order[Position]] == 0) Task->Active.insert(Position);
  }
  Task->Remaining = Num(Order);
  const FPCGTaskId Id = Task->Id;
  Tasks.push_back(std::move(Task));
  return Id;
}

bool FPCGGraphExecutor::Cancel(FPCGTaskId TaskId) {
  for (auto& Task : Tasks) {
    if (Task->Id == TaskId) {
      Task->bCancelled = true;
      Task->CancelFlag->store(true);
      return true;
    }
  }
  return false;
}

bool FPCGGraphExecutor::IsTaskRunning(FPCGTaskId TaskId) const {
  return std::any_of(Tasks.begin(), Tasks.end(), [TaskId](const auto& Task) { return Task->Id == TaskId; });
}

namespace {
// Whether a node's output record leaves through the pin. A node with a single output pin may
// label its records as it likes (a point node's "Selected Points"); they all leave through it.
bool LeavesThroughPin(const UPCGNode* Node, const FPCGTaggedData& Tagged, FName Pin) {
  if (Tagged.Pin == Pin) return true;
  const UPCGSettings* Settings = Node ? Node->GetSettings() : nullptr;
  if (!Settings) return false;
  const TArray<FPCGPinProperties> Pins = Settings->OutputPinProperties();
  return Pins.size() == 1 && Pins[0].Label == Pin;
}

}  // namespace

bool FPCGGraphExecutor::StartNode(FTask& Task, int32 NodeIndex) {
  const UPCGNode* Node = Task.Graph->GetNodes()[NodeIndex].Get();
  FNodeRun& Run = Task.Nodes[NodeIndex];
  const UPCGSettings* Settings = Node ? Node->GetSettings() : nullptr;
  if (!Settings) {
    FinishNode(Task, NodeIndex);
    return false;
  }
  if (!Node->ParameterOverrides.empty()) {
    auto* Copy = DuplicateObject<UPCGSettings>(Settings, GetTransientPackage());
    for (const auto& [Property, ParameterName] : Node->ParameterOverrides) {
      const FPCGGraphParameter* Parameter = nullptr;
      for (const FPCGGraphParameter& Given : Task.Parameters) {
        if (Given.Name == ParameterName) Parameter = &Given;
      }
      if (!Parameter) Parameter = Task.Graph->FindParameter(ParameterName);
      if (Parameter) FPCGGraphLoader::ApplyParameter(Copy, Property, Parameter->Value);
    }
    Run.OverriddenSettings.Reset(Copy);
    Settings = Copy;
  }
  Run.Element = Settings->GetElement();
  Run.Context = Run.Element->CreateContext();
  FPCGContext& Context = *Run.Context;
  Context.Node = Node;
  Context.Settings = Settings;
  Context.SettingsSeed = Settings->Seed;
  Context.SourceComponentSeed = Task.ComponentSeed;
  Context.SourceComponent = Task.Source;
  Context.TaskName = Task.TaskName;
  Context.CancelFlag = Task.CancelFlag;
  Context.Clock = Clock;
  // Inputs, edge by edge in graph order.
  for (int32 EdgeIndex : Task.IncomingEdges[NodeIndex]) {
    const FPCGEdge& Edge = Task.Graph->GetEdges()[EdgeIndex];
    const FPCGDataCollection& From = Edge.FromNode == INDEX_NONE ? Task.Input : Task.Nodes[Edge.FromNode].Output;
    const UPCGNode* FromNode = Edge.FromNode == INDEX_NONE ? nullptr : Task.Graph->GetNodes()[Edge.FromNode].Get();
    for (const FPCGTaggedData& Tagged : From.TaggedData) {
      if (!LeavesThroughPin(FromNode, Tagged, Edge.FromPin)) continue;
      if (Num(Context.InputData.TaggedData) >= MaxRecordsPerNode) {
        Fail(Task, FString::Printf("node '%s' would take more than %d data records", *Node->NodeId, MaxRecordsPerNode));
        return false;
      }
      FPCGTaggedData& Copy = Context.InputData.TaggedData.emplace_back(Tagged);
      Copy.Pin = Edge.ToPin;
    }
  }
  Run.State = FNodeRun::EState::Ready;
  return true;
}

void FPCGGraphExecutor::Fail(FTask& Task, const FString& Error) {
  if (!Task.Error.IsEmpty()) return;
  Task.Error = FString::Printf("Graph '%s': %s; the generation stops", *Task.Graph->GraphName, *Error);
  UE_LOG(LogPCG, Error, "%s", *EscapeForLog(Task.Error));
  Task.bCancelled = true;
  Task.CancelFlag->store(true);
}

void FPCGGraphExecutor::FinishNode(FTask& Task, int32 NodeIndex) {
  bLastFrameProgressed = true;
  FNodeRun& Run = Task.Nodes[NodeIndex];
  Run.State = FNodeRun::EState::Done;
  --Task.Remaining;
  for (int32 To : Task.Successors[NodeIndex]) {
    if (--Task.PendingInputs[To] == 0 && Task.OrderPosition[To] != INDEX_NONE) Task.Active.insert(Task.OrderPosition[To]);
  }
  if (!Run.Context) return;
  Run.Output = std::move(Run.Context->OutputData);
  // What the graph holds grows with every node; a small document can ask for an exponential
  // amount (each node fed twice by the one before), so the whole graph is bounded.
  Task.HeldRecords += Num(Run.Output.TaggedData);
  for (const FPCGTaggedData& Tagged : Run.Output.TaggedData) {
    if (const auto* Points = Cast<UPCGPointData>(Tagged.Data.Get())) Task.HeldPoints += Num(Points->Points);
  }
  if (Task.HeldPoints > MaxPointsPerTask || Task.HeldRecords > MaxRecordsPerTask) {
    Fail(Task, FString::Printf("node '%s' brings the data held to %lld points in %lld records, more than %lld points or %lld records",
                               *Task.Graph->GetNodes()[NodeIndex]->NodeId, static_cast<long long>(Task.HeldPoints),
                               static_cast<long long>(Task.HeldRecords), static_cast<long long>(MaxPointsPerTask),
                               static_cast<long long>(MaxRecordsPerTask)));
  }
  for (const TObjectPtr<UObject>& Object : Run.Context->GetManagedObjects()) Task.Kept.push_back(Object);
  Run.Context.reset();
  Run.OverriddenSettings.Reset();
}

bool FPCGGraphExecutor::StepTask(FTask& Task, double FrameStart, double Budget, bool& bRanGameThread) {
  bool bProgress = false;
  const TArray<int32>& Order = Task.Graph->GetExecutionOrder();
  // Nodes a finishing node unblocks come later in the order, so this pass reaches them.
  for (auto It = Task.Active.begin(); It != Task.Active.end();) {
    const int32 NodeIndex = Order[*It];
    FNodeRun& Run = Task.Nodes[NodeIndex];
    StepNode(Task, NodeIndex, Run, FrameStart, Budget, bRanGameThread, bProgress);
    It = Run.State == FNodeRun::EState::Done ? Task.Active.erase(It) : std::next(It);
  }
  return bProgress;
}

void FPCGGraphExecutor::StepNode(FTask& Task, int32 NodeIndex, FNodeRun& Run, double FrameStart, double Budget,
                                 bool& bRanGameThread, bool& bProgress) {
  if (Run.State == FNodeRun::EState::Waiting) {
    if (Task.bCancelled) return;
    if (!StartNode(Task, NodeIndex)) {
      bProgress = true;
      return;
    }
  }
  if (Run.State == FNodeRun::EState::OnWorker) {
    const int32 Result = Run.WorkerResult->load(std::memory_order_acquire);
    if (Result < 0) return;
    Run.State = FNodeRun::EState::Ready;
    bProgress = true;
    if (Result == 1) {
      FinishNode(Task, NodeIndex);
      return;
    }
    if (Result == 0) Run.bWaitNextFrame = true;
  }
  if (Run.State != FNodeRun::EState::Ready || Run.bWaitNextFrame || Task.bCancelled) return;
  const EPCGExecutionPhase PhaseBefore = Run.Context->CurrentPhase;
  if (Run.Element->CanExecuteOnlyOnMainThread(Run.Context.get())) {
    if (bRanGameThread && Clock() - FrameStart >= Budget) return;
    bRanGameThread = true;
    ++LastFrameGameThreadCalls;
    if (Run.Element->Execute(Run.Context.get())) {
      FinishNode(Task, NodeIndex);
    } else if (Run.Context->CurrentPhase == PhaseBefore) {
      Run.bWaitNextFrame = true;
    } else {
      bLastFrameProgressed = true;
    }
    bProgress = true;
  } else {
    Run.State = FNodeRun::EState::OnWorker;
    Run.WorkerResult = std::make_shared<std::atomic<int32>>(-1);
    GThreadPool->AddQueuedWork([Element = Run.Element, Context = Run.Context.get(), Result = Run.WorkerResult, PhaseBefore] {
      // A phase change asks again at once: here, on this worker, while the new phase may run off
      // the game thread and the task is not cancelled; otherwise the game thread asks. An
      // element that stays in its phase waits for the next frame.
      EPCGExecutionPhase Phase = PhaseBefore;
      bool bDone = Element->Execute(Context);
      while (!bDone && Context->CurrentPhase != Phase && !Context->IsCancelled() &&
             !Element->CanExecuteOnlyOnMainThread(Context)) {
        Phase = Context->CurrentPhase;
        bDone = Element->Execute(Context);
      }
      Result->store(bDone ? 1 : (Context->CurrentPhase != Phase ? 2 : 0), std::memory_order_release);
    });
    bProgress = true;
  }
}

void FPCGGraphExecutor::CompleteTask(FTask& Task, bool bCancelled) {
  FPCGGraphResult Result;
  Result.bCancelled = bCancelled;
  Result.Error = Task.Error;
  if (!bCancelled) {
    for (const FPCGGraphOutput& Output : Task.Graph->GetOutputs()) {
      const UPCGNode* FromNode = Task.Graph->GetNodes()[Output.FromNode].Get();
      for (const FPCGTaggedData& Tagged : Task.Nodes[Output.FromNode].Output.TaggedData) {
        if (!LeavesThroughPin(FromNode, Tagged, Output.FromPin)) continue;
        FPCGTaggedData& Copy = Result.Output.TaggedData.emplace_back(Tagged);
        Copy.Pin = Output.Label;
      }
    }
  }
  if (Task.OnComplete) Task.OnComplete(Result);
}

void FPCGGraphExecutor::Execute() {
  LastFrameGameThreadCalls = 0;
  bLastFrameProgressed = false;
  const double FrameStart = Clock();
  const double Budget = std::max(0.0, static_cast<double>(PCGRuntimeGeneration::GetFrameTimeBudgetMs())) / 1000.0;
  bool bRanGameThread = false;
  for (auto& Task : Tasks) {
    for (FNodeRun& Run : Task->Nodes) Run.bWaitNextFrame = false;
  }
  // Workers that finished a phase, and nodes their outputs unblock, go on within the frame.
  for (int32 Pass = 0; Pass < 64; ++Pass) {
    bool bProgress = false;
    for (auto& Task : Tasks) bProgress |= StepTask(*Task, FrameStart, Budget, bRanGameThread);
    if (!bProgress) break;
  }
  // Completed tasks leave in schedule order; their callbacks may schedule more.
  TArray<std::unique_ptr<FTask>> Finished;
  for (auto It = Tasks.begin(); It != Tasks.end();) {
    FTask& Task = **It;
    // A cancelled task is done once no worker runs one of its nodes.
    const bool bAllDone = Task.Remaining <= 0 || (Task.bCancelled && std::none_of(Task.Nodes.begin(), Task.Nodes.end(), [](const FNodeRun& Run) {
                                                    return Run.State == FNodeRun::EState::OnWorker;
                                                  }));
    if (bAllDone) {
      Finished.push_back(std::move(*It));
      It = Tasks.erase(It);
    } else {
      ++It;
    }
  }
  for (auto& Task : Finished) CompleteTask(*Task, Task->bCancelled);
}

bool FPCGGraphExecutor::ExecuteBlocking(FPCGTaskId TaskId, int32 MaxFrames) {
  for (int32 Frame = 0; MaxFrames <= 0 || Frame < MaxFrames; ++Frame) {
    if (!IsTaskRunning(TaskId)) return true;
    Execute();
    if (!IsTaskRunning(TaskId)) return true;
    const int32 Pumped = FGameThreadQueue::Get().Pump();
    FTSTicker::GetCoreTicker().Tick(0.f);
    // Only waiting on workers (or on a future a game-thread node polls): let them run, and go
    // on as soon as one is done, so that a long chain of worker nodes is not a wait per node.
    if (!bLastFrameProgressed && Pumped == 0) WaitForAWorker(200e-6);
  }
  return !IsTaskRunning(TaskId);
}

void FPCGGraphExecutor::WaitForAWorker(double MaxSeconds) const {
  const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(MaxSeconds);
  do {
    for (const auto& Task : Tasks) {
      for (const int32 Position : Task->Active) {
        const FNodeRun& Run = Task->Nodes[Task->Graph->GetExecutionOrder()[Position]];
        if (Run.State == FNodeRun::EState::OnWorker && Run.WorkerResult->load(std::memory_order_acquire) >= 0) return;
      }
    }
    std::this_thread::yield();
  } while (std::chrono::steady_clock::now() < End);
}

void FPCGGraphExecutor::AddReferencedObjects(FReferenceCollector& Collector) {
  for (auto& Task : Tasks) {
    Collector.AddReferencedObjects(Task->Kept);
    Collector.AddPropertyReferences(FPCGDataCollection::StaticStruct(), &Task->Input);
    for (FNodeRun& Run : Task->Nodes) {
      if (Run.State == FNodeRun::EState::Done) {
        Collector.AddPropertyReferences(FPCGDataCollection::StaticStruct(), &Run.Output);
      } else if (Run.Context) {
        Collector.AddReferencedObjects(Run.Context->GetManagedObjects());
      }
    }
  }
}
