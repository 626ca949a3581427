// The instance grid beside Bullet's dynamic AABB tree broadphase (btDbvtBroadphase): 10^5 and
// 10^6 foliage-sized boxes (50 to 400 units wide) over a 100 km square are inserted into one
// tag's grid and into the broadphase, then both answer 2000-unit box queries at random places
// (the grid's candidates cut to the overlapping set by FilterByAABBDistance with distance 0, so
// both give the same set). Reports inserts and queries per second and bytes per instance. The
// bytes are read from the heap around one untimed build before the timed ones: mallinfo2 walks
// the heap's bins, which on a fragmented heap costs more than the inserts themselves.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <memory>
#include <vector>

#include "Core/Math/RandomStream.h"
#include "QD_GridQuerySubsystem.h"
#include "QD_InstanceGrid.h"

namespace {
// Centres run from -5,000,000 to 5,000,000 on X and Y.
constexpr double WorldSide = 10'000'000.0;  // 100 km in centimetres
constexpr double QuerySide = 2000.0;
constexpr int32 NumQueryBoxes = 4096;

// The same seed gives the same boxes. All four benchmarks pass seed 1, so the grid and the
// broadphase hold identical data for a given count.
std::vector<FBox> MakeBoxes(int64 Count, int32 Seed) {
  FRandomStream Random(Seed);
  std::vector<FBox> Boxes;
  Boxes.reserve(static_cast<size_t>(Count));
  for (int64 I = 0; I < Count; ++I) {
    const FVector Center(Random.FRandRange(-WorldSide / 2, WorldSide / 2), Random.FRandRange(-WorldSide / 2, WorldSide / 2),
                         Random.FRandRange(0.0, 1000.0));
    // Drawn once per box and used on all three axes, so each box is a cube.
    const double Half = Random.FRandRange(25.0, 200.0);
    Boxes.push_back(FBox::BuildAABB(Center, FVector(Half, Half, Half)));
  }
  return Boxes;
}

// Uses a seed of its own, so the query places do not repeat the random sequence that placed the
// boxes.
std::vector<FBox> MakeQueries() {
  FRandomStream Random(7);
  std::vector<FBox> Queries;
  for (int32 I = 0; I < NumQueryBoxes; ++I) {
    const FVector Center(Random.FRandRange(-WorldSide / 2, WorldSide / 2), Random.FRandRange(-WorldSide / 2, WorldSide / 2), 500.0);
    // Spans -500 to 1500 in Z, while the boxes reach from -200 to 1200 at most (centre 0 to 1000,
    // half size up to 200). Height therefore never rules a box out; X and Y decide the overlap.
    Queries.push_back(FBox::BuildAABB(Center, FVector(QuerySide / 2, QuerySide / 2, 1000.0)));
  }
  return Queries;
}

// Heap in use, chunks served by mmap included (large arrays).
size_t HeapInUse() {
  const struct mallinfo2 Info = mallinfo2();
  // Chunks served by mmap are not part of uordblks, so without hblkhd a large array would be
  // missing from the difference.
  return Info.uordblks + Info.hblkhd;
}

// Where btScalar is float, coordinates near 5,000,000 are held in steps of 0.5 units.
btVector3 ToBt(const FVector& V) { return btVector3(static_cast<btScalar>(V.X), static_cast<btScalar>(V.Y), static_cast<btScalar>(V.Z)); }

// Counts the proxies reported to it and stores nothing else. The count is not reset between
// queries; BM_DbvtQuery divides the total by the iterations at the end.
struct FCountCallback : btBroadphaseAabbCallback {
  int64 Count = 0;
  bool process(const btBroadphaseProxy*) override {
    ++Count;
    return true;
  }
};

void BM_GridInsert(benchmark::State& State) {
  const std::vector<FBox> Boxes = MakeBoxes(State.range(0), 1);
  // Shared by the byte measurement and the timed loop, so both build the same grid by inserting
  // one box at a time.
  auto Build = [&Boxes] {
    auto Grid = std::make_unique<FQD_InstanceGrid>();
    // The items share one manager id and have no class; the instance index is what tells them
    // apart.
    for (size_t I = 0; I < Boxes.size(); ++I) Grid->Add(FQD_GridQueryItem{nullptr, Boxes[I], 1, static_cast<int32>(I)}, Boxes[I]);
    return Grid;
  };
  const size_t Before = HeapInUse();
  // Called on the spot. The return value is computed while Grid is still alive, so the difference
  // includes it, and the grid is freed before the timed loop starts.
  const size_t Bytes = [&] {
    auto Grid = Build();
    return HeapInUse() - Before;
  }();
  for (auto _ : State) {
    auto Grid = Build();
    benchmark::DoNotOptimize(Grid.get());
    // Freeing the grid is kept out of the insert time.
    State.PauseTiming();
    Grid.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
  State.counters["bytes_per_instance"] = static_cast<double>(Bytes) / static_cast<double>(State.range(0));
}

void BM_DbvtInsert(benchmark::State& State) {
  const std::vector<FBox> Boxes = MakeBoxes(State.range(0), 1);
  // The broadphase keeps a raw pointer to the pair cache, so the cache is handed back through the
  // parameter and must outlive the returned broadphase. The null cache stores no overlapping
  // pairs, which leaves the tree as the thing measured.
  auto Build = [&Boxes](std::unique_ptr<btNullPairCache>& PairCache) {
    PairCache = std::make_unique<btNullPairCache>();
    auto Broadphase = std::make_unique<btDbvtBroadphase>(PairCache.get());
    for (size_t I = 0; I < Boxes.size(); ++I) {
      // The box index travels as the proxy's user pointer; it is never dereferenced here.
      Broadphase->createProxy(ToBt(Boxes[I].Min), ToBt(Boxes[I].Max), 0, reinterpret_cast<void*>(I), 1, -1, nullptr);
    }
    return Broadphase;
  };
  const size_t Before = HeapInUse();
  const size_t Bytes = [&] {
    std::unique_ptr<btNullPairCache> PairCache;
    auto Broadphase = Build(PairCache);
    // Read before the reset below, while the whole tree is still allocated.
    const size_t After = HeapInUse();
    Broadphase.reset();
    return After - Before;
  }();
  for (auto _ : State) {
    std::unique_ptr<btNullPairCache> PairCache;
    auto Broadphase = Build(PairCache);
    benchmark::DoNotOptimize(Broadphase.get());
    State.PauseTiming();
    // The broadphase goes first because it still refers to the pair cache.
    Broadphase.reset();
    PairCache.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
  State.counters["bytes_per_instance"] = static_cast<double>(Bytes) / static_cast<double>(State.range(0));
}

void BM_GridQuery(benchmark::State& State) {
  const std::vector<FBox> Boxes = MakeBoxes(State.range(0), 1);
  FQD_InstanceGrid Grid;
  for (size_t I = 0; I < Boxes.size(); ++I) Grid.Add(FQD_GridQueryItem{nullptr, Boxes[I], 1, static_cast<int32>(I)}, Boxes[I]);
  const std::vector<FBox> Queries = MakeQueries();
  TArray<FQD_GridQueryItem> Results;
  // One array serves all queries, with room reserved before timing, so small results do not pay
  // for growing it from empty.
  Results.reserve(128);
  size_t Next = 0;
  int64 Found = 0;
  for (auto _ : State) {
    // Wraps around after 4096 boxes: iteration 4096 asks the first query again. BM_DbvtQuery walks
    // the same list in the same order.
    const FBox& Query = Queries[Next++ % Queries.size()];
    Results.clear();
    Grid.Query(Query, Results);
    UQD_GridQuerySubsystem::FilterByAABBDistance(Results, Query, 0.f);
    Found += Num(Results);
  }
  State.SetItemsProcessed(State.iterations());
  State.counters["found_per_query"] = static_cast<double>(Found) / static_cast<double>(State.iterations());
}

void BM_DbvtQuery(benchmark::State& State) {
  const std::vector<FBox> Boxes = MakeBoxes(State.range(0), 1);
  // Declared before the broadphase, so it is destroyed after it.
  btNullPairCache PairCache;
  btDbvtBroadphase Broadphase(&PairCache);
  for (size_t I = 0; I < Boxes.size(); ++I) {
    Broadphase.createProxy(ToBt(Boxes[I].Min), ToBt(Boxes[I].Max), 0, reinterpret_cast<void*>(I), 1, -1, nullptr);
  }
  const std::vector<FBox> Queries = MakeQueries();
  size_t Next = 0;
  FCountCallback Callback;
  for (auto _ : State) {
    const FBox& Query = Queries[Next++ % Queries.size()];
    Broadphase.aabbTest(ToBt(Query.Min), ToBt(Query.Max), Callback);
  }
  State.SetItemsProcessed(State.iterations());
  // An average over the iterations; comparing it with the grid's counter shows whether both answer
  // with the same amount of hits.
  State.counters["found_per_query"] = static_cast<double>(Callback.Count) / static_cast<double>(State.iterations());
}
}  // namespace

// The builds run a fixed three iterations, while the query benchmarks leave the count to the
// library.
BENCHMARK(BM_GridInsert)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DbvtInsert)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridQuery)->Arg(100'000)->Arg(1'000'000);
BENCHMARK(BM_DbvtQuery)->Arg(100'000)->Arg(1'000'000);
