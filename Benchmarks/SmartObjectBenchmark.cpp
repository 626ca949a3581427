// 200 creatures searching the entrances of the smart objects near them, among 1,000 (and, at the
// same density over four times the area, 4,000) objects of 4 slots with 2 entrances each. A
// search finds the objects within 15 m in the subsystem's cell index and validates each slot's
// entrances until the slot's first valid one. Without checks it measures the search itself; with
// the overlap checks on it adds the traces it must make (counted per search). The anchor is
// Bullet's dynamic AABB tree (btDbvtBroadphase) answering the same near-object boxes.

#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <cmath>
#include <memory>

#include "AI/SmartObjectComponent.h"
#include "AI/SmartObjectSubsystem.h"
#include "Core/Math/RandomStream.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/CollisionQueries.h"
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/World.h"

namespace {
constexpr int32 NumCreatures = 200;
// Half the edge of the query box in world units, so a search covers 3000 by 3000 units and its
// corners reach farther than 1500.
constexpr double SearchRadius = 1500.0;
// 1,000 objects on a 20 km^2 square: one every 630 units on average.
constexpr double AreaPerObject = 20000.0 * 20000.0 / 1000.0;

// The smart object component is the actor's root, so the location given to SpawnActor becomes the
// component's own location.
class ABenchSmartObject : public AActor {
  QD_CLASS(ABenchSmartObject, AActor)
 public:
  ABenchSmartObject() { SetRootComponent(SmartObject = CreateDefaultSubobject<USmartObjectComponent>("SmartObject")); }
  USmartObjectComponent* SmartObject = nullptr;
};
}  // namespace
QD_IMPLEMENT_CLASS(ABenchSmartObject, SmartObjectBenchmark) {}

namespace {
// The world that BM_EntranceSearch and BM_NearbyObjects both measure. Every object shares one
// Definition, so 1,000 objects stand for 4,000 slots and 8,000 entrances without a copy of the
// layout per object.
struct FSmartObjectWorld {
  explicit FSmartObjectWorld(int32 NumObjects) {
    Engine = NewObject<UEngine>(GetTransientPackage());
    Engine->Init();
    World = UWorld::CreateWorld(EWorldType::Game, NM_Standalone, Engine->CreateGameInstance(), FName("SmartObjectBench"));
    World->InitializeActorsForPlay();
    World->BeginPlay();
    Subsystem = USmartObjectSubsystem::GetCurrent(World);
    Definition = NewObject<USmartObjectDefinition>(World);
    Definition->Slots.resize(4);
    for (int32 Slot = 0; Slot < 4; ++Slot) {
      // A quarter turn per slot on a circle of 80 units: slot 0 lies at (80, 0), slot 1 at about
      // (0, 80), slot 2 at about (-80, 0).
      const double Angle = Slot * 1.5707963;
      Definition->Slots[Slot].Offset = FVector(std::cos(Angle) * 80.0, std::sin(Angle) * 80.0, 0.0);
      for (int32 Entrance = 0; Entrance < 2; ++Entrance) {
        FSmartObjectSlotEntranceAnnotation Annotation;
        Annotation.Offset = FVector(Entrance == 0 ? 120.0 : -120.0, 0.0, 0.0);
        Annotation.SelectionPriority = Entrance == 0 ? ESmartObjectEntrancePriority::High : ESmartObjectEntrancePriority::Normal;
        Definition->Slots[Slot].Data.push_back(FInstancedStruct::Make(Annotation));
      }
    }
    // The side grows with the square root of the count, which keeps the density constant: 1,000
    // objects give 20000 units, 4,000 give 40000. Both sizes therefore find about as many objects
    // per search.
    const double Side = std::sqrt(AreaPerObject * NumObjects);
    // BM_DbvtNearbyObjects uses the same seed and draws objects first, then creatures. Changing
    // the seed, the ranges or the order of draws here without doing the same there would make the
    // two measure different layouts.
    FRandomStream Random(160);
    for (int32 I = 0; I < NumObjects; ++I) {
      const FVector Where(Random.FRandRange(0.0, Side), Random.FRandRange(0.0, Side), 0.0);
      auto* Object = World->SpawnActor<ABenchSmartObject>(Where, FRotator::ZeroRotator);
      // Set before registration, so the object already has its slots when the subsystem takes it
      // in.
      Object->SmartObject->SetDefinition(Definition);
      Subsystem->RegisterSmartObject(Object->SmartObject);
      Locations.push_back(Where);
    }
    for (int32 I = 0; I < NumCreatures; ++I) Creatures.emplace_back(Random.FRandRange(0.0, Side), Random.FRandRange(0.0, Side), 0.0);
  }
  ~FSmartObjectWorld() {
    World->DestroyWorld();
    Engine->PreExit();
    Engine->MarkAsGarbage();
  }
  UEngine* Engine = nullptr;
  UWorld* World = nullptr;
  USmartObjectSubsystem* Subsystem = nullptr;
  USmartObjectDefinition* Definition = nullptr;
  TArray<FVector> Locations;
  TArray<FVector> Creatures;
};

// Objects and creatures all lie at Z 0, so only X and Y decide what is found. Away from the map's
// edge the box covers 9,000,000 square units, and at 400,000 per object that is about 22 objects.
FBox SearchBox(const FVector& Here) {
  const FVector Reach(SearchRadius, SearchRadius, SearchRadius);
  return FBox(Here - Reach, Here + Reach);
}

// One creature's search: the objects near it, then every slot's entrances up to its first valid one.
int32 Search(const FSmartObjectWorld& W, const FVector& Here, const FSmartObjectSlotEntranceLocationRequest& Request,
             TArray<FSmartObjectHandle>& Nearby, TArray<FSmartObjectSlotHandle>& Slots, int32& OutObjects) {
  // One context serves all the slots of a search and is set up again for the next creature, so its
  // setup is part of the measured cost.
  FSmartObjectValidationContext Context;
  Context.Init(W.World, Request, nullptr);
  W.Subsystem->FindSmartObjects(SearchBox(Here), Nearby);
  // Adds to the caller's running total, which BM_EntranceSearch later divides by the number of
  // searches.
  OutObjects += Num(Nearby);
  int32 Valid = 0;
  for (const FSmartObjectHandle Handle : Nearby) {
    W.Subsystem->GetAllSlots(Handle, Slots);
    for (const FSmartObjectSlotHandle& Slot : Slots) {
      FSmartObjectSlotSearchData Data;
      if (!W.Subsystem->GetSlotSearchData(Slot, Data)) continue;
      QD::SmartObject::VisitSlotEntranceLocations(
          W.World, Context, Request, Slot, *Data.Definition, *Data.Transform, {},
          [&](const FSmartObjectSlotEntranceLocationResult& R) {
            Valid += R.bIsValid ? 1 : 0;
            // Returning false ends the visit of this slot, so a slot adds at most 1 to Valid. If
            // its first visited entrance is valid, the second is not validated; if not, the visit
            // goes on.
            return !R.bIsValid;
          },
          Data.EntranceLocations);
    }
  }
  return Valid;
}

void BM_EntranceSearch(benchmark::State& State) {
  FSmartObjectWorld W(static_cast<int32>(State.range(0)));
  FSmartObjectSlotEntranceLocationRequest Request;
  Request.ValidationFilter = USmartObjectSlotValidationFilter::StaticClass();
  // These three stay off in every run, so the second benchmark argument changes nothing but the
  // overlap checks.
  Request.bProjectNavigationLocation = Request.bTraceGroundLocation = Request.bCheckTransitionTrajectory = false;
  Request.bCheckEntranceLocationOverlap = Request.bCheckSlotLocationOverlap = State.range(1) != 0;
  // Both arrays live outside the loop and are handed to every search, so their storage can be
  // reused.
  TArray<FSmartObjectHandle> Nearby;
  TArray<FSmartObjectSlotHandle> Slots;
  int32 Objects = 0;
  // The query counter is shared and keeps running, so the value from before the loop is subtracted
  // at the end. Overlaps made while building the world are left out.
  const int32 TracesBefore = QD::Physics::GetQueryStats().Overlaps;
  int64 Searches = 0;
  for (auto _ : State) {
    for (const FVector& Here : W.Creatures) benchmark::DoNotOptimize(Search(W, Here, Request, Nearby, Slots, Objects));
    Searches += NumCreatures;
  }
  State.SetItemsProcessed(Searches);
  // The rate divides by seconds and the inversion turns it over, leaving microseconds per search:
  // 200 searches in 0.001 s give 0.0002 / 0.001 = 0.2, inverted 5.
  State.counters["us_per_search"] = benchmark::Counter(static_cast<double>(Searches) * 1e-6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  State.counters["objects_per_search"] = static_cast<double>(Objects) / static_cast<double>(Searches);
  State.counters["traces_per_search"] =
      static_cast<double>(QD::Physics::GetQueryStats().Overlaps - TracesBefore) / static_cast<double>(Searches);
}
BENCHMARK(BM_EntranceSearch)->ArgsProduct({{1000, 4000}, {0, 1}})->ArgNames({"objects", "traces"})->Unit(benchmark::kMicrosecond);

// The near-object step alone, as the anchor does it.
void BM_NearbyObjects(benchmark::State& State) {
  FSmartObjectWorld W(static_cast<int32>(State.range(0)));
  TArray<FSmartObjectHandle> Nearby;
  int64 Found = 0;
  int64 Searches = 0;
  for (auto _ : State) {
    for (const FVector& Here : W.Creatures) {
      // Slots and entrances are not touched here, which leaves the part that can be compared with
      // Bullet's tree.
      W.Subsystem->FindSmartObjects(SearchBox(Here), Nearby);
      Found += Num(Nearby);
    }
    Searches += NumCreatures;
  }
  State.SetItemsProcessed(Searches);
  State.counters["objects_per_search"] = static_cast<double>(Found) / static_cast<double>(Searches);
}
BENCHMARK(BM_NearbyObjects)->Arg(1000)->Arg(4000)->ArgName("objects")->Unit(benchmark::kMicrosecond);

// btScalar is a float unless Bullet is built for double precision, so coordinates may be narrowed.
btVector3 ToBt(const FVector& V) { return btVector3(static_cast<btScalar>(V.X), static_cast<btScalar>(V.Y), static_cast<btScalar>(V.Z)); }

// Count is not reset between queries: one callback sums over the whole run, and the total is
// divided by the searches at the end.
struct FCountCallback : btBroadphaseAabbCallback {
  int64 Count = 0;
  bool process(const btBroadphaseProxy*) override {
    ++Count;
    return true;
  }
};

// The anchor: the near-object step of every creature in Bullet's tree.
void BM_DbvtNearbyObjects(benchmark::State& State) {
  const int32 NumObjects = static_cast<int32>(State.range(0));
  const double Side = std::sqrt(AreaPerObject * NumObjects);
  FRandomStream Random(160);
  // Stores no overlapping pairs, so the tree is measured for box queries alone. The broadphase
  // keeps a pointer to it without owning it, so it must be declared first and outlive the
  // broadphase.
  btNullPairCache PairCache;
  btDbvtBroadphase Broadphase(&PairCache);
  for (int32 I = 0; I < NumObjects; ++I) {
    const FVector Where(Random.FRandRange(0.0, Side), Random.FRandRange(0.0, Side), 0.0);
    // Minimum and maximum are the same point, so an object counts when its location lies in the
    // search box. The index travels as the user pointer and is never dereferenced.
    Broadphase.createProxy(ToBt(Where), ToBt(Where), 0, reinterpret_cast<void*>(static_cast<intptr_t>(I)), 1, -1, nullptr);
  }
  TArray<FVector> Creatures;
  for (int32 I = 0; I < NumCreatures; ++I) Creatures.emplace_back(Random.FRandRange(0.0, Side), Random.FRandRange(0.0, Side), 0.0);
  FCountCallback Callback;
  int64 Searches = 0;
  for (auto _ : State) {
    for (const FVector& Here : Creatures) {
      const FBox Box = SearchBox(Here);
      Broadphase.aabbTest(ToBt(Box.Min), ToBt(Box.Max), Callback);
    }
    Searches += NumCreatures;
  }
  State.SetItemsProcessed(Searches);
  State.counters["objects_per_search"] = static_cast<double>(Callback.Count) / static_cast<double>(Searches);
}
BENCHMARK(BM_DbvtNearbyObjects)->Arg(1000)->Arg(4000)->ArgName("objects")->Unit(benchmark::kMicrosecond);
}  // namespace
