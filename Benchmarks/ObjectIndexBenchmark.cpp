// Costs of finding objects by outer and by class, and of collecting garbage, among 400,000
// live objects: each should follow what it touches (the argument), not the whole population.
// The full reachability collection is the exception by design: it visits every live object,
// so it is shown at several population sizes.

#include <benchmark/benchmark.h>

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

class UIndexBenchThing : public UObject {
  QD_CLASS(UIndexBenchThing, UObject)
  TObjectPtr<UObject> Next;
};
class UIndexBenchRare : public UObject {
  QD_CLASS(UIndexBenchRare, UObject)
};

QD_IMPLEMENT_CLASS(UIndexBenchThing, Benchmarks) { QD_PROPERTY(R, Next); }
QD_IMPLEMENT_CLASS(UIndexBenchRare, Benchmarks) {}

namespace {
constexpr int32 PopulationSize = 400000;

// Rooted outers with 100 children each, as a world holds its actors and their components.
void MakePopulation(int32 Count, TArray<UObject*>& Roots) {
  UPackage* Package = GetTransientPackage();
  for (int32 Made = 0; Made < Count;) {
    UObject* Outer = NewObject<UIndexBenchThing>(Package);
    Outer->AddToRoot();
    Roots.push_back(Outer);
    ++Made;
    UIndexBenchThing* Previous = nullptr;
    for (int32 I = 0; I < 99 && Made < Count; ++I, ++Made) {
      auto* Child = NewObject<UIndexBenchThing>(Outer);
      if (Previous) Previous->Next = Child;
      else static_cast<UIndexBenchThing*>(Outer)->Next = Child;
      Previous = Child;
    }
  }
}

void DropPopulation(TArray<UObject*>& Roots) {
  for (UObject* Root : Roots) {
    Root->RemoveFromRoot();
    Root->MarkAsGarbage();
  }
  Roots.clear();
  CollectGarbage();
}

void EnsureBackground() {
  static TArray<UObject*> Roots;
  if (Roots.empty()) MakePopulation(PopulationSize, Roots);
}
}  // namespace

// A full collection with nothing to delete: a pass over every live object.
static void FullCollection(benchmark::State& State) {
  TArray<UObject*> Roots;
  MakePopulation(static_cast<int32>(State.range(0)), Roots);
  for (auto _ : State) CollectGarbage();
  State.counters["live"] = FUObjectArray::Get().GetObjectCount();
  DropPopulation(Roots);
}
BENCHMARK(FullCollection)->Arg(25000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

static void GetObjectsWithOuterAmongMany(benchmark::State& State) {
  EnsureBackground();
  const int32 Children = static_cast<int32>(State.range(0));
  UObject* Outer = NewObject<UIndexBenchThing>(GetTransientPackage());
  Outer->AddToRoot();
  for (int32 I = 0; I < Children; ++I) NewObject<UIndexBenchRare>(Outer);
  TArray<UObject*> Found;
  for (auto _ : State) {
    Found.clear();
    GetObjectsWithOuter(Outer, Found, false);
    benchmark::DoNotOptimize(Found.data());
  }
  State.SetItemsProcessed(State.iterations() * Children);
  Outer->RemoveFromRoot();
  Outer->MarkAsGarbage();
  CollectGarbage();
}
BENCHMARK(GetObjectsWithOuterAmongMany)->Arg(10)->Arg(1000)->Arg(100000);

static void IterateClassAmongMany(benchmark::State& State) {
  EnsureBackground();
  const int32 Instances = static_cast<int32>(State.range(0));
  UObject* Holder = NewObject<UIndexBenchThing>(GetTransientPackage());
  Holder->AddToRoot();
  for (int32 I = 0; I < Instances; ++I) NewObject<UIndexBenchRare>(Holder);
  for (auto _ : State) {
    int32 Seen = 0;
    for (UIndexBenchRare* Rare : TObjectRange<UIndexBenchRare>(false)) Seen += Rare ? 1 : 0;
    benchmark::DoNotOptimize(Seen);
  }
  State.SetItemsProcessed(State.iterations() * Instances);
  Holder->RemoveFromRoot();
  Holder->MarkAsGarbage();
  CollectGarbage();
}
BENCHMARK(IterateClassAmongMany)->Arg(10)->Arg(1000)->Arg(100000);

// The collection the engine runs at the end of a frame: the objects marked as garbage (and
// what is inside them) are deleted.
static void CollectMarkedGarbageAmongMany(benchmark::State& State) {
  EnsureBackground();
  const int32 Garbage = static_cast<int32>(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    for (int32 I = 0; I < Garbage; ++I) NewObject<UIndexBenchRare>(GetTransientPackage())->MarkAsGarbage();
    State.ResumeTiming();
    PurgePendingGarbage();
  }
  State.SetItemsProcessed(State.iterations() * Garbage);
}
BENCHMARK(CollectMarkedGarbageAmongMany)->Arg(1)->Arg(100)->Arg(10000);
