#include "PCG/PCGGraphExecutor.h"

#include <algorithm>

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
  std::shared_ptr<std::atomic<bool>> CancelFlag = std::make_shared<std::atomic<bool>>(false);
  bool bCancelled = false;
  // Objects the finished nodes made, kept until the task completes.
  TArray<TObjectPtr<UObject>> Kept;
};

FPCGGraphExecutor::FPCGGraphExecutor() : Clock([] { return FPlatformTime::Seconds(); }) {}

FPCGGraphExecutor::~FPCGGraphExecutor() {
  // Workers hold their contexts: let them finish before the contexts go.
  for (auto& Task : Tasks) {
    Task->CancelFlag->store(true);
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
  Task->Nodes.resize(Request.Graph->GetNodes().size());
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

// The parameter's value written into the settings' property of that name.
void ApplyParameter(UPCGSettings* Settings, FName PropertyName, const FPCGMetadataValue& Value) {
  FProperty* Property = Settings->GetClass()->FindPropertyByName(PropertyName);
  if (!Property) return;
  void* Address = Property->ContainerPtrToValuePtr<void>(Settings);
  if (auto* Numeric = CastField<FNumericProperty>(Property)) {
    std::visit(
        [&](const auto& V) {
          using T = std::decay_t<decltype(V)>;
          if constexpr (std::is_arithmetic_v<T>) {
            if (Numeric->IsFloatingPoint()) {
              Numeric->SetFloatingPointPropertyValue(Address, static_cast<double>(V));
            } else {
              Numeric->SetIntPropertyValue(Address, static_cast<int64>(V));
            }
          }
        },
        Value);
    return;
  }
  Property->ImportText(PCGMetadata::ValueToString(Value).c_str(), Address);
}
}  // namespace

bool FPCGGraphExecutor::StartNode(FTask& Task, int32 NodeIndex) {
  const UPCGNode* Node = Task.Graph->GetNodes()[NodeIndex].Get();
  FNodeRun& Run = Task.Nodes[NodeIndex];
  const UPCGSettings* Settings = Node ? Node->GetSettings() : nullptr;
  if (!Settings) {
    Run.State = FNodeRun::EState::Done;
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
      if (Parameter) ApplyParameter(Copy, Property, Parameter->Value);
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
  for (const FPCGEdge& Edge : Task.Graph->GetEdges()) {
    if (Edge.ToNode != NodeIndex) continue;
    const FPCGDataCollection& From = Edge.FromNode == INDEX_NONE ? Task.Input : Task.Nodes[Edge.FromNode].Output;
    const UPCGNode* FromNode = Edge.FromNode == INDEX_NONE ? nullptr : Task.Graph->GetNodes()[Edge.FromNode].Get();
    for (const FPCGTaggedData& Tagged : From.TaggedData) {
      if (!LeavesThroughPin(FromNode, Tagged, Edge.FromPin)) continue;
      FPCGTaggedData& Copy = Context.InputData.TaggedData.emplace_back(Tagged);
      Copy.Pin = Edge.ToPin;
    }
  }
  Run.State = FNodeRun::EState::Ready;
  return true;
}

void FPCGGraphExecutor::FinishNode(FTask& Task, int32 NodeIndex) {
  bLastFrameProgressed = true;
  FNodeRun& Run = Task.Nodes[NodeIndex];
  Run.State = FNodeRun::EState::Done;
  if (!Run.Context) return;
  Run.Output = std::move(Run.Context->OutputData);
  for (const TObjectPtr<UObject>& Object : Run.Context->GetManagedObjects()) Task.Kept.push_back(Object);
  Run.Context.reset();
  Run.OverriddenSettings.Reset();
}

bool FPCGGraphExecutor::StepTask(FTask& Task, double FrameStart, double Budget, bool& bRanGameThread) {
  bool bProgress = false;
  const TArray<int32>& Order = Task.Graph->GetExecutionOrder();
  for (int32 NodeIndex : Order) {
    FNodeRun& Run = Task.Nodes[NodeIndex];
    if (Run.State == FNodeRun::EState::Done) continue;
    if (Run.State == FNodeRun::EState::Waiting) {
      if (Task.bCancelled) continue;
      bool bInputsDone = true;
      for (const FPCGEdge& Edge : Task.Graph->GetEdges()) {
        if (Edge.ToNode == NodeIndex && Edge.FromNode != INDEX_NONE &&
            Task.Nodes[Edge.FromNode].State != FNodeRun::EState::Done) {
          bInputsDone = false;
        }
      }
      if (!bInputsDone) continue;
      if (!StartNode(Task, NodeIndex)) {
        bProgress = true;
        continue;
      }
    }
    if (Run.State == FNodeRun::EState::OnWorker) {
      const int32 Result = Run.WorkerResult->load(std::memory_order_acquire);
      if (Result < 0) continue;
      Run.State = FNodeRun::EState::Ready;
      bProgress = true;
      if (Result == 1) {
        FinishNode(Task, NodeIndex);
        continue;
      }
      if (Result == 0) Run.bWaitNextFrame = true;
    }
    if (Run.State != FNodeRun::EState::Ready || Run.bWaitNextFrame) continue;
    const EPCGExecutionPhase PhaseBefore = Run.Context->CurrentPhase;
    if (Run.Element->CanExecuteOnlyOnMainThread(Run.Context.get())) {
      if (bRanGameThread && Clock() - FrameStart >= Budget) continue;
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
        const bool bDone = Element->Execute(Context);
        // A phase change asks again at once; otherwise the element waits for the next frame.
        Result->store(bDone ? 1 : (Context->CurrentPhase != PhaseBefore ? 2 : 0), std::memory_order_release);
      });
      bProgress = true;
    }
  }
  return bProgress;
}

void FPCGGraphExecutor::CompleteTask(FTask& Task, bool bCancelled) {
  FPCGGraphResult Result;
  Result.bCancelled = bCancelled;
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
    const bool bAllDone = std::all_of(Task.Nodes.begin(), Task.Nodes.end(), [&](const FNodeRun& Run) {
      return Run.State == FNodeRun::EState::Done || (Task.bCancelled && Run.State == FNodeRun::EState::Waiting) ||
             (Task.bCancelled && Run.State == FNodeRun::EState::Ready);
    });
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
    // Only waiting on workers (or on a future a game-thread node polls): let them run.
    if (!bLastFrameProgressed && Pumped == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return !IsTaskRunning(TaskId);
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
