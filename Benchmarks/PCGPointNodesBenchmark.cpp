// The point nodes on the points of a 2 km x 2 km terrain (a jittered 10 m grid, heights from
// Perlin noise): the biome stamp spawner's ranking beside std::sort of its precomputed scores,
// and river joins, random picks and stream paths beside the same proximity queries answered by a
// nanoflann k-d tree. Goal: each node within 2x of its anchor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <nanoflann.hpp>

#include "Core/Math/PerlinNoise.h"
#include "Core/Math/RandomStream.h"
#include "KestruneGame/PCG/QD_BiomeStampSpawner.h"
#include "KestruneGame/PCG/QD_PCGRemoveDuplicates2D.h"
#include "KestruneGame/PCG/QD_PCGSelectRandomPoints.h"
#include "KestruneGame/PCG/QD_StreamPathfinding.h"

namespace {

// Times four point operations, each followed by an anchor that does comparable work with std::sort
// or a k-d tree. They draw on two data sets, the terrain points and the rivers, which are built on
// first use from fixed seeds and then only read, so both sides of a pair see identical input.
// Operations that change their input get a fresh copy in each pass. The anchors build their score
// lists and trees inside the timed loop, so that preparation is part of their cost.
constexpr double Side = 200000.0;  // 2 km in centimetres
constexpr double Spacing = 1000.0;

// Broad hills plus detail with a tenth of the height factor at eight times the frequency.
double TerrainZ(double X, double Y) { return 20000.0 * FPerlinNoise::Noise2D(X / 40000.0, Y / 40000.0) + 2000.0 * FPerlinNoise::Noise2D(X / 5000.0, Y / 5000.0); }

const TArray<FPCGPoint>& TerrainPoints() {
  // 200 steps per side give 40,000 points. The jitter stays within 800 of a 1000 step, so
  // neighbours in a row remain at least about 200 apart in X and the points keep their grid order.
  static const TArray<FPCGPoint> Points = [] {
    TArray<FPCGPoint> Out;
    const FRandomStream Stream(3);
    for (double Y = 0; Y < Side; Y += Spacing) {
      for (double X = 0; X < Side; X += Spacing) {
        const double PX = X + Stream.FRandRange(0.0, Spacing * 0.8), PY = Y + Stream.FRandRange(0.0, Spacing * 0.8);
        Out.emplace_back().Transform.SetLocation(FVector(PX, PY, TerrainZ(PX, PY)));
      }
    }
    return Out;
  }();
  return Points;
}

// Points as nanoflann sees them: X, Y (and Z for the 3-D tree).
template <int32 Dims>
struct FCloud {
  // Not owned: the array must outlive any tree built on this cloud and must not change meanwhile,
  // as the tree refers to points by index.
  const TArray<FPCGPoint>* Points = nullptr;
  size_t kdtree_get_point_count() const { return Points->size(); }
  double kdtree_get_pt(size_t I, size_t D) const {
    const FVector L = (*Points)[I].Transform.GetLocation();
    return D == 0 ? L.X : (D == 1 ? L.Y : L.Z);
  }
  template <class BoxT>
  bool kdtree_get_bbox(BoxT&) const {
    // False tells nanoflann to work out the bounding box from the points itself.
    return false;
  }
};
// The L2 adaptor works in squared distances, so search radii are passed squared and results come
// back squared.
template <int32 Dims>
using TTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, FCloud<Dims>>, FCloud<Dims>, Dims>;

// ---- Biome stamp spawner ranking ----

QD_BiomeStampSpawner::FScoreInputs RankInputs() {
  QD_BiomeStampSpawner::FScoreInputs Inputs;
  Inputs.bUseDistance = true;
  // The start is the middle of the terrain, (100000, 100000). Both ranking benchmarks use these
  // inputs, so they score the points alike.
  Inputs.StartX = Side / 2;
  Inputs.StartY = Side / 2;
  Inputs.TargetDistance = 60000.f;
  Inputs.Spread = 5000.f;
  Inputs.bUseHeight = true;
  Inputs.TargetZ = 5000.f;
  Inputs.WorldSeed = 17;
  return Inputs;
}

void BM_BiomeStampRanking(benchmark::State& State) {
  const QD_BiomeStampSpawner::FScoreInputs Inputs = RankInputs();
  for (auto _ : State) {
    // SortByScore works in place; without a new copy every pass after the first would sort data
    // already in order. The copy is part of the measured time.
    TArray<FPCGPoint> Candidates = TerrainPoints();
    QD_BiomeStampSpawner::SortByScore(Candidates, Inputs);
    benchmark::DoNotOptimize(Candidates.data());
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64>(TerrainPoints().size()));
}
BENCHMARK(BM_BiomeStampRanking)->Unit(benchmark::kMillisecond);

void BM_BiomeStampRanking_StdSortAnchor(benchmark::State& State) {
  const QD_BiomeStampSpawner::FScoreInputs Inputs = RankInputs();
  for (auto _ : State) {
    const TArray<FPCGPoint>& Source = TerrainPoints();
    // Each score is computed once and sorted with its index, so the sort moves small pairs instead
    // of whole points.
    TArray<std::pair<float, uint32>> Scored;
    Scored.reserve(Source.size());
    for (size_t I = 0; I < Source.size(); ++I) Scored.emplace_back(QD_BiomeStampSpawner::Score(Inputs, Source[I].Transform.GetLocation()), static_cast<uint32>(I));
    // Highest score first. std::sort is not stable, so equal scores may come out in any order.
    std::sort(Scored.begin(), Scored.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
    TArray<FPCGPoint> Sorted;
    Sorted.reserve(Source.size());
    for (const auto& [Score, Index] : Scored) Sorted.push_back(Source[Index]);
    benchmark::DoNotOptimize(Sorted.data());
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64>(TerrainPoints().size()));
}
BENCHMARK(BM_BiomeStampRanking_StdSortAnchor)->Unit(benchmark::kMillisecond);

// ---- River joins ----

struct FRivers {
  // Points and Indices run in parallel: Indices[i] holds the river number, 1 to 40, of Points[i].
  // Every push to one needs a push to the other.
  TArray<FPCGPoint> Points;
  TArray<double> Indices;
};

// Forty rivers of 200 points, 5 m apart, wandering across the terrain.
const FRivers& Rivers() {
  static const FRivers Out = [] {
    FRivers R;
    const FRandomStream Stream(8);
    for (int32 River = 1; River <= 40; ++River) {
      double X = Stream.FRandRange(0.0, Side), Y = Stream.FRandRange(0.0, Side);
      double Heading = Stream.FRandRange(0.0, 6.283185307179586);
      for (int32 I = 0; I < 200; ++I) {
        R.Points.emplace_back().Transform.SetLocation(FVector(X, Y, TerrainZ(X, Y)));
        R.Indices.push_back(River);
        // Each step turns by at most 0.2 radians and then moves 500. Nothing holds a river inside
        // the terrain square, which does no harm here as TerrainZ is computed from the coordinates
        // and not looked up.
        Heading += Stream.FRandRange(-0.2, 0.2);
        X += 500.0 * std::cos(Heading);
        Y += 500.0 * std::sin(Heading);
      }
    }
    return R;
  }();
  return Out;
}
constexpr float JoinThreshold = 1000.f;

void BM_RiverJoins(benchmark::State& State) {
  for (auto _ : State) {
    // A copy, so that whatever the join does to the points neither reaches the shared rivers nor
    // carries over into the next pass.
    TArray<FPCGPoint> Points = Rivers().Points;
    QD_PCGRemoveDuplicates2D::JoinRivers(Points, Rivers().Indices, JoinThreshold);
    benchmark::DoNotOptimize(Points.data());
  }
}
BENCHMARK(BM_RiverJoins)->Unit(benchmark::kMillisecond);

// The same queries through a k-d tree: for each point of each river until it joins, the first
// point of another, not yet joined river within the threshold per axis.
void BM_RiverJoins_KdTreeAnchor(benchmark::State& State) {
  for (auto _ : State) {
    const FRivers& R = Rivers();
    FCloud<2> Cloud{&R.Points};
    TTree<2> Tree(2, Cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    Tree.buildIndex();
    // Rivers that have already joined another; later rivers may no longer join them.
    TSet<int32> Joined;
    std::vector<std::pair<uint32_t, double>> Matches;
    int32 Junctions = 0;
    for (int32 River = 1; River <= 40; ++River) {
      for (size_t J = 0; J < R.Points.size(); ++J) {
        if (R.Indices[J] != River) continue;
        const FVector L = R.Points[J].Transform.GetLocation();
        const double Query[2] = {L.X, L.Y};
        Matches.clear();
        // The radius is squared and must enclose a square reaching 1000 along each axis, whose
        // corners lie at 1000² + 1000² = 2,000,000. The circle also takes in points outside that
        // square: an offset of (1300, 0) gives 1,690,000 and is found here, then dropped by the
        // per-axis test below.
        Tree.radiusSearch(Query, 2.0 * JoinThreshold * JoinThreshold, Matches, nanoflann::SearchParams(32, 0, false));
        // UINT32_MAX stands for no match. The matches arrive unsorted, so the lowest index has to
        // be picked out by comparison.
        uint32_t First = UINT32_MAX;
        for (const auto& [I, D] : Matches) {
          const FVector O = R.Points[I].Transform.GetLocation();
          const int32 V = static_cast<int32>(R.Indices[I]);
          if (V == River || Joined.contains(V) || std::abs(O.X - L.X) > JoinThreshold || std::abs(O.Y - L.Y) > JoinThreshold) continue;
          First = std::min(First, I);
        }
        // The first point with a match settles the river, and the rest of its points are not
        // searched.
        if (First != UINT32_MAX) {
          Joined.insert(River);
          ++Junctions;
          break;
        }
      }
    }
    benchmark::DoNotOptimize(Junctions);
  }
}
BENCHMARK(BM_RiverJoins_KdTreeAnchor)->Unit(benchmark::kMillisecond);

// ---- Random picks ----

constexpr int32 PickTarget = 200;
constexpr float PickDistance = 3000.f;

void BM_SelectRandomPoints(benchmark::State& State) {
  for (auto _ : State) {
    const auto Picks = QD_PCGSelectRandomPoints::Pick(TerrainPoints(), 42, PickTarget, PickDistance);
    benchmark::DoNotOptimize(Picks.Picked.data());
  }
}
BENCHMARK(BM_SelectRandomPoints)->Unit(benchmark::kMillisecond);

// The same walk with the distance test answered by a dynamic k-d tree of the picks.
void BM_SelectRandomPoints_KdTreeAnchor(benchmark::State& State) {
  using FDynamicTree = nanoflann::KDTreeSingleIndexDynamicAdaptor<nanoflann::L2_Simple_Adaptor<double, FCloud<3>>, FCloud<3>, 3>;
  for (auto _ : State) {
    const TArray<FPCGPoint>& Points = TerrainPoints();
    TArray<std::pair<uint32, int32>> Keyed;
    Keyed.reserve(Points.size());
    for (size_t I = 0; I < Points.size(); ++I) Keyed.emplace_back(QD_PCGSelectRandomPoints::SortKey(42, Points[I].Transform.GetLocation()), static_cast<int32>(I));
    // Pairs compare by key and then by index, so equal keys still give one fixed order.
    std::sort(Keyed.begin(), Keyed.end());
    FCloud<3> Cloud{&Points};
    FDynamicTree Tree(3, Cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    int32 Picked = 0;
    for (const auto& [Key, Index] : Keyed) {
      if (Picked >= PickTarget) break;
      const FVector L = Points[static_cast<size_t>(Index)].Transform.GetLocation();
      const double Query[3] = {L.X, L.Y, L.Z};
      size_t Nearest = 0;
      double DistanceSquared = 0.0;
      nanoflann::KNNResultSet<double> Result(1);
      Result.init(&Nearest, &DistanceSquared);
      if (Picked > 0) {
        Tree.findNeighbors(Result, Query, nanoflann::SearchParams());
        // The tree returns a squared distance, hence the root. The test is strict: a candidate
        // exactly 3000 away is not rejected.
        if (std::sqrt(DistanceSquared) < PickDistance) continue;
      }
      Tree.addPoints(static_cast<size_t>(Index), static_cast<size_t>(Index));
      ++Picked;
    }
    benchmark::DoNotOptimize(Picked);
  }
}
BENCHMARK(BM_SelectRandomPoints_KdTreeAnchor)->Unit(benchmark::kMillisecond);

// ---- Stream paths ----

FPCGPoint HighestPoint() {
  // Needs at least one point. The strict comparison below keeps the first of several equally high
  // points.
  FPCGPoint Best = TerrainPoints()[0];
  for (const FPCGPoint& P : TerrainPoints()) {
    if (P.Transform.GetLocation().Z > Best.Transform.GetLocation().Z) Best = P;
  }
  return Best;
}
constexpr float StreamSearch = 3000.f;

void BM_StreamPath(benchmark::State& State) {
  // Found before the loop, so the scan for the start is not timed.
  const FPCGPoint Start = HighestPoint();
  size_t Length = 0;
  for (auto _ : State) {
    const TArray<FPCGPoint> Path = QD_StreamPathfinding::FindPath(Start, TerrainPoints(), StreamSearch, 2.f);
    Length = Path.size();
    benchmark::DoNotOptimize(Path.data());
  }
  State.counters["PathPoints"] = static_cast<double>(Length);
}
BENCHMARK(BM_StreamPath)->Unit(benchmark::kMillisecond);

// The same walk with each search a k-d tree radius query (the lowest strictly lower point).
void BM_StreamPath_KdTreeAnchor(benchmark::State& State) {
  const FPCGPoint Start = HighestPoint();
  for (auto _ : State) {
    const TArray<FPCGPoint>& Points = TerrainPoints();
    FCloud<2> Cloud{&Points};
    TTree<2> Tree(2, Cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    Tree.buildIndex();
    std::vector<std::pair<uint32_t, double>> Matches;
    // Returns the index of the lowest point within Radius that is below From, or -1 if there is
    // none. Distance is measured in X and Y only; height serves just for the comparison.
    auto Lowest = [&](const FVector& From, double Radius) {
      const double Query[2] = {From.X, From.Y};
      Matches.clear();
      // The radius goes in squared: 3000 becomes 9,000,000.
      Tree.radiusSearch(Query, Radius * Radius, Matches, nanoflann::SearchParams(32, 0, false));
      int64 Best = -1;
      for (const auto& [I, D] : Matches) {
        const double Z = Points[I].Transform.GetLocation().Z;
        // Strictly lower, which rules out the current point itself and any at equal height. Every
        // move therefore goes down, no point is visited twice, and the walk below must end.
        if (Z < From.Z && (Best < 0 || Z < Points[static_cast<size_t>(Best)].Transform.GetLocation().Z)) Best = I;
      }
      return Best;
    };
    FVector P = Start.Transform.GetLocation();
    size_t Steps = 0;
    while (true) {
      int64 Next = Lowest(P, StreamSearch);
      // The wider search, 6000 instead of 3000, runs only when the near one finds nothing lower.
      // If it fails too, the walk has reached a low point and stops.
      if (Next < 0) Next = Lowest(P, 2.0 * StreamSearch);
      if (Next < 0) break;
      P = Points[static_cast<size_t>(Next)].Transform.GetLocation();
      ++Steps;
    }
    // Using the step count keeps the compiler from dropping the walk.
    benchmark::DoNotOptimize(Steps);
  }
}
BENCHMARK(BM_StreamPath_KdTreeAnchor)->Unit(benchmark::kMillisecond);

}  // namespace
