// Asynchronous path queries of the navigation system: answered together on the next frame.
#include <algorithm>
#include <cmath>

#include "AI/NavigationSystem.h"
#include "AI/PathFollowingComponent.h"
#include "World/TimerManager.h"
#include "World/World.h"

uint32 UNavigationSystemV1::FindPathAsync(const FNavAgentProperties&, FPathFindingQuery Query, const FNavPathQueryDelegate& Done,
                                          EPathFindingMode) {
  UWorld* World = GetWorld();
  // Without a world or valid navigation data nothing is queued: the caller gets 0 and Done is not
  // called.
  if (!World || !IsValid(Query.NavData.Get())) return 0;
  const uint32 Id = NextAsyncPathQueryId++;
  // 0 means no query, so the counter skips it when it wraps: after 4294967295 comes 1.
  if (NextAsyncPathQueryId == 0) NextAsyncPathQueryId = 1;
  AsyncPathQueries.push_back({Id, std::move(Query), Done});
  // One timer serves all queries waiting for the next frame; the flag keeps later calls from
  // setting another.
  if (!bAsyncPathQueriesScheduled) {
    bAsyncPathQueriesScheduled = true;
    World->GetTimerManager().SetTimerForNextTick(this, &UNavigationSystemV1::RunAsyncPathQueries);
  }
  return Id;
}

void UNavigationSystemV1::AbortAsyncFindPathRequest(uint32 QueryId) {
  // The query is dropped without calling Done. The timer stays set and finds one query fewer, or
  // none.
  AsyncPathQueries.erase(std::remove_if(AsyncPathQueries.begin(), AsyncPathQueries.end(),
                                        [QueryId](const FAsyncPathQuery& Q) { return Q.Id == QueryId; }),
                         AsyncPathQueries.end());
}

void UNavigationSystemV1::RunAsyncPathQueries() {
  // Cleared before any handler runs, so a query queued by a handler sets a new timer instead of
  // relying on one that has already fired.
  bAsyncPathQueriesScheduled = false;
  // Handlers may queue new queries: those wait for the next frame.
  TArray<FAsyncPathQuery> Queries = std::move(AsyncPathQueries);
  AsyncPathQueries.clear();
  for (FAsyncPathQuery& Q : Queries) {
    const ANavigationData* Data = Q.Query.NavData.Get();
    if (!IsValid(Data)) {
      Q.Done.ExecuteIfBound(Q.Id, ENavigationQueryResult::Error, nullptr);
      continue;
    }
    if (!TestPathSync(Q.Query)) {
      Q.Done.ExecuteIfBound(Q.Id, ENavigationQueryResult::Fail, nullptr);
      continue;
    }
    auto Path = std::make_shared<FNavigationPath>();
    FNavLocation From, To;
    const FVector Extent(Data->CellSize, Data->CellSize, Data->GetConfig().AgentHeight);
    Path->bReady = true;
    Path->PathPoints.push_back({Data->ProjectPoint(Q.Query.StartLocation, From, Extent) ? From.Location : Q.Query.StartLocation});
    // TestPathSync lets an end off the ground pass when the query allows it; the raw end is then
    // used.
    const FVector End = Data->ProjectPoint(Q.Query.EndLocation, To, Extent) ? To.Location : Q.Query.EndLocation;
    // An end within the start's cell is where the agent stands: the path is its one point.
    const bool bSameCell = std::floor(End.X / Data->CellSize) == std::floor(Path->PathPoints[0].Location.X / Data->CellSize) &&
                           std::floor(End.Y / Data->CellSize) == std::floor(Path->PathPoints[0].Location.Y / Data->CellSize);
    // With CellSize 84 and equal Y, a start at X 10 and an end at X 80 share cell 0 and give one
    // point; an end at X 90 lies in cell 1 and gives two.
    if (!bSameCell) Path->PathPoints.push_back({End});
    Q.Done.ExecuteIfBound(Q.Id, ENavigationQueryResult::Success, Path);
  }
}
