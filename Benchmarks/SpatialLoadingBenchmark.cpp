// One spatial loading update of the "Default" grid with 8 sources that each moved 1000 units,
// the same records near the sources and far ones making 10^4, 10^5 and 10^6 records in all.
// Beside it, the anchor: the walk over every registered record that finds the records to stream
// out when the subsystem does not keep the records that may be streamed. Our update's cost should
// follow the records near sources; the anchor's grows with every record. The counter "same_order"
// says whether our update streamed out the same handles, in the same order, as that walk finds.

#include <benchmark/benchmark.h>

#include "Core/Logging.h"
#include "Core/Math/RandomStream.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_SpatialLoadingSubsystem.h"
#include "QD_SpatialStreamingSourceComponent.h"
#include "QD_StreamingData.h"
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/SceneComponent.h"
#include "World/World.h"

namespace {
TArray<int32>* GUnstreamLog = nullptr;
}

class UBenchStreamingRecord : public UQD_StreamingData {
  QD_CLASS(UBenchStreamingRecord, UQD_StreamingData)
  void Stream(UQD_SpatialLoadingSubsystem*) override { bStreamed = true; }
  void Unstream(UQD_SpatialLoadingSubsystem*) override {
    bStreamed = false;
    if (GUnstreamLog) GUnstreamLog->push_back(Handle);
  }
  bool IsStreamed() const override { return bStreamed; }
  void OnRemoved(UQD_SpatialLoadingSubsystem*) override {}
  bool bStreamed = false;
};
class ABenchSource : public AActor {
  QD_CLASS(ABenchSource, AActor)
  ABenchSource() {
    RootComponent = CreateDefaultSubobject<USceneComponent>("Root");
    CreateDefaultSubobject<UQD_SpatialStreamingSourceComponent>("Source");
  }
};
QD_IMPLEMENT_CLASS(UBenchStreamingRecord, SpatialLoadingBenchmark) {}
QD_IMPLEMENT_CLASS(ABenchSource, SpatialLoadingBenchmark) {}

namespace {
constexpr int32 NumSources = 8;
constexpr int32 NearPerSource = 400;
constexpr double SourceSpacing = 200000.0;

struct FBenchStreaming {
  explicit FBenchStreaming(int32 NumRecords) {
    FLogRouter::SetConsoleOutputEnabled(false);
    Engine = NewObject<UEngine>();
    Engine->AddToRoot();
    Engine->Init();
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, Engine->CreateGameInstance(), "BenchMap");
    Subsystem = UQD_SpatialLoadingSubsystem::Get(World);

    FRandomStream Stream(7);
    const FName Default("Default");
    auto Add = [&](const FVector& At) {
      Subsystem->AddStreamingData(Default, FTransform(At), [&]() -> UQD_StreamingData* {
        auto* Record = NewObject<UBenchStreamingRecord>(Subsystem);
        Records.push_back(Record);
        return Record;
      });
    };
    // Near records: a disc around each source, wider than the range so moves stream some in and out.
    for (int32 S = 0; S < NumSources; ++S) {
      const FVector At(S * SourceSpacing, 0, 0);
      for (int32 I = 0; I < NearPerSource; ++I) {
        Add(At + FVector(Stream.FRandRange(-16000.0, 16000.0), Stream.FRandRange(-16000.0, 16000.0), 0));
      }
    }
    // Far records, in a band of cells no source reaches.
    for (int32 I = static_cast<int32>(Records.size()); I < NumRecords; ++I) {
      Add(FVector(Stream.FRandRange(-2.0e6, 2.0e6), Stream.FRandRange(1.0e6, 3.0e6), 0));
    }
    for (int32 S = 0; S < NumSources; ++S) {
      const FTransform At(FVector(S * SourceSpacing, 0, 0));
      Sources.push_back(Cast<ABenchSource>(World->SpawnActor(ABenchSource::StaticClass(), &At)));
    }
    // Settle: the registrations' updates have run; one more move and update before measuring.
    Step();
    bSameOrder = CheckOrder();
  }
  ~FBenchStreaming() {
    World->DestroyWorld();
    Engine->Tick(0.f);
    Engine->PreExit();
    Engine->RemoveFromRoot();
    Engine->MarkAsGarbage();
    CollectGarbage();
  }

  // Every source moves 1000 units along X, back and forth, and one update runs.
  void Step() {
    Direction = -Direction;
    for (ABenchSource* Source : Sources) Source->SetActorLocation(Source->GetActorLocation() + FVector(Direction, 0, 0));
    Subsystem->HaveSourcesMoved();
    Subsystem->UpdateStreaming();
  }

  // The walk over every registered record, in registration order, for the records to stream out.
  void WalkEveryRecord(TArray<int32>& Out) const {
    const FQD_StreamingGrid* Grid = Subsystem->FindGrid(FName("Default"));
    for (const UBenchStreamingRecord* Record : Records) {
      if (Record->CellKey.GridName == Grid->GridSettings.GridName && !Grid->CellsInRange.contains(Record->CellKey) &&
          Record->IsStreamed()) {
        Out.push_back(Record->Handle);
      }
    }
  }

  // Our update streams out what the walk finds, in its order.
  bool CheckOrder() {
    TArray<bool> Before;
    for (const UBenchStreamingRecord* Record : Records) Before.push_back(Record->bStreamed);
    TArray<int32> Log;
    GUnstreamLog = &Log;
    Step();
    GUnstreamLog = nullptr;
    const FQD_StreamingGrid* Grid = Subsystem->FindGrid(FName("Default"));
    TArray<int32> Expected;
    for (size_t I = 0; I < Records.size(); ++I) {
      if (Before[I] && !Grid->CellsInRange.contains(Records[I]->CellKey)) Expected.push_back(Records[I]->Handle);
    }
    return !Log.empty() && Log == Expected;
  }

  int32 CountStreamed() const {
    int32 Count = 0;
    for (const UBenchStreamingRecord* Record : Records) Count += Record->bStreamed ? 1 : 0;
    return Count;
  }

  UEngine* Engine = nullptr;
  UWorld* World = nullptr;
  UQD_SpatialLoadingSubsystem* Subsystem = nullptr;
  TArray<UBenchStreamingRecord*> Records;
  TArray<ABenchSource*> Sources;
  double Direction = 1000.0;
  bool bSameOrder = false;
};
}  // namespace

static void BM_SpatialLoadingUpdate(benchmark::State& State) {
  FBenchStreaming Bench(static_cast<int32>(State.range(0)));
  for (auto _ : State) Bench.Step();
  State.counters["records"] = Bench.Subsystem->GetNumStreamingData();
  State.counters["streamed"] = Bench.CountStreamed();
  State.counters["same_order"] = Bench.bSameOrder ? 1 : 0;
}
BENCHMARK(BM_SpatialLoadingUpdate)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

static void BM_EveryRecordUnstreamWalk(benchmark::State& State) {
  FBenchStreaming Bench(static_cast<int32>(State.range(0)));
  TArray<int32> Out;
  for (auto _ : State) {
    Out.clear();
    Bench.WalkEveryRecord(Out);
    benchmark::DoNotOptimize(Out.data());
  }
  State.counters["records"] = Bench.Subsystem->GetNumStreamingData();
}
BENCHMARK(BM_EveryRecordUnstreamWalk)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
