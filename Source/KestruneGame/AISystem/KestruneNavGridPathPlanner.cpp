#include "KestruneGame/AISystem/KestruneNavGridPathPlanner.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "Framework/Character.h"
#include "KestruneGame/AISystem/KestruneNavGrid.h"
#include "KestruneGame/AISystem/KestruneNavGridPathIndex.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "KestruneGame/AISystem/KestruneTraceProfileQueries.h"
#include "KestruneGame/AISystem/RuzavTerrainField.h"
#include "KestruneGame/Core/KestrunePerformanceFunctionLibrary.h"
#include "KestruneGame/AISystem/KestruneNavigationDeveloperSettings.h"
#include "Object/Reflection.h"
#include "Physics/CollisionQueries.h"
#include "Physics/HeightFieldComponent.h"
#include "Physics/ShapeComponent.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_TilePath, KestruneGame) {
  QD_PROPERTY(R, TilesToVectorMap);
  QD_PROPERTY(R, TileOrder);
  QD_PROPERTY(R, TargetTile);
}
QD_IMPLEMENT_STRUCT(FQD_TilePathResult, KestruneGame) {
  QD_PROPERTY(R, StartTile);
  QD_PROPERTY(R, TargetTile);
  QD_PROPERTY(R, IsCompletePath);
}

void FQD_TilePath::Reset() {
  TilesToVectorMap.clear();
  TileOrder.clear();
  TargetTile = FKestruneTile();
  TileSize = 0;
}

FNavGridPathPlan::FNavGridPathPlan(const FNavGridPathPlan& O)
    : std::enable_shared_from_this<FNavGridPathPlan>(),
      GridTileParts(O.GridTileParts),
      StartTile(O.StartTile),
      GoalTile(O.GoalTile),
      TilePath(O.TilePath),
      ClosedParts(O.ClosedParts),
      bTilePathPending(O.bTilePathPending) {}

FNavGridPathPlan& FNavGridPathPlan::operator=(const FNavGridPathPlan& O) {
  GridTileParts = O.GridTileParts;
  StartTile = O.StartTile;
  GoalTile = O.GoalTile;
  TilePath = O.TilePath;
  ClosedParts = O.ClosedParts;
  bTilePathPending = O.bTilePathPending;
  return *this;
}

void FNavGridPathPlan::Reset() {
  GridTileParts.clear();
  StartTile = GoalTile = FKestruneTile();
  TilePath.Reset();
  ClosedParts.clear();
  bTilePathPending = false;
}

namespace NavGridPathPlanner {
namespace {

// The planner's profiling scopes, named once.
const FName ScopeFindPath("FindPath");
const FName ScopeFindPathOptionalPostProcessing("FindPath:: Optional Post-Processing");
const FName ScopeFindPathASearchLoop("FindPath::A* Search Loop");
const FName ScopeFindPathPathReconstruction("FindPath::Path Reconstruction");
const FName ScopeFindShortestGridTilePartPath("FindShortestGridTilePartPath");
const FName ScopeTryFindGridTilePath("TryFindGridTilePath");
const FName ScopeTryFindTilePath("TryFindTilePath");


constexpr float MaxFloat = FLT_MAX;

FVector TileCentre(const FKestruneTile& Tile, int32 TileSize) {
  return UTileFunctionLibrary::GetWorldByTile(Tile, TileSize, true);
}

// floor(x + 0.5) as the grid model rounds (RuzavGrid::RoundToInt, here where the searches can
// inline it: every node's heuristic is rounded).
inline float RoundF(double Value) {
  if (std::isnan(Value)) return 0.f;
  const double Doubled = std::clamp(2.0 * Value + 0.5, -8589934592.0, 8589934592.0);
  const int64 Halved = int64(std::nearbyint(Doubled)) >> 1;
  return float(int32(std::clamp<int64>(Halved, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max())));
}

// Safe normalisation: unit vectors unchanged, tiny ones zero.
FVector SafeNormal(const FVector& V) {
  const double L2 = V.SizeSquared();
  if (L2 == 1.0) return V;
  if (L2 < 1e-8) return FVector::ZeroVector;
  return V / std::sqrt(L2);
}

// Calls Visit with every live part the part walks into.
template <typename TVisit>
void ForEachWalkLinkedPart(const FKestruneGridTilePart& Part, TVisit&& Visit) {
  for (const auto& [Ref, Tiles] : Part.PublishedWalkLinks) {
    if (std::shared_ptr<FKestruneGridTilePart> Next = Ref.Pin()) Visit(Next);
  }
}

std::optional<int32> IslandOf(const FWorldFlowFieldData::FPartIslands& Islands,
                              const std::shared_ptr<FKestruneGridTilePart>& Part) {
  const auto It = Islands.find(FWeakPartRef(Part));
  if (It == Islands.end()) return std::nullopt;
  return It->second;
}

const UWorld* WorldOf(const UObject* Context) { return IsValid(Context) ? Context->GetWorld() : nullptr; }

UQD_WorldGridController* ControllerFor(const UObject* Context, UNavGenerationDataAsset* Profile) {
  if (!IsValid(Context) || !IsValid(WorldOf(Context)) || !IsValid(Profile)) return nullptr;
  UQD_WorldGridController* Controller = UKestruneRuzavNavigation::GetWorldGridController(Profile, Context);
  return IsValid(Controller) ? Controller : nullptr;
}

// The listed cell nearest the point; R cells per axis bound the candidates.
std::optional<FKestruneTile> ClosestTileIn(const FPathTileMap& Map, const FKestruneTile& Around, const FVector& Point,
                                           int32 TileSize, int32 Radius, bool bAllowOutside) {
  if (Map.contains(Around)) return Around;
  std::optional<FKestruneTile> Best;
  int64 BestD = 0;
  for (int32 Pass = 0; Pass < 2 && !Best; ++Pass) {
    if (Pass == 1 && !bAllowOutside) break;
    for (const auto& [Tile, Data] : Map) {
      if (Pass == 0 && (std::abs(int64(Tile.X) - Around.X) > Radius || std::abs(int64(Tile.Y) - Around.Y) > Radius ||
                        std::abs(int64(Tile.Z) - Around.Z) > Radius)) {
        continue;
      }
      const FVector C = TileCentre(Tile, TileSize);
      const int64 Dx = int64(std::llround(C.X)) - int64(std::llround(Point.X));
      const int64 Dy = int64(std::llround(C.Y)) - int64(std::llround(Point.Y));
      const int64 Dz = int64(std::llround(C.Z)) - int64(std::llround(Point.Z));
      const int64 D = Dx * Dx + Dy * Dy + Dz * Dz;
      if (!Best || D < BestD) {
        Best = Tile;
        BestD = D;
      }
    }
  }
  return Best;
}

std::optional<FPartAndTile> ChooseAmong(const TArray<std::shared_ptr<FKestruneGridTilePart>>& Candidates,
                                        const FKestruneTile& Tile, int32 TileSize) {
  for (const auto& Part : Candidates) {
    if (Part && Part->PathTileMap.contains(Tile)) return FPartAndTile{Part, Tile};
  }
  const FVector Centre = TileCentre(Tile, TileSize);
  std::optional<FPartAndTile> Best;
  double BestD = 0.0;
  for (const auto& Part : Candidates) {
    if (!Part) continue;
    const std::optional<FKestruneTile> Proposal = ClosestTileIn(Part->PathTileMap, Tile, Centre, TileSize, 3, false);
    if (!Proposal) continue;
    const double D = FVector::DistSquared(TileCentre(*Proposal, TileSize), Centre);
    if (!Best || D < BestD) {
      Best = FPartAndTile{Part, *Proposal};
      BestD = D;
    }
  }
  return Best;
}

// The first hit of a line trace with the profile's surface trace settings.
std::optional<FVector> VerticalTrace(const UWorld* World, const FNavGenerationData& Data, const FVector& From,
                                     const FVector& To) {
  const UNavGenerationDataTraceProfiles* Profiles = Data.TraceProfiles.Get();
  if (!Profiles || !World) return std::nullopt;
  TArray<FHitResult> Hits;
  RuzavTrace::LineTraceWithTraceProfile(World, Hits, From, To, Profiles->SurfaceTraceProfile);
  if (Hits.empty()) return std::nullopt;
  return Hits.front().ImpactPoint;
}

// Heuristic of the tile search, in world units.
struct FHeuristic {
  FVector Goal;
  double Span = 0.0;
  float MinZ = 50.f;
  float MinVerticalFactor = 0.3f;
  bool b2D = false;
  float operator()(const FVector& P) const {
    if (Span >= MinZ) {
      const float Dz = float(std::abs(P.Z - Goal.Z));
      const float Dxy = float(std::sqrt((P.X - Goal.X) * (P.X - Goal.X) + (P.Y - Goal.Y) * (P.Y - Goal.Y)));
      const float T = std::clamp(Dz / float(Span + 1.0), 0.f, 1.f);
      return RoundF(double(Dxy + Dz * (1.f + T * (MinVerticalFactor - 1.f))));
    }
    const FVector D = P - Goal;
    return RoundF(b2D ? std::sqrt(D.X * D.X + D.Y * D.Y) : D.Size());
  }
};

// Thins a path walked back from its goal: a point stays where the direction turns by more than
// the sensitivity (every point when it is 0 or less), and the first always.
struct FTurnFilter {
  explicit FTurnFilter(float SensitivityDegrees)
      : bEvery(!(SensitivityDegrees > 0.f)), Cos(std::cos(SensitivityDegrees * 3.14159265f / 180.f)) {}
  bool Keeps(const FVector& Direction) {
    if (!bFirst && !bEvery && FVector::DotProduct(Previous, Direction) >= Cos) return false;
    Previous = Direction;
    bFirst = false;
    return true;
  }
  bool bEvery;
  float Cos;
  FVector Previous = FVector::ZeroVector;
  bool bFirst = true;
};

// The search's heuristic towards Goal, as the navigation settings shape it.
FHeuristic MakeHeuristic(const FVector& StartPoint, const FVector& GoalPoint) {
  const UKestruneNavigationDeveloperSettings* Settings = UKestruneNavigationDeveloperSettings::Get();
  FHeuristic H;
  H.Goal = GoalPoint;
  H.Span = std::abs(GoalPoint.Z - StartPoint.Z);
  H.MinZ = Settings->NavCostConfig.MinZDistanceToAcknowledge;
  H.MinVerticalFactor = Settings->NavCostConfig.MinVerticalFactor;
  H.b2D = Settings->Use2DHeuristics;
  return H;
}

// A (tile, part) key by the part's address: the plan holds every part for the whole search, so
// the address is stable and no reference count moves on each push and pop.
struct FSearchKey {
  FKestruneTile Tile;
  const FKestruneGridTilePart* Part = nullptr;
  bool operator==(const FSearchKey&) const = default;
};
struct FNode {
  FKestruneTile Tile;
  float GCost = MaxFloat;
  float HCost = 0.f;
  FSearchKey CameFrom;
  FVector ExactPosition = FVector::ZeroVector;
};
struct FOpenNode {
  FSearchKey Ref;
  float F = 0.f;
};

// Binary min-heap on F; sift-down takes the left child only when strictly lower.
class FOpenHeap {
 public:
  void Reserve(size_t N) { Items.reserve(N); }
  bool Empty() const { return Items.empty(); }
  void Push(FOpenNode Node) {
    Items.push_back(std::move(Node));
    size_t I = Items.size() - 1;
    while (I > 0) {
      const size_t P = (I - 1) / 2;
      if (!(Items[I].F < Items[P].F)) break;
      std::swap(Items[I], Items[P]);
      I = P;
    }
  }
  FOpenNode Pop() {
    FOpenNode Top = std::move(Items.front());
    Items.front() = std::move(Items.back());
    Items.pop_back();
    size_t I = 0;
    const size_t N = Items.size();
    while (true) {
      const size_t L = 2 * I + 1, R = L + 1;
      if (L >= N) break;
      size_t C = L;
      if (R < N && !(Items[L].F < Items[R].F)) C = R;
      if (!(Items[C].F < Items[I].F)) break;
      std::swap(Items[C], Items[I]);
      I = C;
    }
    return Top;
  }

 private:
  TArray<FOpenNode> Items;
};

struct FSearchKeyHash {
  size_t operator()(const FSearchKey& K) const {
    return size_t(GetTypeHash(K.Tile)) ^ (std::hash<const void*>()(K.Part) * 0x9E3779B97F4A7C15ull);
  }
};

void RunTileSearch(FQD_TilePathResult& Result, const FNavGridPathPlan& Plan, const FPathPlanRequest& Request,
                   const FKestruneTile& StartTile, std::shared_ptr<FKestruneGridTilePart> Part, int32 GridSize,
                   int32 TileSize, const UWorld* World) {
  const UKestruneNavigationDeveloperSettings* Settings = UKestruneNavigationDeveloperSettings::Get();
  Result = FQD_TilePathResult();
  const FVector StartPoint = TileCentre(StartTile, TileSize);
  const FVector GoalPoint = TileCentre(Plan.GoalTile, TileSize);
  const FHeuristic H = MakeHeuristic(StartPoint, GoalPoint);
  const FKestruneTile GoalGridTile = UTileFunctionLibrary::GetGridTileByWorld(GoalPoint, GridSize, TileSize);

  std::unordered_map<FSearchKey, FNode, FSearchKeyHash> Nodes;
  std::unordered_map<FSearchKey, bool, FSearchKeyHash> Closed;
  FOpenHeap Open;
  if (Settings->PreallocateEstimations) {
    size_t N = 0;
    for (const auto& P : Plan.GridTileParts) N += P ? P->PathTileMap.size() : 0;
    Open.Reserve(N);
    Nodes.reserve(N);
    Closed.reserve(N);
  }

  FVector StartExact = StartPoint;
  if (auto It = Part->PathTileMap.find(StartTile); It != Part->PathTileMap.end() && !It->second.ImpactPointLocations.empty()) {
    StartExact = It->second.ImpactPointLocations.front();
  }
  const float H0 = H(StartExact);
  const FSearchKey StartKey{StartTile, Part.get()};
  Nodes[StartKey] = FNode{StartTile, 0.f, H0, FSearchKey(), StartExact};
  Open.Push({StartKey, H0});
  float BestH = H0;
  bool bFound = false;
  FSearchKey End;
  const float W = Request.TilePathfindingGreediness;

  UKestrunePerformanceFunctionLibrary::StartTimer(ScopeFindPathASearchLoop, NAME_None);
  while (!Open.Empty()) {
    const FOpenNode Popped = Open.Pop();
    const FNode D = Nodes[Popped.Ref];
    const FKestrunePathTileData* TileData = nullptr;
    if (auto It = Part->PathTileMap.find(Popped.Ref.Tile); It != Part->PathTileMap.end()) TileData = &It->second;
    ReEvaluatePathTileMapPointer(Part, TileData, Plan.GridTileParts, Popped.Ref.Tile);
    if (!TileData) continue;
    if (!Closed.emplace(Popped.Ref, true).second) continue;
    if (Popped.Ref.Tile == Plan.GoalTile &&
        UTileFunctionLibrary::GetGridTileByWorld(TileCentre(Popped.Ref.Tile, TileSize), GridSize, TileSize) ==
            GoalGridTile) {
      End = Popped.Ref;
      bFound = true;
      break;
    }
    if (D.HCost < BestH && !(Popped.Ref.Tile == StartTile)) {
      End = Popped.Ref;
      bFound = true;
      BestH = D.HCost;
    }
    for (const auto& [Next, Links] : TileData->Connections) {
      const FSearchKey Key{Next, Part.get()};
      if (Closed.contains(Key)) continue;
      const float NextH = H(TileCentre(Next, TileSize));
      auto [NodeIt, bNew] = Nodes.try_emplace(Key);
      FNode& Node = NodeIt->second;
      if (bNew) {
        Node.Tile = Next;
        Node.HCost = NextH;
      }
      for (const FKestrunePathConnection& C : Links) {
        const float Candidate =
            (1.f - W) * (C.ConnectionCost + D.GCost + C.ConnectionDistance / float(TileSize)) + W * D.GCost;
        if (Candidate < Node.GCost) {
          Node.GCost = Candidate;
          Node.HCost = NextH;
          Node.CameFrom = Popped.Ref;
          Node.ExactPosition = C.ConnectingPoint;
          Open.Push({Key, Node.HCost + Node.GCost});
        }
      }
    }
  }
  UKestrunePerformanceFunctionLibrary::StopTimer(ScopeFindPathASearchLoop, NAME_None);
  if (!bFound) return;

  UKestrunePerformanceFunctionLibrary::StartTimer(ScopeFindPathPathReconstruction, NAME_None);
  Result.IsCompletePath = false;
  Result.StartTile = StartTile;
  Result.EndTile = End.Tile;
  Result.TargetTile = Plan.GoalTile;
  Result.Path.Reset();
  Result.Path.TileSize = TileSize;
  FTurnFilter Turns(float(Settings->PathDirectionDegreeSensitivity));
  TArray<FKestruneTile> Reversed;
  TArray<FVector> Points;
  FSearchKey Current = End;
  // The walk back ends at the start; every step follows a strictly improving link, so it is
  // bounded by the node count.
  for (size_t Steps = 0; !(Current == StartKey) && Steps <= Nodes.size(); ++Steps) {
    const auto PIt = Nodes.find(Current);
    if (PIt == Nodes.end()) break;
    const FNode& P = PIt->second;
    const auto QIt = Nodes.find(P.CameFrom);
    if (QIt == Nodes.end()) break;
    const FVector Direction = SafeNormal(QIt->second.ExactPosition - P.ExactPosition);
    if (Turns.Keeps(Direction)) {
      Reversed.push_back(Current.Tile);
      Points.push_back(P.ExactPosition);
    }
    Current = P.CameFrom;
  }
  Reversed.push_back(StartTile);
  Points.push_back(Nodes[StartKey].ExactPosition);
  for (size_t I = Reversed.size(); I-- > 0;) {
    Result.Path.TileOrder.push_back(Reversed[I]);
    Result.Path.TilesToVectorMap[Reversed[I]] = Points[I];
  }
  Result.IsCompletePath = End.Tile == Plan.GoalTile;
  UKestrunePerformanceFunctionLibrary::StopTimer(ScopeFindPathPathReconstruction, NAME_None);

  UKestrunePerformanceFunctionLibrary::StartTimer(ScopeFindPathOptionalPostProcessing, NAME_None);
  if (Request.UseFunnelSmoothing) FunnelTrace(Result, Request.LOSCheckRadius, Request.LOSCollisionChannel, World);
  UKestrunePerformanceFunctionLibrary::StopTimer(ScopeFindPathOptionalPostProcessing, NAME_None);
}


// ---- The indexed search: Detour's node pool and open list over the parts' tile indexes ----

// A (tile, part) state of the search. Part is the plan part current when the node was made and
// Index the tile's number there (-1 when that part lacks the tile).
struct FPoolNode {
  FKestruneTile Tile;
  int32 Part = 0;
  int32 Index = -1;
  float GCost = MaxFloat;
  float HCost = 0.f;
  int32 Parent = -1;
  int32 HeapSlot = -1;
  bool bClosed = false;
  FVector ExactPosition = FVector::ZeroVector;
};

// Nodes in one flat array, found through an open-addressed table whose slots carry the
// generation of the query that filled them: a new query starts with a new generation instead
// of clearing the table.
class FNodePool {
 public:
  void Reset(size_t Expected) {
    Nodes.clear();
    const size_t Want = std::bit_ceil(std::max<size_t>(256, 2 * Expected));
    if (Slots.size() < Want) Grow(Want);
    if (++Generation == 0) {
      std::fill(Stamps.begin(), Stamps.end(), 0u);
      Generation = 1;
    }
  }
  int32 Find(const FKestruneTile& Tile, int32 Part) const {
    for (uint32 S = Hash(Tile, Part) & Mask;; S = (S + 1) & Mask) {
      if (Stamps[S] != Generation) return -1;
      const FPoolNode& N = Nodes[size_t(Slots[S])];
      if (N.Part == Part && N.Tile == Tile) return Slots[S];
    }
  }
  // A new node, not yet listed under its key (the caller looked it up first).
  int32 Add(const FKestruneTile& Tile, int32 Part) {
    if (2 * (Nodes.size() + 1) > Slots.size()) Grow(2 * Slots.size());
    const int32 Id = int32(Nodes.size());
    Nodes.push_back(FPoolNode{Tile, Part});
    Insert(Id);
    return Id;
  }
  // A node found another way (by its tile's number), kept out of the table.
  int32 AddUnlisted(const FKestruneTile& Tile, int32 Part) {
    Nodes.push_back(FPoolNode{Tile, Part});
    return int32(Nodes.size()) - 1;
  }
  FPoolNode& operator[](int32 Id) { return Nodes[size_t(Id)]; }
  size_t Num() const { return Nodes.size(); }

 private:
  static uint32 Hash(const FKestruneTile& T, int32 Part) {
    uint64 H = uint64(uint32(T.X)) * 0x9E3779B97F4A7C15ull;
    H ^= uint64(uint32(T.Y)) * 0xC2B2AE3D27D4EB4Full;
    H ^= uint64(uint32(T.Z) + uint32(Part) * 0x632BE5ABu) * 0x165667B19E3779F9ull;
    return uint32(H ^ (H >> 29));
  }
  void Insert(int32 Id) {
    const FPoolNode& N = Nodes[size_t(Id)];
    uint32 S = Hash(N.Tile, N.Part) & Mask;
    while (Stamps[S] == Generation) S = (S + 1) & Mask;
    Stamps[S] = Generation;
    Slots[S] = Id;
  }
  void Grow(size_t NumSlots) {
    Slots.assign(NumSlots, -1);
    Stamps.assign(NumSlots, 0u);
    Mask = uint32(NumSlots - 1);
    if (Generation == 0) Generation = 1;
    for (int32 Id = 0; Id < int32(Nodes.size()); ++Id) {
      if (Nodes[size_t(Id)].Index < 0) Insert(Id);
    }
  }
  TArray<FPoolNode> Nodes;
  TArray<int32> Slots;
  TArray<uint32> Stamps;
  uint32 Mask = 0;
  uint32 Generation = 1;
};

// A binary min-heap of node ids on G + H that knows where each node sits, so an improved node
// moves up in place instead of being pushed again. Each entry keeps its key beside the id.
class FIndexedOpenList {
 public:
  explicit FIndexedOpenList(FNodePool& InPool) : Pool(InPool) {}
  void Clear() { Heap.clear(); }
  bool Empty() const { return Heap.empty(); }
  void PushOrImprove(int32 Id) {
    FPoolNode& N = Pool[Id];
    if (N.HeapSlot < 0) {
      N.HeapSlot = int32(Heap.size());
      Heap.push_back({0.f, Id});
    }
    SiftUp(size_t(N.HeapSlot), {N.HCost + N.GCost, Id});
  }
  int32 Pop() {
    const int32 Top = Heap.front().Id;
    Pool[Top].HeapSlot = -1;
    const FEntry Last = Heap.back();
    Heap.pop_back();
    if (!Heap.empty()) SiftDown(0, Last);
    return Top;
  }

 private:
  struct FEntry {
    float F;
    int32 Id;
  };
  void Place(size_t Slot, const FEntry& E) {
    Heap[Slot] = E;
    Pool[E.Id].HeapSlot = int32(Slot);
  }
  void SiftUp(size_t I, const FEntry E) {
    while (I > 0) {
      const size_t P = (I - 1) / 2;
      if (!(E.F < Heap[P].F)) break;
      Place(I, Heap[P]);
      I = P;
    }
    Place(I, E);
  }
  void SiftDown(size_t I, const FEntry E) {
    const size_t N = Heap.size();
    while (true) {
      const size_t L = 2 * I + 1, R = L + 1;
      if (L >= N) break;
      size_t C = L;
      if (R < N && !(Heap[L].F < Heap[R].F)) C = R;
      if (!(Heap[C].F < E.F)) break;
      Place(I, Heap[C]);
      I = C;
    }
    Place(I, E);
  }
  FNodePool& Pool;
  TArray<FEntry> Heap;
};

// For each plan part, the node of each of its tiles, stamped with the query that made it: the
// nodes of tiles a part holds are found without hashing.
struct FDenseNodes {
  TArray<int32> Ids;
  TArray<uint32> Stamps;
  void Fit(size_t N) {
    if (Ids.size() < N) {
      Ids.resize(N, -1);
      Stamps.resize(N, 0u);
    }
  }
};

struct FSearchScratch {
  FNodePool Pool;
  FIndexedOpenList Open{Pool};
  TArray<std::shared_ptr<const FPartTileIndex>> Indexes;
  TArray<FDenseNodes> Dense;
  uint32 Query = 0;
};
FSearchScratch& Scratch() {
  thread_local FSearchScratch Instance;
  return Instance;
}

// The whole walk of the search, start first: the corridor the funnel string-pulls.
struct FCorridor {
  TArray<FKestruneTile> Tiles;
  TArray<FVector> Points;
};

void CorridorFunnel(FQD_TilePathResult& Result, const FCorridor& Corridor, float SphereRadius, uint8 CollisionChannel,
                    const UWorld* World);

// The tile search of RunTileSearch over the parts' indexes: the same expansion, costs,
// heuristic and part hand-over at borders, with each node made once and improved in place.
void RunIndexedTileSearch(FQD_TilePathResult& Result, const FNavGridPathPlan& Plan, const FPathPlanRequest& Request,
                          const FKestruneTile& StartTile, const std::shared_ptr<FKestruneGridTilePart>& StartPart,
                          int32 GridSize, int32 TileSize, const UWorld* World) {
  const UKestruneNavigationDeveloperSettings* Settings = UKestruneNavigationDeveloperSettings::Get();
  Result = FQD_TilePathResult();
  const FVector StartPoint = TileCentre(StartTile, TileSize);
  const FVector GoalPoint = TileCentre(Plan.GoalTile, TileSize);
  const FHeuristic H = MakeHeuristic(StartPoint, GoalPoint);
  const FKestruneTile GoalGridTile = UTileFunctionLibrary::GetGridTileByWorld(GoalPoint, GridSize, TileSize);

  FSearchScratch& S = Scratch();
  S.Indexes.clear();
  int32 Current = -1;
  size_t Expected = 0;
  for (size_t I = 0; I < Plan.GridTileParts.size(); ++I) {
    const auto& P = Plan.GridTileParts[I];
    S.Indexes.push_back(NavGridPathIndex::Get(P, TileSize));
    if (P == StartPart && Current < 0) Current = int32(I);
    if (S.Indexes.back()) Expected += size_t(S.Indexes.back()->Num());
  }
  if (Current < 0 || !S.Indexes[size_t(Current)]) return;
  const auto& Indexes = S.Indexes;
  FNodePool& Pool = S.Pool;
  FIndexedOpenList& Open = S.Open;
  Pool.Reset(Expected);
  Open.Clear();
  if (++S.Query == 0) {
    for (FDenseNodes& D : S.Dense) std::fill(D.Stamps.begin(), D.Stamps.end(), 0u);
    S.Query = 1;
  }
  const uint32 Query = S.Query;
  if (S.Dense.size() < Indexes.size()) S.Dense.resize(Indexes.size());
  for (size_t I = 0; I < Indexes.size(); ++I) {
    if (Indexes[I]) S.Dense[I].Fit(size_t(Indexes[I]->Num()));
  }
  // The node of a (tile, part) key: by the tile's number where the part holds it.
  auto FindNode = [&](const FKestruneTile& Tile, int32 Part, int32 Index) {
    if (Index < 0) return Pool.Find(Tile, Part);
    const FDenseNodes& D = S.Dense[size_t(Part)];
    return D.Stamps[size_t(Index)] == Query ? D.Ids[size_t(Index)] : -1;
  };
  auto AddNode = [&](const FKestruneTile& Tile, int32 Part, int32 Index) {
    const int32 Id = Index < 0 ? Pool.Add(Tile, Part) : Pool.AddUnlisted(Tile, Part);
    if (Index >= 0) {
      FDenseNodes& D = S.Dense[size_t(Part)];
      D.Stamps[size_t(Index)] = Query;
      D.Ids[size_t(Index)] = Id;
    }
    Pool[Id].Index = Index;
    return Id;
  };

  // ReEvaluatePathTileMapPointer over the indexes: a tile missing from the current part, or a
  // border tile there, is taken from the first plan part that holds it inner (or at all).
  auto Resolve = [&](int32& Part, int32& Index, const FKestruneTile& Tile) {
    if (Index >= 0 && !Indexes[size_t(Part)]->Border[size_t(Index)]) return;
    for (int32 Q = 0; Q < int32(Indexes.size()); ++Q) {
      if (!Indexes[size_t(Q)]) continue;
      const int32 Found = Indexes[size_t(Q)]->Find(Tile);
      if (Found < 0 || (Indexes[size_t(Q)]->Border[size_t(Found)] && Index >= 0)) continue;
      Part = Q;
      Index = Found;
      return;
    }
  };

  const FPartTileIndex& StartIndex = *Indexes[size_t(Current)];
  const int32 StartLocal = StartIndex.Find(StartTile);
  FVector StartExact = StartPoint;
  if (auto It = StartPart->PathTileMap.find(StartTile);
      It != StartPart->PathTileMap.end() && !It->second.ImpactPointLocations.empty()) {
    StartExact = It->second.ImpactPointLocations.front();
  }
  const float H0 = H(StartExact);
  const int32 StartId = AddNode(StartTile, Current, StartLocal);
  Pool[StartId].GCost = 0.f;
  Pool[StartId].HCost = H0;
  Pool[StartId].ExactPosition = StartExact;
  Open.PushOrImprove(StartId);
  float BestH = H0;
  int32 End = -1;
  const float W = Request.TilePathfindingGreediness;

  UKestrunePerformanceFunctionLibrary::StartTimer(ScopeFindPathASearchLoop, NAME_None);
  while (!Open.Empty()) {
    const int32 Id = Open.Pop();
    const FKestruneTile Tile = Pool[Id].Tile;
    int32 Local = Pool[Id].Part == Current ? Pool[Id].Index : Indexes[size_t(Current)]->Find(Tile);
    Resolve(Current, Local, Tile);
    if (Local < 0 || Pool[Id].bClosed) continue;
    Pool[Id].bClosed = true;
    const float G = Pool[Id].GCost;
    const float HCost = Pool[Id].HCost;
    if (Tile == Plan.GoalTile &&
        UTileFunctionLibrary::GetGridTileByWorld(TileCentre(Tile, TileSize), GridSize, TileSize) == GoalGridTile) {
      End = Id;
      break;
    }
    if (HCost < BestH && !(Tile == StartTile)) {
      End = Id;
      BestH = HCost;
    }
    const FPartTileIndex& Index = *Indexes[size_t(Current)];
    const uint32 LinkEnd = Index.FirstLink[size_t(Local) + 1];
    int32 Next = -1;
    bool bSkip = false;
    for (uint32 L = Index.FirstLink[size_t(Local)]; L < LinkEnd; ++L) {
      const FPartTileIndex::FLink& Link = Index.Links[L];
      if (L == Index.FirstLink[size_t(Local)] || !(Link.To == Index.Links[L - 1].To)) {
        Next = FindNode(Link.To, Current, Link.ToIndex);
        bSkip = Next >= 0 && Pool[Next].bClosed;
        if (!bSkip && Next < 0) {
          Next = AddNode(Link.To, Current, Link.ToIndex);
          Pool[Next].HCost = H(TileCentre(Link.To, TileSize));
        }
      }
      if (bSkip) continue;
      const float Candidate = (1.f - W) * (Link.ConnectionCost + G + Link.DistanceOverTile) + W * G;
      FPoolNode& N = Pool[Next];
      if (Candidate < N.GCost) {
        N.GCost = Candidate;
        N.Parent = Id;
        N.ExactPosition = Link.ConnectingPoint;
        Open.PushOrImprove(Next);
      }
    }
  }
  UKestrunePerformanceFunctionLibrary::StopTimer(ScopeFindPathASearchLoop, NAME_None);
  if (End < 0) return;

  UKestrunePerformanceFunctionLibrary::StartTimer(ScopeFindPathPathReconstruction, NAME_None);
  Result.IsCompletePath = false;
  Result.StartTile = StartTile;
  Result.EndTile = Pool[End].Tile;
  Result.TargetTile = Plan.GoalTile;
  Result.Path.Reset();
  Result.Path.TileSize = TileSize;
  FTurnFilter Turns(float(Settings->PathDirectionDegreeSensitivity));
  TArray<FKestruneTile> Reversed;
  TArray<FVector> Points;
  FCorridor Corridor;
  int32 At = End;
  for (size_t Steps = 0; At != StartId && Steps <= Pool.Num(); ++Steps) {
    const FPoolNode& P = Pool[At];
    if (P.Parent < 0) break;
    Corridor.Tiles.push_back(P.Tile);
    Corridor.Points.push_back(P.ExactPosition);
    const FVector Direction = SafeNormal(Pool[P.Parent].ExactPosition - P.ExactPosition);
    if (Turns.Keeps(Direction)) {
      Reversed.push_back(P.Tile);
      Points.push_back(P.ExactPosition);
    }
    At = P.Parent;
  }
  Reversed.push_back(StartTile);
  Points.push_back(Pool[StartId].ExactPosition);
  Corridor.Tiles.push_back(StartTile);
  Corridor.Points.push_back(Pool[StartId].ExactPosition);
  std::reverse(Corridor.Tiles.begin(), Corridor.Tiles.end());
  std::reverse(Corridor.Points.begin(), Corridor.Points.end());
  for (size_t I = Reversed.size(); I-- > 0;) {
    Result.Path.TileOrder.push_back(Reversed[I]);
    Result.Path.TilesToVectorMap[Reversed[I]] = Points[I];
  }
  Result.IsCompletePath = Pool[End].Tile == Plan.GoalTile;
  UKestrunePerformanceFunctionLibrary::StopTimer(ScopeFindPathPathReconstruction, NAME_None);

  UKestrunePerformanceFunctionLibrary::StartTimer(ScopeFindPathOptionalPostProcessing, NAME_None);
  if (Request.UseFunnelSmoothing) CorridorFunnel(Result, Corridor, Request.LOSCheckRadius, Request.LOSCollisionChannel, World);
  UKestrunePerformanceFunctionLibrary::StopTimer(ScopeFindPathOptionalPostProcessing, NAME_None);
}

// Line of sight for the funnel's segments, between points on the ground with the sphere resting
// just above them as in FunnelTrace. The terrain is read from its height samples (the straight
// line may dip under the resting height by a quarter of the radius, no more, over the middle
// and both sides of its path); everything else is swept, and only where an overlap of the
// path's bounds found something that is not terrain.
class FFunnelSight {
  struct FLastTerrain {
    TWeakObjectPtr<UWorld> World;
    ECollisionChannel Channel = ECC_Visibility;
    TWeakObjectPtr<UHeightFieldComponent> Field;
  };
  static FLastTerrain& LastTerrain() {
    thread_local FLastTerrain Instance;
    return Instance;
  }

 public:
  FFunnelSight(const UWorld* InWorld, ECollisionChannel InChannel, float InRadius, const FCorridor& Corridor)
      : World(InWorld), Channel(InChannel), Radius(InRadius), Lift(0, 0, double(InRadius) + 1.0),
        Sphere(FCollisionShape::MakeSphere(InRadius)), Params(FName("FunnelTrace"), true), TerrainParams(Params) {
    if (!World || Corridor.Points.empty()) return;
    FVector Low = Corridor.Points[0], High = Corridor.Points[0];
    for (const FVector& P : Corridor.Points) {
      Low = Low.ComponentMin(P);
      High = High.ComponentMax(P);
    }
    const FVector Reach(2.0 * Radius + 10.0);
    Low -= Reach;
    High += Lift + Reach;
    // The terrain under the start, if it blocks this channel and spans the whole path. The last
    // one found for the world and channel is tried first: the world has one terrain, and asking
    // the physics scene for it costs a box test against its triangles.
    auto Spans = [&](const UHeightFieldComponent* Found) {
      if (!Found || !Found->HasHeights() || !Found->GetComponentQuat().IsIdentity(1e-9)) return false;
      const FVector At = Found->GetComponentLocation();
      return Low.X >= At.X - Found->GetHalfSizeX() && Low.Y >= At.Y - Found->GetHalfSizeY() &&
             High.X <= At.X + Found->GetHalfSizeX() && High.Y <= At.Y + Found->GetHalfSizeY();
    };
    FLastTerrain& Last = LastTerrain();
    const UHeightFieldComponent* Found = nullptr;
    if (Last.World.Get() == World && Last.Channel == Channel && IsValid(Last.Field.Get()) && Spans(Last.Field.Get())) {
      Found = Last.Field.Get();
    } else {
      TArray<FOverlapResult> Under;
      QD::Physics::OverlapMultiByChannel(World, Under, Corridor.Points[0], FQuat::Identity, Channel,
                                         FCollisionShape::MakeBox(FVector(5, 5, 30)), Params);
      for (const FOverlapResult& O : Under) {
        const auto* Candidate = Cast<UHeightFieldComponent>(O.GetComponent());
        if (Candidate && O.bBlockingHit && Spans(Candidate)) {
          Found = Candidate;
          Last = {const_cast<UWorld*>(World), Channel, const_cast<UHeightFieldComponent*>(Candidate)};
          break;
        }
      }
    }
    if (!Found) return;  // every segment goes to the physics scene
    const FVector At = Found->GetComponentLocation();
    Field = Found;
    Origin = FVector(At.X - Found->GetHalfSizeX(), At.Y - Found->GetHalfSizeY(), At.Z);
    Spacing = Found->GetSpacing();
    NumX = Found->GetNumX();
    NumY = Found->GetNumY();
    Heights = Found->GetHeights().data();
    TerrainParams.AddIgnoredComponent(Field);
    TArray<FOverlapResult> Others;
    QD::Physics::OverlapMultiByChannel(World, Others, (Low + High) * 0.5, FQuat::Identity, Channel,
                                       FCollisionShape::MakeBox((High - Low) * 0.5), TerrainParams);
    for (const FOverlapResult& O : Others) {
      if (const UPrimitiveComponent* C = O.GetComponent()) OtherBounds.push_back(QD::Physics::CalcBounds(C));
    }
  }

  // True when a sphere can go straight from above A to above B.
  bool IsClear(const FVector& A, const FVector& B) const {
    const FVector From = A + Lift, To = B + Lift;
    FHitResult Hit;
    if (!World) return false;
    if (!Field) {
      return !QD::Physics::SweepSingleByChannel(World, Hit, From, To, FQuat::Identity, Channel, Sphere, Params);
    }
    const FVector R(Radius + 2.0);
    const FBox Bounds(From.ComponentMin(To) - R, From.ComponentMax(To) + R);
    for (const FBox& Other : OtherBounds) {
      if (Other.Intersect(Bounds)) {
        if (QD::Physics::SweepSingleByChannel(World, Hit, From, To, FQuat::Identity, Channel, Sphere, TerrainParams)) {
          return false;
        }
        break;
      }
    }
    return IsTerrainClear(From, To);
  }

 private:
  bool IsTerrainClear(const FVector& From, const FVector& To) const {
    const FVector D = To - From;
    const double Length2D = std::sqrt(D.X * D.X + D.Y * D.Y);
    const int32 Steps = std::max(1, int32(std::ceil(2.0 * Length2D / Spacing)));  // every half sample
    // In sample units; sideways by half the radius, across the line.
    const double Inv = 1.0 / Spacing;
    const double SX = Length2D > 1e-6 ? -D.Y * (0.5 * Radius / Length2D) * Inv : 0.0;
    const double SY = Length2D > 1e-6 ? D.X * (0.5 * Radius / Length2D) * Inv : 0.0;
    const double GX0 = (From.X - Origin.X) * Inv, GY0 = (From.Y - Origin.Y) * Inv;
    const double DX = D.X * Inv / Steps, DY = D.Y * Inv / Steps, DZ = D.Z / Steps;
    // The line may pass this far above the ground, no lower.
    const double Lowest = Lift.Z - 0.25 * Radius + Origin.Z;
    auto Clear = [&](int32 K) {
      const double GX = GX0 + DX * K, GY = GY0 + DY * K;
      const double Ceiling = From.Z + DZ * K - Lowest;
      return IsBelow(GX, GY, Ceiling) && IsBelow(GX + SX, GY + SY, Ceiling) && IsBelow(GX - SX, GY - SY, Ceiling);
    };
    // The ends, then the middle, the quarters and so on: a line blocked by a rise between its
    // ends is found after a few samples.
    if (!Clear(0) || !Clear(Steps)) return false;
    for (int32 Stride = int32(std::bit_floor(uint32(Steps))); Stride >= 1; Stride /= 2) {
      for (int32 K = Stride; K < Steps; K += 2 * Stride) {
        if (!Clear(K)) return false;
      }
    }
    return true;
  }
  // Whether the surface of the field's triangles (each cell split as the physics scene splits
  // it) lies at or below Ceiling (relative to the field) at a point in sample units; false off
  // the field.
  bool IsBelow(double GX, double GY, double Ceiling) const {
    if (!(GX >= 0.0) || !(GY >= 0.0) || GX > NumX - 1 || GY > NumY - 1) return false;
    const int32 I = std::min(int32(GX), NumX - 2), J = std::min(int32(GY), NumY - 2);
    const double U = GX - I, V = GY - J;
    const float* Row = Heights + size_t(J) * size_t(NumX) + size_t(I);
    const double H00 = Row[0], H10 = Row[1], H01 = Row[NumX], H11 = Row[NumX + 1];
    const double H = U + V <= 1.0 ? H00 + (H10 - H00) * U + (H01 - H00) * V
                                  : H11 + (H01 - H11) * (1.0 - U) + (H10 - H11) * (1.0 - V);
    return H <= Ceiling;
  }

  const UWorld* World = nullptr;
  ECollisionChannel Channel;
  double Radius;
  FVector Lift;
  FCollisionShape Sphere;
  FCollisionQueryParams Params;
  FCollisionQueryParams TerrainParams;  // the terrain left out: its samples answer for it
  const UHeightFieldComponent* Field = nullptr;
  FVector Origin = FVector::ZeroVector;
  double Spacing = 100.0;
  int32 NumX = 0;
  int32 NumY = 0;
  const float* Heights = nullptr;
  TArray<FBox> OtherBounds;
};

// A point the funnel keeps: where, for which tile, and the corridor position it stands at (the
// index of its tile in the corridor; a corner on a shared edge stands at the tile entered).
struct FFunnelPoint {
  FVector Point;
  FKestruneTile Tile;
  int32 At = 0;
};

// The string-pulled path through the corridor's portals (the shared edges of consecutive tiles,
// a tenth of a tile off each end; across the shared corner of a diagonal step), in the plane.
// The line of sight, not the margin, keeps the path off what stands beside the corridor.
TArray<FFunnelPoint> PullString(const FCorridor& Corridor, int32 TileSize) {
  struct FPortal {
    FVector2D Left, Right;
    int32 At = 0;
    double Z = 0.0;
  };
  const TArray<FVector>& P = Corridor.Points;
  const size_t N = P.size();
  const double T = double(TileSize), M = 0.1 * T, Diagonal = 0.25 * T;
  TArray<FPortal> Portals;
  Portals.push_back({FVector2D(P[0].X, P[0].Y), FVector2D(P[0].X, P[0].Y), 0, P[0].Z});
  for (size_t I = 1; I < N; ++I) {
    const FKestruneTile& A = Corridor.Tiles[I - 1];
    const FKestruneTile& B = Corridor.Tiles[I];
    const int32 Dx = B.X - A.X, Dy = B.Y - A.Y;
    const double Z = 0.5 * (P[I - 1].Z + P[I].Z);
    const double Xe = (Dx > 0 ? A.X + 1 : A.X) * T, Ye = (Dy > 0 ? A.Y + 1 : A.Y) * T;
    if (Dx == 0 && Dy == 0) continue;  // straight up or down: nothing to pass in the plane
    if (std::abs(Dx) == 1 && Dy == 0) {
      const FVector2D Lo(Xe, A.Y * T + M), Hi(Xe, (A.Y + 1) * T - M);
      Portals.push_back(Dx > 0 ? FPortal{Hi, Lo, int32(I), Z} : FPortal{Lo, Hi, int32(I), Z});
    } else if (Dx == 0 && std::abs(Dy) == 1) {
      const FVector2D Lo(A.X * T + M, Ye), Hi((A.X + 1) * T - M, Ye);
      Portals.push_back(Dy > 0 ? FPortal{Lo, Hi, int32(I), Z} : FPortal{Hi, Lo, int32(I), Z});
    } else if (std::abs(Dx) == 1 && std::abs(Dy) == 1) {
      // Across the shared corner, a quarter tile into each side tile: a point alone would pin
      // every diagonal step of a slanting corridor to its corner.
      const FVector2D Side(-Dy * Diagonal, Dx * Diagonal);
      Portals.push_back({FVector2D(Xe, Ye) + Side, FVector2D(Xe, Ye) - Side, int32(I), Z});
    } else {
      // A longer step (a jump or a climb): through its landing point.
      const FVector2D Q(P[I].X, P[I].Y);
      Portals.push_back({Q, Q, int32(I), P[I].Z});
    }
  }
  const FVector2D Goal(P[N - 1].X, P[N - 1].Y);
  Portals.push_back({Goal, Goal, int32(N - 1), P[N - 1].Z});

  auto Cross = [](const FVector2D& A, const FVector2D& B, const FVector2D& C) {
    return (B.X - A.X) * (C.Y - A.Y) - (B.Y - A.Y) * (C.X - A.X);
  };
  auto Same = [](const FVector2D& A, const FVector2D& B) {
    return (A.X - B.X) * (A.X - B.X) + (A.Y - B.Y) * (A.Y - B.Y) < 1e-6;
  };
  TArray<FFunnelPoint> Out;
  Out.push_back({P[0], Corridor.Tiles[0], 0});
  auto AddCorner = [&](const FPortal& Portal, const FVector2D& Where) {
    if (Same(Where, FVector2D(Out.back().Point.X, Out.back().Point.Y))) return;
    Out.push_back({FVector(Where.X, Where.Y, Portal.Z), Corridor.Tiles[size_t(Portal.At)], Portal.At});
  };
  FVector2D Apex = Portals[0].Left, Left = Apex, Right = Apex;
  size_t ApexIndex = 0, LeftIndex = 0, RightIndex = 0;
  const size_t NumPortals = Portals.size();
  size_t Guard = 0;
  for (size_t I = 1; I < NumPortals && ++Guard < 4 * NumPortals * NumPortals + 16; ++I) {
    const FVector2D& L = Portals[I].Left;
    const FVector2D& R = Portals[I].Right;
    if (Cross(Apex, Right, R) >= 0.0) {
      if (Same(Apex, Right) || Cross(Apex, Left, R) < 0.0) {
        Right = R;
        RightIndex = I;
      } else {
        AddCorner(Portals[LeftIndex], Left);
        Apex = Right = Left;
        ApexIndex = RightIndex = LeftIndex;
        I = ApexIndex;
        continue;
      }
    }
    if (Cross(Apex, Left, L) <= 0.0) {
      if (Same(Apex, Left) || Cross(Apex, Right, L) > 0.0) {
        Left = L;
        LeftIndex = I;
      } else {
        AddCorner(Portals[RightIndex], Right);
        Apex = Left = Right;
        ApexIndex = LeftIndex = RightIndex;
        I = ApexIndex;
        continue;
      }
    }
  }
  if (Out.size() > 1 && Same(FVector2D(Out.back().Point.X, Out.back().Point.Y), Goal) && Out.back().At == int32(N - 1)) {
    Out.pop_back();
  }
  Out.push_back({P[N - 1], Corridor.Tiles[N - 1], int32(N - 1)});
  return Out;
}

void CorridorFunnel(FQD_TilePathResult& Result, const FCorridor& Corridor, float SphereRadius, uint8 CollisionChannel,
                    const UWorld* World) {
  // Without a world nothing is in sight: the thinned path stays, as FunnelTrace leaves it.
  if (!World || Corridor.Points.size() < 3 || Result.Path.TileOrder.size() < 3) return;
  const FFunnelSight Sight(World, ECollisionChannel(CollisionChannel), SphereRadius, Corridor);
  const TArray<FFunnelPoint> Pulled = PullString(Corridor, Result.Path.TileSize);
  // Each pulled segment in sight stays. One that is not falls back to the corridor points it
  // spans, from the last corridor point kept (corners after it go too). So every segment kept is
  // in sight or joins two consecutive corridor points, as the tile path itself does.
  auto IsCorridorPoint = [&](const FFunnelPoint& P) { return P.Point == Corridor.Points[size_t(P.At)]; };
  TArray<FFunnelPoint> Kept{Pulled.front()};
  for (size_t K = 1; K < Pulled.size(); ++K) {
    const FFunnelPoint To = Pulled[K];
    if (Sight.IsClear(Kept.back().Point, To.Point)) {
      Kept.push_back(To);
      continue;
    }
    while (!IsCorridorPoint(Kept.back())) Kept.pop_back();
    const bool bToOnCorridor = IsCorridorPoint(To);
    const int32 Last = bToOnCorridor ? To.At : To.At - 1;
    // From each point kept, the farthest corridor point of the span in sight (found by halving,
    // the next one when none is).
    for (int32 From = Kept.back().At; From < Last;) {
      int32 Lo = From + 1, Hi = Last;
      while (Lo < Hi) {
        const int32 Mid = (Lo + Hi + 1) / 2;
        if (Sight.IsClear(Corridor.Points[size_t(From)], Corridor.Points[size_t(Mid)])) {
          Lo = Mid;
        } else {
          Hi = Mid - 1;
        }
      }
      Kept.push_back({Corridor.Points[size_t(Lo)], Corridor.Tiles[size_t(Lo)], Lo});
      From = Lo;
    }
    // A corner left behind: the next pulled point is tried from the corridor point before it.
  }
  Result.Path.TilesToVectorMap.clear();
  Result.Path.TileOrder.clear();
  // A tile keeps one point, and the first and last tiles keep the ends: a corner on the edge
  // of a tile taken goes to the tile before the edge, or is left out when that is taken too.
  const FKestruneTile& FirstTile = Corridor.Tiles.front();
  const FKestruneTile& LastTile = Corridor.Tiles.back();
  for (size_t K = 0; K < Kept.size(); ++K) {
    const FFunnelPoint& P = Kept[K];
    const bool bEnd = K == 0 || K + 1 == Kept.size();
    auto Taken = [&](const FKestruneTile& Tile) {
      return Result.Path.TilesToVectorMap.contains(Tile) || (!bEnd && (Tile == FirstTile || Tile == LastTile));
    };
    FKestruneTile Tile = P.Tile;
    if (Taken(Tile) && !bEnd && P.At > 0) Tile = Corridor.Tiles[size_t(P.At - 1)];
    if (Taken(Tile) && !bEnd) continue;
    if (!Result.Path.TilesToVectorMap.contains(Tile)) Result.Path.TileOrder.push_back(Tile);
    Result.Path.TilesToVectorMap[Tile] = P.Point;
  }
}

}  // namespace

void ReEvaluatePathTileMapPointer(std::shared_ptr<FKestruneGridTilePart>& CurrentPart,
                                  const FKestrunePathTileData*& TileData,
                                  const TArray<std::shared_ptr<FKestruneGridTilePart>>& PlanParts,
                                  const FKestruneTile& Tile) {
  if (TileData && !TileData->IsBorderTile) return;
  for (const auto& Part : PlanParts) {
    if (!Part) continue;
    const auto It = Part->PathTileMap.find(Tile);
    if (It == Part->PathTileMap.end()) continue;
    if (It->second.IsBorderTile && TileData) continue;
    CurrentPart = Part;
    TileData = &It->second;
    return;
  }
}

void FunnelTrace(FQD_TilePathResult& Result, float SphereRadius, uint8 CollisionChannel, const UWorld* World) {
  TArray<FVector> Points;
  for (const FKestruneTile& Tile : Result.Path.TileOrder) {
    const auto It = Result.Path.TilesToVectorMap.find(Tile);
    Points.push_back(It != Result.Path.TilesToVectorMap.end() ? It->second : FVector::ZeroVector);
  }
  if (Points.size() < 3) return;
  const FCollisionShape Sphere = FCollisionShape::MakeSphere(SphereRadius);
  FCollisionQueryParams Params(FName("FunnelTrace"), true);
  // The points lie on the ground: the sphere rests just above them, so the ground it stands on
  // never blocks and only what rises between two points does.
  const FVector Lift(0, 0, double(SphereRadius) + 1.0);
  // Over open terrain the height samples answer most sweeps; the rest go to the physics scene.
  RuzavTerrain::FTerrainSnapshot Terrain;
  if (World && !RuzavTerrain::UsesPhysicsReference()) {
    FVector Low = Points[0], High = Points[0];
    for (const FVector& P : Points) {
      Low = Low.ComponentMin(P);
      High = High.ComponentMax(P);
    }
    const FVector Reach(2.0 * SphereRadius + 10.0);
    Terrain.BuildForChannel(World, ECollisionChannel(CollisionChannel), {Low - Reach, High + Lift + Reach});
  }
  size_t I = 0;
  while (Points.size() >= 3) {
    FHitResult Hit;
    const RuzavTerrain::EAnswer Answer =
        Terrain.IsValid() ? Terrain.SphereSweep(Points[I] + Lift, Points[I + 2] + Lift, SphereRadius, 0.25)
                          : RuzavTerrain::EAnswer::Unknown;
    if (Terrain.IsValid()) RuzavTerrain::CountAnswered(Answer != RuzavTerrain::EAnswer::Unknown);
    const bool bBlocked =
        !World || Answer == RuzavTerrain::EAnswer::Overlapping ||
        (Answer == RuzavTerrain::EAnswer::Unknown &&
         QD::Physics::SweepSingleByChannel(World, Hit, Points[I] + Lift, Points[I + 2] + Lift, FQuat::Identity,
                                           ECollisionChannel(CollisionChannel), Sphere, Params));
    if (!bBlocked) {
      Points.erase(Points.begin() + std::ptrdiff_t(I + 1));
      // A scan from the start would meet the same blocked triples before I - 1 again (the world
      // does not change during a query, and their points did not): resume where the first
      // changed triple begins. Same result, one pass of sweeps instead of one per removal.
      I = I > 0 ? I - 1 : 0;
      continue;
    }
    if (++I + 2 > Points.size() - 1) break;
  }
  const int32 TileSize = Result.Path.TileSize;
  Result.Path.TilesToVectorMap.clear();
  Result.Path.TileOrder.clear();
  for (const FVector& Point : Points) {
    const FKestruneTile Tile = UTileFunctionLibrary::GetTileByWorld(Point, TileSize);
    Result.Path.TileOrder.push_back(Tile);
    Result.Path.TilesToVectorMap[Tile] = Point;
  }
}

std::optional<FPartAndTile> FindClosestGridTilePartAndTile(const FKestruneTile& InTile, const FGridTilePartMap* PartMap,
                                                           const FNavGenerationData& Data, const UWorld* World) {
  if (!PartMap) return std::nullopt;
  const int32 TileSize = Data.TileSize;
  const int32 GridSize = Data.GridSize;
  const double Reach = double(Data.GetCharacterCapsuleHalfHeight(true));
  FKestruneTile Tile = InTile;
  const FVector Centre = TileCentre(Tile, TileSize);
  if (auto Hit = VerticalTrace(World, Data, Centre, Centre - FVector(0, 0, 4.0 * Reach))) {
    Tile = UTileFunctionLibrary::GetTileByWorld(*Hit, TileSize);
  }
  const FKestruneTile GridTile = UTileFunctionLibrary::GetGridTileByTile(Tile, GridSize, TileSize);
  if (auto It = PartMap->find(GridTile); It != PartMap->end() && !It->second.empty()) {
    return ChooseAmong(It->second, Tile, TileSize);
  }
  TArray<std::shared_ptr<FKestruneGridTilePart>> Around;
  TSet<FKestruneTile> SeenGridTiles;
  for (int32 Dz = -1; Dz <= 1; ++Dz) {
    for (int32 Dy = -1; Dy <= 1; ++Dy) {
      for (int32 Dx = -1; Dx <= 1; ++Dx) {
        const FKestruneTile G =
            UTileFunctionLibrary::GetGridTileByTile(Tile + FKestruneTile(Dx, Dy, Dz), GridSize, TileSize);
        if (!SeenGridTiles.insert(G).second) continue;
        if (auto It = PartMap->find(G); It != PartMap->end()) Around.insert(Around.end(), It->second.begin(), It->second.end());
      }
    }
  }
  if (!Around.empty()) {
    if (auto Chosen = ChooseAmong(Around, Tile, TileSize)) return Chosen;
  }
  const FVector C = TileCentre(Tile, TileSize);
  if (auto Hit = VerticalTrace(World, Data, C + FVector(0, 0, 1.5 * Reach), C - FVector(0, 0, 1.5 * Reach))) {
    const FKestruneTile HitTile = UTileFunctionLibrary::GetTileByWorld(*Hit, TileSize);
    const FKestruneTile HitGrid = UTileFunctionLibrary::GetGridTileByWorld(*Hit, GridSize, TileSize);
    if (auto It = PartMap->find(HitGrid); It != PartMap->end() && !It->second.empty()) {
      return ChooseAmong(It->second, HitTile, TileSize);
    }
  }
  return std::nullopt;
}

void FindShortestGridTilePartPath(FQD_GridTilePathResult& Result, const FVector& StartLocation,
                                  const std::optional<FVector>& GoalLocation,
                                  const TArray<std::shared_ptr<FKestruneGridTilePart>>& IslandParts,
                                  const FGridTilePartMap& PartMap, int32 GridSize, int32 TileSize, float Greediness,
                                  const FPartAndTile& Start, const FPartAndTile& Goal) {
  const auto& [StartPart, StartTile] = Start;
  const auto& [GoalPart, GoalTile] = Goal;
  Result = FQD_GridTilePathResult();
  Result.StartTile = StartTile;
  Result.TilePath.StartTile = StartTile;
  if (StartPart == GoalPart && StartPart->PathTileMap.contains(GoalTile)) {
    Result.TilePath.Parts = {StartPart};
    Result.TilePath.GoalTile = GoalTile;
    Result.EndTile = GoalTile;
    Result.IsCompletePath = true;
    return;
  }
  struct FPartNode {
    FKestruneTile Tile;
    float GCost = MaxFloat;
    float HCost = 0.f;
    std::shared_ptr<FKestruneGridTilePart> CameFrom;
    bool bHasCameFrom = false;
  };
  const FVector GoalCentre = TileCentre(GoalTile, TileSize);
  std::unordered_map<const FKestruneGridTilePart*, FPartNode> Nodes;
  Nodes[StartPart.get()] = FPartNode{StartTile, 0.f, RoundF(FVector::Dist(TileCentre(StartTile, TileSize), GoalCentre))};
  // Open parts in insertion order, each beside its node (the map's nodes stay where they are);
  // ties on F then H keep the earlier.
  TArray<std::pair<std::shared_ptr<FKestruneGridTilePart>, FPartNode*>> Open{{StartPart, &Nodes[StartPart.get()]}};
  std::shared_ptr<FKestruneGridTilePart> Reached;
  TArray<const FKestruneGridTilePart*> Seen;
  UKestrunePerformanceFunctionLibrary::StartTimer(ScopeFindShortestGridTilePartPath, NAME_None);
  while (!Open.empty()) {
    size_t BestIndex = 0;
    for (size_t I = 1; I < Open.size(); ++I) {
      const FPartNode& A = *Open[I].second;
      const FPartNode& B = *Open[BestIndex].second;
      const float FA = A.GCost + A.HCost, FB = B.GCost + B.HCost;
      if (FA < FB || (FA == FB && A.HCost < B.HCost)) BestIndex = I;
    }
    std::shared_ptr<FKestruneGridTilePart> Current = std::move(Open[BestIndex].first);
    Open.erase(Open.begin() + std::ptrdiff_t(BestIndex));
    Result.ClosedParts.insert(Current.get());
    if (Current->PathTileMap.contains(GoalTile)) {
      Reached = Current;
      break;
    }
    const FPartNode CurrentNode = Nodes[Current.get()];
    const FVector CurrentCentre = TileCentre(Current->RepresentativeTile, TileSize);
    Seen.clear();
    ForEachWalkLinkedPart(*Current, [&](const std::shared_ptr<FKestruneGridTilePart>& Next) {
      if (Contains(Seen, Next.get()) || Result.ClosedParts.contains(Next.get())) return;
      Seen.push_back(Next.get());
      const FKestruneTile NextRep = Next->RepresentativeTile;
      const FVector NextCentre = TileCentre(NextRep, TileSize);
      const float Hn = RoundF(FVector::Dist(NextCentre, GoalCentre));
      auto [It, bNew] = Nodes.try_emplace(Next.get());
      if (bNew) It->second = FPartNode{NextRep, MaxFloat, Hn};
      const float Step = RoundF(FVector::Dist(NextCentre, CurrentCentre));
      const double U = std::trunc(double(Step) + double(CurrentNode.GCost));
      const float Candidate = float(std::trunc(U - U * double(Greediness)));
      if (Candidate < It->second.GCost) {
        It->second.GCost = Candidate;
        It->second.HCost = Hn;
        It->second.CameFrom = Current;
        It->second.bHasCameFrom = true;
        const bool bOpen = std::any_of(Open.begin(), Open.end(), [&](const auto& E) { return E.first == Next; });
        if (!bOpen) Open.push_back({Next, &It->second});
      }
    });
  }
  UKestrunePerformanceFunctionLibrary::StopTimer(ScopeFindShortestGridTilePartPath, NAME_None);
  // Back from the part that held the goal tile, or from the resolved goal part.
  std::shared_ptr<FKestruneGridTilePart> Walk = Reached ? Reached : GoalPart;
  TArray<std::shared_ptr<FKestruneGridTilePart>> Reversed;
  for (int32 Steps = 0; Walk && Walk != StartPart && Steps < 1024; ++Steps) {
    const auto It = Nodes.find(Walk.get());
    if (It == Nodes.end() || !It->second.bHasCameFrom || It->second.CameFrom == Walk) {
      Walk = nullptr;
      break;
    }
    Reversed.push_back(Walk);
    Walk = It->second.CameFrom;
  }
  if (Walk != StartPart) Reversed.clear();  // the walk never met the start: only the start part
  Result.TilePath.Parts.push_back(StartPart);
  for (size_t I = Reversed.size(); I-- > 0;) Result.TilePath.Parts.push_back(Reversed[I]);
  if (Reached) {
    Result.TilePath.GoalTile = GoalTile;
    Result.EndTile = GoalTile;
    Result.IsCompletePath = true;
  }
}

EPathPlanRequestResult TryFindGridTilePath(UQD_WorldGridController& Controller,
                                           const std::weak_ptr<FNavGridPathPlan>& WeakPlan,
                                           const FPathPlanRequest& Request, const FVector& StartLocation) {
  std::shared_ptr<FNavGridPathPlan> Plan = WeakPlan.lock();
  if (!Plan) return EPathPlanRequestResult::Failed_Invalid;
  const FNavGenerationData& Data = Controller.NavGenerationData;
  if (!Request.Goal || StartLocation.ContainsNaN() || Request.Goal->ContainsNaN()) {
    return EPathPlanRequestResult::Failed_InvalidGridTilePart;
  }
  const UQD_WorldGridController::FPublishedMaps Published = Controller.PinPublishedMaps();
  const std::shared_ptr<const FGridTilePartMap> PartMap = Published.PartsByGridTile;
  const std::shared_ptr<const FWorldFlowFieldData::FPartIslands> Islands = Published.PartIslands;
  const std::shared_ptr<const FWorldFlowFieldData::FIslandParts> IslandParts = Published.IslandParts;
  const UWorld* World = Controller.GetWorld();
  const FKestruneTile StartTile = UTileFunctionLibrary::GetTileByWorld(StartLocation, Data.TileSize);
  const FKestruneTile GoalTile = UTileFunctionLibrary::GetTileByWorld(*Request.Goal, Data.TileSize);
  const std::optional<FPartAndTile> Start = FindClosestGridTilePartAndTile(StartTile, PartMap.get(), Data, World);
  const std::optional<FPartAndTile> Goal = FindClosestGridTilePartAndTile(GoalTile, PartMap.get(), Data, World);
  if (!Start || !Goal || !Islands || !IslandParts) return EPathPlanRequestResult::Failed_InvalidGridTilePart;
  const std::optional<int32> StartIsland = IslandOf(*Islands, Start->first);
  const std::optional<int32> GoalIsland = IslandOf(*Islands, Goal->first);
  if (!StartIsland || !GoalIsland || *StartIsland != *GoalIsland) return EPathPlanRequestResult::Failed_InvalidGridTilePart;
  // The part search walks the parts' links: the island's member list is only checked, not copied.
  if (!IslandParts->contains(*StartIsland)) return EPathPlanRequestResult::Failed_InvalidGridTilePart;
  FQD_GridTilePathResult Result;
  FindShortestGridTilePartPath(Result, StartLocation, Request.Goal, {}, *PartMap, Data.GridSize,
                               Data.TileSize, Request.GridTilePartPathfindingGreediness, *Start, *Goal);
  Plan->GridTileParts = Result.TilePath.Parts;
  Plan->StartTile = Result.TilePath.StartTile;
  // A search that missed the goal tile aims at the resolved goal tile, never at the origin.
  Plan->GoalTile = Result.IsCompletePath ? Result.TilePath.GoalTile : Goal->second;
  if (Plan->GridTileParts.empty()) return EPathPlanRequestResult::Failed_InvalidGridTilePart;
  // Parts that never reached the goal tile: the caller may still walk as far as they go.
  if (!Result.IsCompletePath) return EPathPlanRequestResult::Failed_NoPathTiles;
  if (FVector::Dist(StartLocation, TileCentre(Plan->GoalTile, Data.TileSize)) < double(Request.AcceptableRadius)) {
    return EPathPlanRequestResult::Success_AlreadyAtGoal;
  }
  return EPathPlanRequestResult::Success_PathFound;
}

EPathPlanRequestResult TryFindTilePath(UQD_WorldGridController& Controller, const std::weak_ptr<FNavGridPathPlan>& WeakPlan,
                                       const FPathPlanRequest& Request, const FVector& StartLocation) {
  std::shared_ptr<FNavGridPathPlan> Plan = WeakPlan.lock();
  if (!Plan) return EPathPlanRequestResult::Failed_Invalid;
  const FNavGenerationData& Data = Controller.NavGenerationData;
  const FKestruneTile StartTile = UTileFunctionLibrary::GetTileByWorld(StartLocation, Data.TileSize);
  const std::shared_ptr<const FGridTilePartMap> PartMap = Controller.PinPublishedMaps().PartsByGridTile;
  const std::optional<FPartAndTile> Start =
      FindClosestGridTilePartAndTile(StartTile, PartMap.get(), Data, Controller.GetWorld());
  if (!Start) return EPathPlanRequestResult::Failed_InvalidGridTilePart;
  return FindPath(Plan, Request, Start->second, Start->first, Data.GridSize, Data.TileSize, true, Controller.GetWorld());
}

EPathPlanRequestResult TryFindTilePathFromPart(UQD_WorldGridController& Controller,
                                               const std::weak_ptr<FNavGridPathPlan>& WeakPlan,
                                               const FPathPlanRequest& Request,
                                               const std::shared_ptr<FKestruneGridTilePart>& Part,
                                               const FKestruneTile& StartTile) {
  std::shared_ptr<FNavGridPathPlan> Plan = WeakPlan.lock();
  if (!Plan) return EPathPlanRequestResult::Failed_Invalid;
  if (!Part) return EPathPlanRequestResult::Failed_InvalidGridTilePart;
  const FNavGenerationData& Data = Controller.NavGenerationData;
  return FindPath(Plan, Request, StartTile, Part, Data.GridSize, Data.TileSize, false, Controller.GetWorld());
}

EPathPlanRequestResult TryFindGridTilePathForAgent(const UObject* Context, const std::weak_ptr<FNavGridPathPlan>& Plan,
                                                   UNavGenerationDataAsset* Profile, const FPathPlanRequest& Request,
                                                   const FVector& StartLocation) {
  UQD_WorldGridController* Controller = ControllerFor(Context, Profile);
  return Controller ? TryFindGridTilePath(*Controller, Plan, Request, StartLocation) : EPathPlanRequestResult::Failed_Invalid;
}

EPathPlanRequestResult TryFindTilePathForAgent(const UObject* Context, const std::weak_ptr<FNavGridPathPlan>& Plan,
                                               UNavGenerationDataAsset* Profile, const FPathPlanRequest& Request,
                                               const FVector& StartLocation) {
  UQD_WorldGridController* Controller = ControllerFor(Context, Profile);
  return Controller ? TryFindTilePath(*Controller, Plan, Request, StartLocation) : EPathPlanRequestResult::Failed_Invalid;
}

EPathPlanRequestResult TryFindTilePathFromPartForAgent(const std::weak_ptr<FNavGridPathPlan>& Plan,
                                                       const ACharacter* Character, const FPathPlanRequest& Request,
                                                       const std::shared_ptr<FKestruneGridTilePart>& Part,
                                                       const FKestruneTile& StartTile) {
  if (!IsValid(Character) || !Part) return EPathPlanRequestResult::Failed_Invalid;
  UNavGenerationDataAsset* Profile = UKestruneRuzavNavigation::GetNavGenerationDataAsset(Character);
  UQD_WorldGridController* Controller = ControllerFor(Character, Profile);
  return Controller ? TryFindTilePathFromPart(*Controller, Plan, Request, Part, StartTile)
                    : EPathPlanRequestResult::Failed_Invalid;
}

EPathPlanRequestResult FindPath(const std::shared_ptr<FNavGridPathPlan>& Plan, const FPathPlanRequest& Request,
                                const FKestruneTile& StartTile, const std::shared_ptr<FKestruneGridTilePart>& StartPart,
                                int32 GridSize, int32 TileSize, bool bResetFirst, const UWorld* World) {
  if (!Plan) return EPathPlanRequestResult::Failed_Invalid;
  if (!StartPart) return EPathPlanRequestResult::Failed_InvalidGridTilePart;
  if (Plan->GridTileParts.empty()) return EPathPlanRequestResult::Failed_NoPathTiles;
  if (TileSize <= 0 || GridSize <= 0) return EPathPlanRequestResult::Failed_Invalid;
  if (bResetFirst) {
    Plan->TilePath.Reset();
    Plan->bTilePathPending = true;
  }
  if (!Contains(Plan->GridTileParts, StartPart)) return EPathPlanRequestResult::Failed_InvalidGridTilePart;
  FQD_TilePathResult Result;
  UKestrunePerformanceFunctionLibrary::StartTimer(ScopeFindPath, NAME_None);
  // The physics-traced reference searches node maps and sweeps every funnel step.
  if (RuzavTerrain::UsesPhysicsReference()) {
    RunTileSearch(Result, *Plan, Request, StartTile, StartPart, GridSize, TileSize, World);
  } else {
    RunIndexedTileSearch(Result, *Plan, Request, StartTile, StartPart, GridSize, TileSize, World);
  }
  UKestrunePerformanceFunctionLibrary::StopTimer(ScopeFindPath, NAME_None);
  // The result's map holds exactly the tiles of its order, first seen first: taken as it is.
  Plan->TilePath.TileOrder = std::move(Result.Path.TileOrder);
  Plan->TilePath.TilesToVectorMap = std::move(Result.Path.TilesToVectorMap);
  Plan->TilePath.TargetTile = Result.TargetTile;
  Plan->bTilePathPending = false;
  // A search that reached nothing is no path.
  return Plan->TilePath.TileOrder.empty() ? EPathPlanRequestResult::Failed_NoValidPath
                                          : EPathPlanRequestResult::Success_PathFound;
}

FNavGridPathPlan PlanPath(const UObject* WorldContextObject, const FVector& StartLocation, const FVector& GoalLocation,
                          UNavGenerationDataAsset* Profile, UQD_WorldGridController* Controller) {
  auto Plan = std::make_shared<FNavGridPathPlan>();
  if (!Controller) Controller = ControllerFor(WorldContextObject, Profile);
  if (!IsValid(Controller)) return *Plan;
  FPathPlanRequest Request;
  if (IsValid(Profile)) {
    Request.Goal = GoalLocation;
    Request.AcceptableRadius = Profile->DefaultAcceptableRadius;
    Request.bPlanGridTilePath = true;
    Request.bPlanHierarchically = false;
    Request.bPlanTilePath = true;
    Request.GridTileSearches = Profile->GridTileSearches;
    Request.TilePathfindingGreediness = Profile->TilePathfindingGreediness;
    Request.GridTilePartPathfindingGreediness = Profile->GridTilePartPathfindingGreediness;
    Request.HierarchicalRefinementPasses = Profile->HierarchicalRefinementPasses;
    Request.UseFunnelSmoothing = Profile->UseFunnelSmoothing;
    Request.UseHierarchicalSearch = Profile->UseHierarchicalSearch;
    Request.LOSCheckRadius = Profile->LOSCheckRadius;
    Request.LOSCollisionChannel = Profile->LOSCollisionChannel;
  }
  UKestrunePerformanceFunctionLibrary::StartTimer(ScopeTryFindGridTilePath, NAME_None);
  const EPathPlanRequestResult GridResult = TryFindGridTilePath(*Controller, Plan, Request, StartLocation);
  UKestrunePerformanceFunctionLibrary::StopTimer(ScopeTryFindGridTilePath, NAME_None);
  // Already at the goal still gets its tile path (the plan then holds the start tile), and so
  // do parts that stop short of the goal: the agent walks as far as they reach.
  if (GridResult == EPathPlanRequestResult::Success_PathFound ||
      GridResult == EPathPlanRequestResult::Success_AlreadyAtGoal ||
      GridResult == EPathPlanRequestResult::Failed_NoPathTiles) {
    UKestrunePerformanceFunctionLibrary::StartTimer(ScopeTryFindTilePath, NAME_None);
    // The part step resolved the start already: its part leads the plan's parts and its tile is
    // the plan's start tile, what TryFindTilePath would resolve again from the same maps.
    const FNavGenerationData& Data = Controller->NavGenerationData;
    if (!Plan->GridTileParts.empty() && Plan->GridTileParts.front()) {
      FindPath(Plan, Request, Plan->StartTile, Plan->GridTileParts.front(), Data.GridSize, Data.TileSize, true,
               Controller->GetWorld());
    } else {
      TryFindTilePath(*Controller, Plan, Request, StartLocation);
    }
    UKestrunePerformanceFunctionLibrary::StopTimer(ScopeTryFindTilePath, NAME_None);
  }
  return *Plan;
}

std::optional<FKestruneTile> GetClosestValidTile(const UQD_WorldGridController& Controller, const FVector& Location) {
  const FNavGenerationData& Data = Controller.NavGenerationData;
  auto Usable = [](const UKestruneNavGrid* Grid) {
    return IsValid(Grid) && Grid->bAnalysed && Grid->PathTileMap && !Grid->PathTileMap->empty();
  };
  const FKestruneTile Own = UTileFunctionLibrary::GetGridTileByWorld(Location, Data.GridSize, Data.TileSize);
  const UKestruneNavGrid* Grid = nullptr;
  if (auto It = Controller.Grids.find(Own); It != Controller.Grids.end() && Usable(It->second.Get())) {
    Grid = It->second.Get();
  } else {
    int64 BestD = 0;
    for (const auto& [GridTile, Candidate] : Controller.Grids) {
      const int64 Dx = int64(GridTile.X) - Own.X, Dy = int64(GridTile.Y) - Own.Y, Dz = int64(GridTile.Z) - Own.Z;
      if (std::abs(Dx) > 25 || std::abs(Dy) > 25 || std::abs(Dz) > 25 || !Usable(Candidate.Get())) continue;
      const int64 D = Dx * Dx + Dy * Dy + Dz * Dz;
      if (!Grid || D < BestD) {
        Grid = Candidate.Get();
        BestD = D;
      }
    }
  }
  if (!Grid) return std::nullopt;
  const std::shared_ptr<const FPathTileMap> Map = Grid->PathTileMap;
  const FKestruneTile Tile = UTileFunctionLibrary::GetTileByWorld(Location, Data.TileSize);
  if (auto It = Map->find(Tile); It != Map->end() && !It->second.Connections.empty()) return Tile;
  std::optional<FKestruneTile> Best;
  int64 BestD = 0;
  const int64 R = 2 * int64(Data.GridSize);
  for (const auto& [Candidate, TileData] : *Map) {
    if (TileData.Connections.empty()) continue;
    if (std::abs(int64(Candidate.X) - Tile.X) > R || std::abs(int64(Candidate.Y) - Tile.Y) > R ||
        std::abs(int64(Candidate.Z) - Tile.Z) > R) {
      continue;
    }
    const FVector C = TileCentre(Candidate, Data.TileSize);
    const int64 Dx = std::llround(C.X) - std::llround(Location.X), Dy = std::llround(C.Y) - std::llround(Location.Y),
                Dz = std::llround(C.Z) - std::llround(Location.Z);
    const int64 D = Dx * Dx + Dy * Dy + Dz * Dz;
    if (!Best || D < BestD) {
      Best = Candidate;
      BestD = D;
    }
  }
  if (Best) return Best;
  for (const auto& [Candidate, TileData] : *Map) {
    const int64 Dx = int64(Candidate.X) - Tile.X, Dy = int64(Candidate.Y) - Tile.Y, Dz = int64(Candidate.Z) - Tile.Z;
    const int64 D = Dx * Dx + Dy * Dy + Dz * Dz;
    if (!Best || D < BestD) {
      Best = Candidate;
      BestD = D;
    }
  }
  return Best;
}

}  // namespace NavGridPathPlanner
