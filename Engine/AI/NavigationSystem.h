#pragma once
// The engine navigation system of a world: navigation data per agent size, built on demand from
// the world's collision scene, with projection onto walkable ground within an extent, a random
// point reachable from an origin, and a synchronous path test. The walkable surface is sampled
// in square cells of about the agent's width: a cell is walkable where a downward trace meets a
// floor no steeper than 45 degrees, and two neighbouring cells connect when their floors differ
// by at most the step height and nothing blocks between them at knee height. Every search is
// bounded in cells. It also keeps the lock that holds its initial build back and the build-lock
// bits.

#include <memory>

#include "Core/Math/RandomStream.h"
#include "Framework/NavigationTypes.h"
#include "World/Actor.h"
#include "World/WorldSubsystem.h"

enum class ENavigationBuildLock : uint8 {
  NoUpdateInEditor = 1 << 1,
  NoUpdateInPIE = 1 << 2,
  InitialLock = 1 << 3,
};

enum class EPathFindingMode : uint8 { Regular, Hierarchical };

// The navigation agent of an actor: an AI controller answers for its pawn, a character by its
// capsule and what its movement component can do. False for anything else.
bool GetNavAgentPropertiesOf(const AActor* Actor, FNavAgentProperties& Out);

struct FNavLocation {
  FVector Location = FVector::ZeroVector;
};

// A query filter class; the built-in data has one area, so every filter passes every cell.
class UNavigationQueryFilter : public UObject {
  QD_CLASS(UNavigationQueryFilter, UObject)
};
struct FNavigationQueryFilter {
  TWeakObjectPtr<const UObject> Querier;
};
using FSharedConstNavQueryFilter = std::shared_ptr<const FNavigationQueryFilter>;

class ANavigationData;

// A found path (PathFollowingComponent.h).
struct FNavigationPath;
using FNavPathSharedPtr = std::shared_ptr<FNavigationPath>;

namespace ENavigationQueryResult {
enum Type : uint8 { Invalid, Error, Fail, Success };
}
// (query id, result, path)
using FNavPathQueryDelegate = TDelegate<void(uint32, ENavigationQueryResult::Type, FNavPathSharedPtr)>;

struct FPathFindingQuery {
  TWeakObjectPtr<const UObject> Owner;
  TWeakObjectPtr<const ANavigationData> NavData;
  FVector StartLocation = FVector::ZeroVector;
  FVector EndLocation = FVector::ZeroVector;
  FSharedConstNavQueryFilter QueryFilter;
  double CostLimit = 0.0;
  bool bRequireNavigableEndLocation = true;
};

class ANavigationData : public AActor {
  QD_CLASS(ANavigationData, AActor)

  ANavigationData();
  void SetAgent(const FNavAgentProperties& Props);
  const FNavAgentProperties& GetConfig() const { return Agent; }
  FSharedConstNavQueryFilter GetQueryFilter(UClass* FilterClass, const UObject* Querier) const;

  bool ProjectPoint(const FVector& Point, FNavLocation& Out, const FVector& Extent) const;
  bool GetRandomReachablePointInRadius(const FVector& Origin, float Radius, FNavLocation& Out,
                                       FRandomStream& Stream) const;
  bool TestPath(const FVector& Start, const FVector& End, bool bRequireNavigableEnd) const;

  // Cells one search may visit.
  int32 MaxSearchCells = 16384;
  double CellSize = 50.0;

 private:
  // The floor of the cell column at XY closest below Z + the step height; false when none.
  bool SampleFloor(double X, double Y, double Z, double& OutZ) const;
  bool CanStep(const FVector& From, const FVector& To) const;
  FNavAgentProperties Agent;
};

class UNavigationSystemV1 : public UWorldSubsystem {
  QD_CLASS(UNavigationSystemV1, UWorldSubsystem)

  static UNavigationSystemV1* GetCurrent(const UWorld* World);

  void Deinitialize() override;

  void AddNavigationBuildLock(uint8 Flags) { NavBuildingLockFlags |= Flags; }
  void RemoveNavigationBuildLock(uint8 Flags) { NavBuildingLockFlags &= uint8(~Flags); }
  bool IsNavigationBuildingLocked() const { return NavBuildingLockFlags != 0; }

  // The data for agents of that size, made on first ask; the first data made is the main data.
  ANavigationData* GetNavDataForProps(const FNavAgentProperties& Props);
  ANavigationData* GetDefaultNavDataInstance();
  ANavigationData* GetMainNavData() const { return MainNavData.Get(); }

  bool ProjectPointToNavigation(const FVector& Point, FNavLocation& Out, const FVector& Extent,
                                const ANavigationData* NavData, FSharedConstNavQueryFilter Filter) const;
  bool GetRandomReachablePointInRadius(const FVector& Origin, float Radius, FNavLocation& Out,
                                       const ANavigationData* NavData, FSharedConstNavQueryFilter Filter);
  bool TestPathSync(const FPathFindingQuery& Query, EPathFindingMode Mode = EPathFindingMode::Regular) const;
  // Finds the path on the next frame and calls Done with it; the query id, or 0 when refused
  // (no navigation data, no world). A query aborted before then never calls back.
  uint32 FindPathAsync(const FNavAgentProperties& AgentProperties, FPathFindingQuery Query, const FNavPathQueryDelegate& Done,
                       EPathFindingMode Mode = EPathFindingMode::Regular);
  void AbortAsyncFindPathRequest(uint32 QueryId);

  bool bInitialBuildingLocked = false;
  uint8 NavBuildingLockFlags = 0;
  // Random points come from this stream, so a seeded world gives the same points.
  FRandomStream RandomStream{0};

 private:
  struct FAsyncPathQuery {
    uint32 Id = 0;
    FPathFindingQuery Query;
    FNavPathQueryDelegate Done;
  };
  void RunAsyncPathQueries();
  TArray<FAsyncPathQuery> AsyncPathQueries;
  uint32 NextAsyncPathQueryId = 1;
  bool bAsyncPathQueriesScheduled = false;

  TArray<TObjectPtr<ANavigationData>> NavDataSet;
  TObjectPtr<ANavigationData> MainNavData;
};
