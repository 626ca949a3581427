// The structure support graph: the pass over a wall of 10^3, 10^4 or 10^5 pieces (ten courses
// high, the bottom course grounded) after one foundation in the middle is removed, beside a
// multi-source Dijkstra of the Boost Graph Library over the same links. Support multiplies by
// (1 - distance * loss / 100) per link, so the best support is the shortest path under the
// weights -log(factor); the anchor computes exactly that, without time slicing or caps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include "KestruneGame/Construction/QD_StructureSupportGraph.h"
#include "Object/UObjectGlobals.h"

namespace {

constexpr int32 Courses = 10;
constexpr double Spacing = 100.0;

struct FWall {
  int32 Width = 0;
  int32 Count = 0;
  int32 RemovedId = 0;
  int32 IdOf(int32 X, int32 Z) const { return Z * Width + X; }
};

FWall MakeWall(int32 Pieces) {
  FWall Wall;
  Wall.Width = Pieces / Courses;
  Wall.Count = Wall.Width * Courses;
  Wall.RemovedId = Wall.IdOf(Wall.Width / 2, 0);
  return Wall;
}

// A cube of 100 units with a socket on each of its four side faces: each socket lies on the face
// of the neighbour there, so neighbours in the wall link both ways.
FQD_StructureSupportInput MakePiece(const FWall& Wall, int32 X, int32 Z) {
  FQD_StructureSupportInput Input;
  Input.Id = Wall.IdOf(X, Z);
  Input.Location = FVector(X * Spacing, 0, Z * Spacing);
  Input.BodyTransform = FTransform(FQuat::Identity, Input.Location, FVector::OneVector);
  Input.BodyBounds = FBox(FVector(-50.0), FVector(50.0));
  Input.bHasBody = true;
  Input.bReady = true;
  Input.bCanCollapse = true;
  Input.bGrounded = Z == 0;
  Input.Sockets = {Input.Location + FVector(50, 0, 0), Input.Location + FVector(-50, 0, 0),
                   Input.Location + FVector(0, 0, 50), Input.Location + FVector(0, 0, -50)};
  return Input;
}

void RunToEnd(UQD_StructureSupportGraph* Graph) {
  while (Graph->Step()) {
  }
}

void BM_SupportAfterRemovingAFoundation(benchmark::State& State) {
  const FWall Wall = MakeWall(static_cast<int32>(State.range(0)));
  auto* Graph = NewObject<UQD_StructureSupportGraph>(GetTransientPackage());
  Graph->AddToRoot();
  for (int32 Z = 0; Z < Courses; ++Z) {
    for (int32 X = 0; X < Wall.Width; ++X) Graph->UpdateRecord(MakePiece(Wall, X, Z));
  }
  RunToEnd(Graph);
  Graph->TakeResults(std::numeric_limits<int32>::max());
  const FQD_StructureSupportInput Foundation = MakePiece(Wall, Wall.Width / 2, 0);
  int64 Results = 0;
  double SupportAbove = 0.0;
  for (auto _ : State) {
    Graph->RemoveRecord(Foundation.Id);
    RunToEnd(Graph);
    const TArray<FQD_StructureSupportResult> Taken = Graph->TakeResults(std::numeric_limits<int32>::max());
    Results += static_cast<int64>(Taken.size());
    State.PauseTiming();
    for (const FQD_StructureSupportResult& Result : Taken) {
      if (Result.Id == Wall.RemovedId + Wall.Width) SupportAbove = Result.Support;
    }
    Graph->UpdateRecord(Foundation);
    RunToEnd(Graph);
    Graph->TakeResults(std::numeric_limits<int32>::max());
    State.ResumeTiming();
  }
  State.counters["pieces"] = Wall.Count;
  State.counters["results/pass"] = static_cast<double>(Results) / static_cast<double>(State.iterations());
  State.counters["support_above"] = SupportAbove;
  Graph->RemoveFromRoot();
}

using FBoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                          boost::property<boost::edge_weight_t, double>>;

// The factor of a link from O into T, with T's losses (the defaults of a piece).
double LinkFactor(const FVector& O, const FVector& T) {
  const double HorizontalLoss = 0.2, VerticalLoss = 0.125;
  const double D = FVector::Dist(O, T);
  double Loss = HorizontalLoss;
  const double DZ = O.Z - T.Z;
  if (DZ < 0) {
    const double S = D * D < 1e-8 ? 0.0 : DZ / D;
    const double Angle = std::acos(std::clamp(1.0 - std::abs(S), -1.0, 1.0));
    Loss = HorizontalLoss + (VerticalLoss - HorizontalLoss) * Angle * 2.0 / 3.14159265358979323846;
  }
  return 1.0 - D * Loss * 0.01;
}

void BM_DijkstraAnchor(benchmark::State& State) {
  const FWall Wall = MakeWall(static_cast<int32>(State.range(0)));
  // Vertex Count is the source joined to every grounded piece but the removed one.
  FBoostGraph Graph(static_cast<std::size_t>(Wall.Count + 1));
  auto Location = [&](int32 Id) { return FVector((Id % Wall.Width) * Spacing, 0, (Id / Wall.Width) * Spacing); };
  auto Link = [&](int32 From, int32 To) {
    if (From == Wall.RemovedId || To == Wall.RemovedId) return;
    boost::add_edge(From, To, -std::log(LinkFactor(Location(From), Location(To))), Graph);
  };
  for (int32 Z = 0; Z < Courses; ++Z) {
    for (int32 X = 0; X < Wall.Width; ++X) {
      const int32 Id = Wall.IdOf(X, Z);
      if (X + 1 < Wall.Width) {
        Link(Id, Wall.IdOf(X + 1, Z));
        Link(Wall.IdOf(X + 1, Z), Id);
      }
      if (Z + 1 < Courses) {
        Link(Id, Wall.IdOf(X, Z + 1));
        Link(Wall.IdOf(X, Z + 1), Id);
      }
      if (Z == 0 && Id != Wall.RemovedId) boost::add_edge(Wall.Count, Id, 0.0, Graph);
    }
  }
  std::vector<double> Distances(static_cast<std::size_t>(Wall.Count + 1));
  for (auto _ : State) {
    boost::dijkstra_shortest_paths(Graph, static_cast<std::size_t>(Wall.Count),
                                   boost::distance_map(Distances.data()));
    benchmark::DoNotOptimize(Distances.data());
  }
  State.counters["pieces"] = Wall.Count;
  // The support of the piece above the removed foundation, for a glance beside the graph's.
  State.counters["support_above"] = 100.0 * std::exp(-Distances[static_cast<std::size_t>(Wall.RemovedId + Wall.Width)]);
}

}  // namespace

BENCHMARK(BM_SupportAfterRemovingAFoundation)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DijkstraAnchor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
