// 10,000 agents, each with its own instance of one 30-node behaviour tree, ticked once per frame
// on one core (a frame ticks every agent's tree once, then t++ for each agent). Reports frame
// time (the mean, and the median, tenth percentile and fastest of single frames), nanoseconds
// per agent-tick, node visits per second, memory per tree instance and the share of one core at
// 20 Hz, and checks the counts of a 1,000-frame run against the
// reference counts of the same tree in a general-purpose behaviour-tree library (with a digest of
// every traced event, equal between two builds that trace the run alike). The frame asks
// each instance a few agents ahead, in three stages, for the memory its tick reads
// (PrefetchForTick), as the runtime subsystem does for the game.
//
// The game path (BM_BehaviorTreeGameFrame): the same 10,000 trees, each run by the behaviour-tree
// component of its own actor in one world, ticked by the world (the runtime subsystem advances
// every brain of the world in one batch after the actors' tick groups). Its frames alternate with
// frames of the bare-instance loop over another 10,000 agents, so both meet the same machine, and
// it reports both and their ratio.
//
// The tree, in this runtime's built-in controls (which the instance runs on its own state,
// without node objects):
//   Root      Selector (re-probes higher-priority branches on every tick and pre-empts the
//             running one, as a reactive fallback does; a running branch's own condition is not
//             checked again while it runs)
//   Flee      Sequence guarded by IsThreatened: FleeTurn, FleeRun, FleeHide, Recover
//   Attack    Sequence guarded by EnemyInRange: Aim, Fire, Reload, Taunt
//   Gather    Sequence guarded by ResourceNear: MoveToResource, HarvestPar (ParallelAll:
//             Harvest, Watch, Chat), Deliver, Store
//   Patrol    Sequence guarded by CanPatrol: PatrolTwice (Repeat, Count 2: Leg = Sequence of
//             WalkToWaypoint, LookAround), Rest, Idle
// The four conditions are guards (stateless predicates on the branch's declaration, called when
// the selector probes or enters the branch), so the tree has 26 occurrences and 4 guards for the
// library's 30 nodes. Actions are stateful tasks: Running at entry and for k ticks in all,
// Success on the tick after; cancellation counts as halted.
//
// Where the controls differ from the library's:
//   - Repeat runs its child again in the tick after a success, not in the same tick, so each
//     patrol lasts one tick longer (2 ticks with both legs) and the counts drift from the
//     reference after the first patrols.
//   - A completed branch and the root are reset at the start of the next tick, as there.
//   - Node visits count what ran: every node's Enter and Tick and every condition evaluation.
//     Leaves count their own; the controls' entries and ticks are read from the instance's trace.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "BtControls.h"
#include "BtDefinition.h"
#include "BtInstance.h"
#include "BtRuntimeNode.h"
#include "Core/Logging.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_BtComponent.h"
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/World.h"

// ---- Live heap bytes, for the memory per instance --------------------------------------------
// The instances, their contexts and their state blocks live in chunks the runtime shares between
// them (allocated aligned, so not counted here); their bytes are read from the runtime
// (UBtInstance::GetPooledStateBytes).
namespace {
std::atomic<int64> GLiveBytes{0};
}
void* operator new(std::size_t Size) {
  void* P = std::malloc(Size ? Size : 1);
  if (!P) throw std::bad_alloc();
  GLiveBytes.fetch_add(static_cast<int64>(malloc_usable_size(P)), std::memory_order_relaxed);
  return P;
}
void* operator new[](std::size_t Size) { return operator new(Size); }
void operator delete(void* P) noexcept {
  if (!P) return;
  GLiveBytes.fetch_sub(static_cast<int64>(malloc_usable_size(P)), std::memory_order_relaxed);
  std::free(P);
}
void operator delete[](void* P) noexcept { operator delete(P); }
void operator delete(void* P, std::size_t) noexcept { operator delete(P); }
void operator delete[](void* P, std::size_t) noexcept { operator delete(P); }

namespace {

constexpr int32 NumAgents = 10000;
constexpr int32 PrefetchDistance = 3;

struct FBenchCounters {
  uint64 Visits = 0;
  uint64 ConditionEvaluations = 0;
  uint64 ConditionTrue = 0;
  uint64 OnStart = 0;
  uint64 OnRunning = 0;
  uint64 ActionSuccess = 0;
  uint64 OnHalted = 0;
  uint64 RootSuccess = 0;
  uint64 RootFailure = 0;
  uint64 RootRunning = 0;
  uint64 TraceEntries = 0;
  uint64 LongTraces = 0;  // ticks with more trace entries than an instance keeps room for inline
  uint64 TraceDigest = 14695981039346656037ull;  // FNV-1a over every traced event, in order
};
FBenchCounters GCounters;
// Leaves of agent 5 in the current frame, "Name:R" and so on.
TArray<FString>* GAgent5Leaves = nullptr;

const char* const ConditionNames[] = {"IsThreatened", "EnemyInRange", "ResourceNear", "CanPatrol"};
const char* const ActionNames[] = {"FleeTurn",       "FleeRun",    "FleeHide", "Recover", "Aim",   "Fire",
                                   "Reload",         "Taunt",      "MoveToResource", "Harvest", "Watch", "Chat",
                                   "Deliver",        "Store",      "WalkToWaypoint", "LookAround", "Rest", "Idle"};

int32 IndexOf(const char* const* Names, int32 Count, FName Label) {
  for (int32 I = 0; I < Count; ++I) {
    if (Label == FName(Names[I])) return I;
  }
  return -1;
}

}  // namespace

// What the conditions read of an agent. The agents lie side by side in one array, as a game
// keeps its agents' data, so the frame's t++ pass walks a few lines in order instead of one
// line of every context.
struct FBenchAgent {
  uint32 Id = 0;
  uint32 T = 0;  // ticks this agent's tree has received before the current one
};

class UBenchContext : public UBtContext {
  QD_CLASS(UBenchContext, UBtContext)
  FBenchAgent* Agent = nullptr;
};

// A plain object from the general heap: contexts come from the runtime's block pool, whose
// memory malloc_usable_size cannot measure.
class UBenchRegistryObject : public UObject {
  QD_CLASS(UBenchRegistryObject, UObject)
  void* Payload[4] = {};
};

// One guard class per condition; the guard is called on its class default object.
template <int32 Which>
class TBenchCondition : public UBtGuard {
 public:
  bool CanEnter(UBtContext* InContext) override {
    const FBenchAgent& Agent = *static_cast<const UBenchContext*>(InContext)->Agent;
    const uint32 T = Agent.T;
    const uint32 Id = Agent.Id;
    bool bResult = false;
    switch (Which) {
      case 0: bResult = (T + Id) % 64 < 6; break;
      case 1: bResult = (T / 16 + Id) % 4 == 0; break;
      case 2: bResult = (T / 32 + Id) % 3 != 0; break;
      default: bResult = (T + 3 * Id) % 50 != 0; break;
    }
    ++GCounters.Visits;
    ++GCounters.ConditionEvaluations;
    GCounters.ConditionTrue += bResult;
    if (GAgent5Leaves && Id == 5) GAgent5Leaves->push_back(FString(ConditionNames[Which]) + (bResult ? ":S" : ":F"));
    return bResult;
  }
};
#define QD_BENCH_CONDITION(Name, Which)          \
  class Name : public TBenchCondition<Which> {   \
    QD_CLASS(Name, UBtGuard)                     \
  };
QD_BENCH_CONDITION(UBenchIsThreatened, 0)
QD_BENCH_CONDITION(UBenchEnemyInRange, 1)
QD_BENCH_CONDITION(UBenchResourceNear, 2)
QD_BENCH_CONDITION(UBenchCanPatrol, 3)

// The action's state is a few bytes (k is at most 5), which fill the padding at the end of the
// node's base fields: an action object is no larger than a bare node.
class UBenchAction : public UBtTask {
  QD_CLASS(UBenchAction, UBtTask)
  bool Initialize(UBtContext* InContext) override {
    const int32 J = IndexOf(ActionNames, 18, GetDeclaration()->GetLabel());
    if (J < 0 || !Super::Initialize(InContext)) return false;
    K = static_cast<int8>(2 + (Agent().Id + static_cast<uint32>(J)) % 4);
    Which = static_cast<int8>(J);
    return true;
  }
  EBtResult Enter() override {
    ++GCounters.Visits;
    ++GCounters.OnStart;
    Runs = 1;
    Note("R");
    return EBtResult::Running;
  }
  EBtResult Tick(double) override {
    ++GCounters.Visits;
    ++GCounters.OnRunning;
    if (++Runs > K) {
      ++GCounters.ActionSuccess;
      Note("S");
      return EBtResult::Success;
    }
    Note("R");
    return EBtResult::Running;
  }
  bool Cancel(EBtExitReason) override {
    ++GCounters.OnHalted;
    return true;
  }
  const FBenchAgent& Agent() const { return *static_cast<const UBenchContext*>(GetContext())->Agent; }
  void Note(const char* Result) {
    if (GAgent5Leaves && Agent().Id == 5) GAgent5Leaves->push_back(FString(ActionNames[Which]) + ":" + Result);
  }
  int16 Runs = 0;
  int8 K = 2;
  int8 Which = -1;
};

// An agent of the game path: an actor whose brain runs the tree.
class ABenchBrainActor : public AActor {
  QD_CLASS(ABenchBrainActor, AActor)
  ABenchBrainActor() { Brain = CreateDefaultSubobject<UQD_BtComponent>("Brain"); }
  TObjectPtr<UQD_BtComponent> Brain;
};

QD_IMPLEMENT_CLASS(UBenchContext, BehaviorTreeBenchmark) {}
QD_IMPLEMENT_CLASS(UBenchRegistryObject, BehaviorTreeBenchmark) {}
QD_IMPLEMENT_CLASS(ABenchBrainActor, BehaviorTreeBenchmark) { QD_PROPERTY(R, Brain); }
QD_IMPLEMENT_CLASS(UBenchIsThreatened, BehaviorTreeBenchmark) {}
QD_IMPLEMENT_CLASS(UBenchEnemyInRange, BehaviorTreeBenchmark) {}
QD_IMPLEMENT_CLASS(UBenchResourceNear, BehaviorTreeBenchmark) {}
QD_IMPLEMENT_CLASS(UBenchCanPatrol, BehaviorTreeBenchmark) {}
QD_IMPLEMENT_CLASS(UBenchAction, BehaviorTreeBenchmark) {}

namespace {

UBtNodeDefinition* Node(UClass* Class, const char* Label, std::initializer_list<UBtNodeDefinition*> Children = {}) {
  UBtNodeDefinition* N = UBtNodeDefinition::MakeNode(Class, FName(Label));
  for (UBtNodeDefinition* Child : Children) N->AddChild(Child);
  return N;
}
UBtNodeDefinition* Action(const char* Label) { return Node(UBenchAction::StaticClass(), Label); }
UBtNodeDefinition* Sequence(const char* Label, std::initializer_list<UBtNodeDefinition*> Children) {
  return Node(UBtControl_Sequence::StaticClass(), Label, Children);
}
UBtNodeDefinition* Guarded(UClass* Condition, const char* Label, std::initializer_list<UBtNodeDefinition*> Children) {
  return Sequence(Label, Children)->Guard(Condition);
}

// bTwoLegs: PatrolTwice as a sequence of the same leg twice, which runs the second leg in the
// tick the first succeeds, as the library's repeat does (29 occurrences instead of 26).
UBtDefinition* BuildTree(bool bTwoLegs) {
  UBtNodeDefinition* Leg = Sequence("Leg", {Action("WalkToWaypoint"), Action("LookAround")});
  UBtNodeDefinition* PatrolTwice =
      bTwoLegs ? Sequence("PatrolTwice", {Leg, Leg})
               : Node(UBtControl_Repeat::StaticClass(), "PatrolTwice", {Leg})->With("Count", UBtIntProvider::Constant(2));
  UBtNodeDefinition* Root = Node(
      UBtControl_Selector::StaticClass(), "Root",
      {Guarded(UBenchIsThreatened::StaticClass(), "Flee",
               {Action("FleeTurn"), Action("FleeRun"), Action("FleeHide"), Action("Recover")}),
       Guarded(UBenchEnemyInRange::StaticClass(), "Attack", {Action("Aim"), Action("Fire"), Action("Reload"), Action("Taunt")}),
       Guarded(UBenchResourceNear::StaticClass(), "Gather",
               {Action("MoveToResource"),
                Node(UBtControl_ParallelAll::StaticClass(), "HarvestPar", {Action("Harvest"), Action("Watch"), Action("Chat")}),
                Action("Deliver"), Action("Store")}),
       Guarded(UBenchCanPatrol::StaticClass(), "Patrol", {PatrolTwice, Action("Rest"), Action("Idle")})});
  UBtDefinition* Definition = NewObject<UBtDefinition>();
  if (!Definition->Compile(Root)) {
    std::fprintf(stderr, "compile failed: %s\n", Definition->GetLastError().c_str());
    std::abort();
  }
  Definition->AddToRoot();
  return Definition;
}

void DigestBytes(uint64& Digest, const void* Data, std::size_t Size) {
  const unsigned char* Bytes = static_cast<const unsigned char*>(Data);
  for (std::size_t I = 0; I < Size; ++I) Digest = (Digest ^ Bytes[I]) * 1099511628211ull;
}

// Everything of a trace event but its instance id (made at random per instance), so that two
// builds of the runtime can be shown to trace the same run identically.
void DigestEvent(uint64& Digest, const FBtTraceEvent& Event) {
  const int64 Fields[] = {Event.Token.Occurrence, Event.Token.Activation, Event.TickNumber,
                          static_cast<int64>(Event.Kind), static_cast<int64>(Event.Result),
                          static_cast<int64>(Event.Reason)};
  DigestBytes(Digest, Fields, sizeof(Fields));
  DigestBytes(Digest, &Event.GameTime, sizeof(Event.GameTime));
  DigestBytes(Digest, Event.Detail.data(), Event.Detail.size());
  DigestBytes(Digest, "", 1);
}

// Entries and ticks of controls in the instance's last tick.
uint64 ControlVisits(const UBtInstance* Instance) {
  const UBtDefinition* Definition = Instance->GetDefinition();
  uint64 Visits = 0;
  const TArray<FBtTraceEvent> Events = Instance->GetTraceEvents();
  GCounters.TraceEntries += Events.size();
  GCounters.LongTraces += Events.size() > 32;
  for (const FBtTraceEvent& Event : Events) {
    DigestEvent(GCounters.TraceDigest, Event);
    if (Event.Kind != EBtTraceKind::Enter && Event.Kind != EBtTraceKind::Tick) continue;
    const int32 Occurrence = Event.Token.Occurrence;
    Visits += Occurrence >= 0 && Definition->Runtime[Occurrence].bControl;
  }
  return Visits;
}

int64 LiveBytes() { return GLiveBytes.load() + static_cast<int64>(UBtInstance::GetPooledStateBytes()); }

struct FAgents {
  explicit FAgents(UBtDefinition* Definition, int32 InNumAgents = NumAgents) : Count(InNumAgents) {
    const int64 Before = LiveBytes();
    const int32 ObjectsBefore = FUObjectArray::Get().GetObjectCount();
    Instances.reserve(Count);
    Contexts.reserve(Count);
    AgentData.resize(Count);  // never grows again: the contexts point into it
    for (int32 Id = 0; Id < Count; ++Id) {
      UBenchContext* Context = NewObject<UBenchContext>();
      AgentData[Id].Id = static_cast<uint32>(Id);
      Context->Agent = &AgentData[Id];
      UBtInstance* Instance = NewObject<UBtInstance>();
      Instance->RandomSeed = Id + 1;
      Instance->AddToRoot();
      Context->AddToRoot();
      if (!Instance->Initialize(Definition, Context) || !Instance->Start()) std::abort();
      Instances.push_back(Instance);
      Contexts.push_back(Context);
    }
    CreatedBytes = LiveBytes() - Before;
    BaseBytes = Before;
    CreatedObjects = FUObjectArray::Get().GetObjectCount() - ObjectsBefore;
  }
  ~FAgents() {
    for (UBtInstance* Instance : Instances) {
      Instance->Stop(EBtExitReason::Shutdown);
      Instance->Reset();
      Instance->RemoveFromRoot();
      Instance->MarkAsGarbage();
    }
    for (UBenchContext* Context : Contexts) {
      Context->RemoveFromRoot();
      Context->MarkAsGarbage();
    }
    CollectGarbage();
  }
  // One frame: every agent's tree once, then t++ for each agent. bCountControls adds the
  // controls' visits from the trace (outside timed frames).
  void Frame(bool bCountControls = false) {
    for (int32 I = 0; I < Count; ++I) {
      // The instances ahead are asked for early: 10,000 of them do not fit in the caches. Each
      // stage reads what the one before asked for (the instance, then its slots).
      if (I + 2 * PrefetchDistance < Count) Instances[I + 2 * PrefetchDistance]->PrefetchForTick(0);
      if (I + PrefetchDistance < Count) Instances[I + PrefetchDistance]->PrefetchForTick(1);
      if (I + 1 < Count) Instances[I + 1]->PrefetchForTick(2);
      const EBtResult Result = Instances[I]->Tick(1.0 / 60.0);
      GCounters.RootSuccess += Result == EBtResult::Success;
      GCounters.RootFailure += Result == EBtResult::Failure;
      GCounters.RootRunning += Result == EBtResult::Running;
      if (bCountControls) GCounters.Visits += ControlVisits(Instances[I]);
    }
    for (FBenchAgent& Agent : AgentData) ++Agent.T;
  }
  int32 Count = 0;
  TArray<UBtInstance*> Instances;
  TArray<UBenchContext*> Contexts;
  TArray<FBenchAgent> AgentData;
  int64 CreatedBytes = 0;
  int64 BaseBytes = 0;
  int32 CreatedObjects = 0;
};

UBtDefinition* Tree(bool bTwoLegs = false) {
  static bool bReady = [] {
    FLogRouter::SetConsoleOutputEnabled(false);
    FGameThreadQueue::SetGameThread();
    return true;
  }();
  (void)bReady;
  static UBtDefinition* WithRepeat = BuildTree(false);
  static UBtDefinition* WithTwoLegs = BuildTree(true);
  return bTwoLegs ? WithTwoLegs : WithRepeat;
}

void BM_BehaviorTreeFrame(benchmark::State& State) {
  UBtDefinition* Definition = Tree();
  const int32 Count = static_cast<int32>(State.range(0));
  FAgents Agents(Definition, Count);
  for (int32 I = 0; I < 20; ++I) Agents.Frame();  // warm: traces and queues at their working size
  const double BytesPerInstance =
      static_cast<double>(LiveBytes() - Agents.BaseBytes) / static_cast<double>(Count);
  GCounters = FBenchCounters();
  double Seconds = 0.0;
  int64 Frames = 0;
  // Each frame's own time as well: on a shared host, other tenants' bursts land in the mean,
  // and the median and the fastest tenth show the runtime's own cost.
  std::vector<double> FrameTimes;
  FrameTimes.reserve(1 << 16);
  for (auto _ : State) {
    const auto Start = std::chrono::steady_clock::now();
    Agents.Frame();
    const double Elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    Seconds += Elapsed;
    ++Frames;
    if (FrameTimes.size() < FrameTimes.capacity()) FrameTimes.push_back(Elapsed);
  }
  std::sort(FrameTimes.begin(), FrameTimes.end());
  auto Quantile = [&FrameTimes](double Q) {
    return FrameTimes.empty() ? 0.0 : FrameTimes[static_cast<size_t>(Q * static_cast<double>(FrameTimes.size() - 1))];
  };
  State.counters["frame_ms_median"] = Quantile(0.5) * 1e3;
  State.counters["frame_ms_p10"] = Quantile(0.1) * 1e3;
  State.counters["frame_ms_min"] = Quantile(0.0) * 1e3;
  const double LeafVisits = static_cast<double>(GCounters.Visits);
  // The controls' share of the visits, from the traces of as many further frames (untimed).
  GCounters = FBenchCounters();
  for (int64 I = 0; I < Frames; ++I) Agents.Frame(true);
  const double ControlShare = 1.0 - static_cast<double>(GCounters.ConditionEvaluations + GCounters.OnStart +
                                                        GCounters.OnRunning) / static_cast<double>(GCounters.Visits);
  const double Visits = LeafVisits / (1.0 - ControlShare);
  State.counters["trace_entries_per_agent_tick"] = static_cast<double>(GCounters.TraceEntries) / (static_cast<double>(Frames) * Count);
  State.counters["long_trace_pct"] = static_cast<double>(GCounters.LongTraces) * 100.0 / (static_cast<double>(Frames) * Count);
  const double FrameSeconds = Seconds / static_cast<double>(Frames);
  State.counters["frame_ms"] = FrameSeconds * 1e3;
  State.counters["ns_per_agent_tick"] = FrameSeconds * 1e9 / Count;
  State.counters["node_visits_per_s"] = Visits / Seconds;
  State.counters["visits_per_agent_tick"] = Visits / (static_cast<double>(Frames) * Count);
  State.counters["bytes_per_instance"] = BytesPerInstance;
  State.counters["objects_per_instance"] = static_cast<double>(Agents.CreatedObjects) / Count;
  State.counters["core_share_at_20Hz_pct"] = FrameSeconds * 20.0 * 100.0;
  State.counters["occurrences"] = Definition->GetOccurrenceCount();
  // Where the bytes of an instance go.
  State.counters["instance_object_bytes"] = sizeof(UBtInstance);
  State.counters["record_bytes"] = sizeof(FBtNodeRecord);
  State.counters["action_object_bytes"] = sizeof(UBenchAction);
}

// The game path: an engine, one world, and an actor with a brain per agent. Each brain ticks its
// tree on every world frame (its rate is above the frame rate).
struct FBrainWorld {
  FBrainWorld(UBtDefinition* Definition, int32 InCount) : Count(InCount) {
    Engine = NewObject<UEngine>(GetTransientPackage());
    Engine->AddToRoot();
    Engine->Init();
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, Engine->CreateGameInstance(), FName("BenchWorld"));
    AgentData.resize(Count);  // never grows again: the contexts point into it
    for (int32 Id = 0; Id < Count; ++Id) {
      ABenchBrainActor* Actor = World->SpawnActor<ABenchBrainActor>();
      UBenchContext* Context = NewObject<UBenchContext>();
      AgentData[Id].Id = static_cast<uint32>(Id);
      Context->Agent = &AgentData[Id];
      Context->Owner = Actor;
      UQD_BtComponent* Brain = Actor->Brain;
      if (!Brain->SetTickRate(1000.0) || !Brain->Configure(Definition, Context)) std::abort();
      Brain->StartLogic();
      Brains.push_back(Brain);
    }
  }
  ~FBrainWorld() {
    Engine->PreExit();
    Engine->RemoveFromRoot();
    Engine->MarkAsGarbage();
    CollectGarbage();
  }
  void Frame() {
    World->Tick(LEVELTICK_All, 1.0f / 60.0f);
    for (FBenchAgent& Agent : AgentData) ++Agent.T;
  }
  int32 Count = 0;
  UEngine* Engine = nullptr;
  UWorld* World = nullptr;
  TArray<UQD_BtComponent*> Brains;
  TArray<FBenchAgent> AgentData;
};

double Median(std::vector<double>& Times) {
  if (Times.empty()) return 0.0;
  std::sort(Times.begin(), Times.end());
  return Times[Times.size() / 2];
}

// A frame of the game path beside a frame of the bare-instance loop, in turn.
void BM_BehaviorTreeGameFrame(benchmark::State& State) {
  UBtDefinition* Definition = Tree();
  const int32 Count = static_cast<int32>(State.range(0));
  FAgents Bare(Definition, Count);
  FBrainWorld Game(Definition, Count);
  for (int32 I = 0; I < 20; ++I) {
    Bare.Frame();
    Game.Frame();
  }
  int32 Running = 0;
  for (UQD_BtComponent* Brain : Game.Brains) Running += Brain->GetState() == EBtComponentState::Running;
  if (Running != Count) std::abort();
  std::vector<double> BareTimes, GameTimes;
  double BareSeconds = 0.0, GameSeconds = 0.0;
  using FClock = std::chrono::steady_clock;
  for (auto _ : State) {
    const auto Start = FClock::now();
    Bare.Frame();
    const auto Middle = FClock::now();
    Game.Frame();
    const auto End = FClock::now();
    BareTimes.push_back(std::chrono::duration<double>(Middle - Start).count());
    GameTimes.push_back(std::chrono::duration<double>(End - Middle).count());
    BareSeconds += BareTimes.back();
    GameSeconds += GameTimes.back();
  }
  const double Frames = static_cast<double>(BareTimes.size());
  State.counters["bare_frame_ms"] = BareSeconds / Frames * 1e3;
  State.counters["game_frame_ms"] = GameSeconds / Frames * 1e3;
  const double BareMedian = Median(BareTimes), GameMedian = Median(GameTimes);
  State.counters["bare_frame_ms_median"] = BareMedian * 1e3;
  State.counters["game_frame_ms_median"] = GameMedian * 1e3;
  State.counters["game_over_bare"] = GameSeconds / BareSeconds;
  State.counters["game_over_bare_median"] = GameMedian / BareMedian;
  State.counters["game_ns_per_agent_tick"] = GameSeconds / Frames * 1e9 / Count;
}
BENCHMARK(BM_BehaviorTreeGameFrame)->Arg(NumAgents)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What the object registry costs per object beyond the object's own allocation: 200,000
// objects (as many as 10,000 instances hold), named by the registry, inside one outer.
void BM_ObjectRegistryBytes(benchmark::State& State) {
  constexpr int32 Count = 200000;
  for (auto _ : State) {
    TArray<UObject*> Objects;
    Objects.reserve(Count);
    const int64 Before = GLiveBytes.load();
    int64 OwnBytes = 0;
    for (int32 I = 0; I < Count; ++I) {
      UObject* Object = NewObject<UBenchRegistryObject>();
      OwnBytes += static_cast<int64>(malloc_usable_size(Object));
      Objects.push_back(Object);
    }
    State.counters["registry_bytes_per_object"] = static_cast<double>(GLiveBytes.load() - Before - OwnBytes) / Count;
    for (UObject* Object : Objects) Object->MarkAsGarbage();
    PurgePendingGarbage();
  }
}
// First, so that it measures slots and hash buckets made for it rather than ones left free.
BENCHMARK(BM_ObjectRegistryBytes)->Unit(benchmark::kMillisecond)->Iterations(1);
// 10,000 agents is the figure to compare; 500 agents fit in the last-level cache and 100 in the
// core's own, which shows the compute cost.
BENCHMARK(BM_BehaviorTreeFrame)->Arg(NumAgents)->Arg(500)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// A fixed number of frames, so that a profiler's counts of two builds compare tick for tick.
BENCHMARK(BM_BehaviorTreeFrame)->Name("BM_BehaviorTreeFixedFrames")->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(2000);

// Selected lines of agent 5's first 60 frames in the reference library.
struct FTraceLine {
  uint32 T;
  const char* Leaves;
};
constexpr FTraceLine ReferenceTrace[] = {
    {0, "IsThreatened:S FleeTurn:R"},
    {3, "FleeTurn:S FleeRun:R"},
    {14, "Recover:S"},
    {15, "IsThreatened:F EnemyInRange:F ResourceNear:S MoveToResource:R"},
    {18, "IsThreatened:F EnemyInRange:F MoveToResource:S Harvest:R Watch:R Chat:R"},
    {20, "IsThreatened:F EnemyInRange:F Harvest:R Watch:R Chat:S"},
    {22, "IsThreatened:F EnemyInRange:F Harvest:S Watch:R"},
    {23, "IsThreatened:F EnemyInRange:F Watch:S Deliver:R"},
    {30, "IsThreatened:F EnemyInRange:F Store:S"},
    {47, "IsThreatened:F EnemyInRange:F ResourceNear:F CanPatrol:S WalkToWaypoint:R"},
    {48, "IsThreatened:F EnemyInRange:S Aim:R"},
    {59, "IsThreatened:S FleeTurn:R"},
};

// 1,000 frames from t = 0, with the counts of the reference run beside ours; argument 1 runs the
// two-leg patrol, whose action and condition counts should equal the reference exactly.
void BM_BehaviorTreeReferenceCounts(benchmark::State& State) {
  UBtDefinition* Definition = Tree(State.range(0) != 0);
  for (auto _ : State) {
    FAgents Agents(Definition);
    GCounters = FBenchCounters();
    TArray<FString> Leaves;
    int32 TraceMatches = 0;
    for (uint32 Frame = 0; Frame < 1000; ++Frame) {
      Leaves.clear();
      GAgent5Leaves = Frame < 60 ? &Leaves : nullptr;
      Agents.Frame(true);
      for (const FTraceLine& Line : ReferenceTrace) {
        if (Line.T != Frame) continue;
        FString Joined;
        for (const FString& Leaf : Leaves) Joined += (Joined.empty() ? "" : " ") + Leaf;
        if (Joined == Line.Leaves) {
          ++TraceMatches;
        } else {
          std::fprintf(stderr, "agent 5 t=%u: %s (reference: %s)\n", Frame, Joined.c_str(), Line.Leaves);
        }
      }
    }
    GAgent5Leaves = nullptr;
    const double AgentTicks = 1000.0 * NumAgents;
    auto Report = [&State](const char* Name, uint64 Ours, uint64 Reference) {
      State.counters[Name] = static_cast<double>(Ours);
      State.counters[FString(Name) + "_vs_ref_pct"] =
          (static_cast<double>(Ours) - static_cast<double>(Reference)) * 100.0 / static_cast<double>(Reference);
    };
    Report("node_visits", GCounters.Visits, 65002542);
    Report("condition_evals", GCounters.ConditionEvaluations, 14271644);
    Report("condition_true", GCounters.ConditionTrue, 785572);
    Report("action_start", GCounters.OnStart, 3251067);
    Report("action_running", GCounters.OnRunning, 10555435);
    Report("action_success", GCounters.ActionSuccess, 2909231);
    Report("action_halted", GCounters.OnHalted, 331369);
    Report("leaf_visits", GCounters.ConditionEvaluations + GCounters.OnStart + GCounters.OnRunning, 28078146);
    Report("root_success", GCounters.RootSuccess, 486055);
    Report("root_failure", GCounters.RootFailure, 1646);
    Report("root_running", GCounters.RootRunning, 9512299);
    State.counters["visits_per_agent_tick"] = static_cast<double>(GCounters.Visits) / AgentTicks;
    State.counters["agent5_trace_lines_matching"] = TraceMatches;
    // The low 48 bits, which a counter holds exactly: equal in two builds, equal traces.
    State.counters["trace_digest"] = static_cast<double>(GCounters.TraceDigest & ((uint64{1} << 48) - 1));
    State.counters["agent5_trace_lines"] = static_cast<double>(std::size(ReferenceTrace));
  }
}
BENCHMARK(BM_BehaviorTreeReferenceCounts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
