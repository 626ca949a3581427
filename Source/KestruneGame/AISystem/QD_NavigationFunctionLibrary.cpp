/*
 * Answers script queries by first choosing navigation data and a filter, then asking the
 * navigation system. The two point queries share Prepare and depend on a controller; the path test
 * finds its own world and data and can work without an agent.
 */
#include "KestruneGame/AISystem/QD_NavigationFunctionLibrary.h"

#include <cfloat>

#include "AI/NavigationSystem.h"
#include "Framework/AIController.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_NavigationFunctionLibrary, KestruneGame) {
  QD_FUNCTION(R, GetRandomReachablePointInRadius, FUNC_Native,
             {"InController", "Origin", "RandomLocation", "Radius", "FilterClass"});
  QD_FUNCTION(R, ProjectPointToNavigation, FUNC_Native,
             {"InController", "Point", "ProjectedLocation", "FilterClass", "QueryExtent"});
  QD_FUNCTION(R, TestPathToLocationSynchronously, FUNC_Native,
             {"WorldContextObject", "PathStart", "PathEnd", "PathfindingContext", "FilterClass"});
}

namespace {
// What a query needs once its controller is resolved; complete only when Prepare has returned
// true.
struct FControllerQuery {
  UNavigationSystemV1* System = nullptr;
  ANavigationData* Data = nullptr;
  FSharedConstNavQueryFilter Filter;
};

// Fails at the first thing missing: a valid controller, a navigation system in its world, agent
// properties, or data for that agent. There is no fallback to other data.
bool Prepare(AAIController* Controller, UClass* FilterClass, FControllerQuery& Out) {
  if (!IsValid(Controller)) return false;
  Out.System = UNavigationSystemV1::GetCurrent(Controller->GetWorld());
  if (!Out.System) return false;
  FNavAgentProperties Agent;
  if (!GetNavAgentPropertiesOf(Controller, Agent)) return false;
  Out.Data = Out.System->GetNavDataForProps(Agent);
  if (!Out.Data) return false;
  Out.Filter = Out.Data->GetQueryFilter(FilterClass, Controller);
  return true;
}
}  // namespace

bool UQD_NavigationFunctionLibrary::GetRandomReachablePointInRadius(AAIController* InController, const FVector& Origin,
                                                                    FVector& RandomLocation, float Radius,
                                                                    UClass* FilterClass) {
  // Set before any check, so that each early return leaves the caller with the origin.
  RandomLocation = Origin;
  FControllerQuery Query;
  if (!Prepare(InController, FilterClass, Query)) return false;
  const FNavAgentProperties& Agent = Query.Data->GetConfig();
  // The box grows with the agent the data was built for: radius 50 and height 200 give 100, 100
  // and 800, so an origin well above or below the ground can still be projected.
  const FVector Extent(2.0 * Agent.AgentRadius, 2.0 * Agent.AgentRadius, 4.0 * Agent.AgentHeight);
  FNavLocation Projected;
  // The search starts from the projected point, since the origin itself may lie off the navigation
  // data.
  if (!Query.System->ProjectPointToNavigation(Origin, Projected, Extent, Query.Data, Query.Filter)) return false;
  FNavLocation Random;
  if (!Query.System->GetRandomReachablePointInRadius(Projected.Location, Radius, Random, Query.Data, Query.Filter)) {
    return false;
  }
  RandomLocation = Random.Location;
  return true;
}

// Unlike the random query, it takes its search extent from the caller.
bool UQD_NavigationFunctionLibrary::ProjectPointToNavigation(AAIController* InController, const FVector& Point,
                                                             FVector& ProjectedLocation, UClass* FilterClass,
                                                             const FVector& QueryExtent) {
  ProjectedLocation = Point;
  FControllerQuery Query;
  if (!Prepare(InController, FilterClass, Query)) return false;
  FNavLocation Projected;
  if (!Query.System->ProjectPointToNavigation(Point, Projected, QueryExtent, Query.Data, Query.Filter)) return false;
  ProjectedLocation = Projected.Location;
  return true;
}

bool UQD_NavigationFunctionLibrary::TestPathToLocationSynchronously(UObject* WorldContextObject,
                                                                    const FVector& PathStart, const FVector& PathEnd,
                                                                    AActor* PathfindingContext, UClass* FilterClass) {
  UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  // The context actor supplies the world when the world context object gives none.
  if (!World && IsValid(PathfindingContext)) World = PathfindingContext->GetWorld();
  if (!World) return false;
  UNavigationSystemV1* System = UNavigationSystemV1::GetCurrent(World);
  if (!System || !System->GetDefaultNavDataInstance()) return false;
  ANavigationData* Data = nullptr;
  FNavAgentProperties Agent;
  // Data is chosen in this order: by the agent of the context, the context itself if it is
  // navigation data, then the main data, which also serves a null context. An agent without
  // matching data fails the test instead of falling through to the main data.
  if (IsValid(PathfindingContext) && GetNavAgentPropertiesOf(PathfindingContext, Agent)) {
    Data = System->GetNavDataForProps(Agent);
  } else if (auto* AsData = Cast<ANavigationData>(PathfindingContext); IsValid(AsData)) {
    Data = AsData;
  } else {
    Data = System->GetMainNavData();
  }
  if (!Data) return false;
  FPathFindingQuery Query;
  Query.Owner = PathfindingContext;
  Query.NavData = Data;
  Query.StartLocation = PathStart;
  Query.EndLocation = PathEnd;
  Query.QueryFilter = Data->GetQueryFilter(FilterClass, PathfindingContext);
  // The largest double, so that in practice cost does not rule out a path.
  Query.CostLimit = DBL_MAX;
  // An end point off the navigation data is to fail the test, not to be accepted as it stands.
  Query.bRequireNavigableEndLocation = true;
  return System->TestPathSync(Query, EPathFindingMode::Regular);
}
