/*
 * Keeps a world-space path on the server, replicates it and rebuilds a spline from it. Both server
 * calls check their input and end in SetPathPointsInternal, which rounds and stores the points,
 * raises PathVersion, rebuilds the server's spline and flushes dormancy. A client rebuilds its own
 * spline from OnRep_PathPoints. The path query is one for the process, shared by every proxy.
 */
#include "KestruneGame/World/QD_SplineActorProxy.h"

#include <cmath>

#include "Framework/Character.h"
#include "Net/NetDriver.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "World/SplineComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AQD_SplineActorProxy, KestruneGame) {
  QD_PROPERTY(R, SplineComponent, CPF_BlueprintVisible);
  QD_FUNCTION(R, OnRep_PathPoints);
  QD_PROPERTY(R, ReplicatedPathPoints).RepNotify(&AQD_SplineActorProxy::OnRep_PathPoints);
  QD_PROPERTY(R, PathVersion).Replicated();
  const EFunctionFlags ServerCall = FUNC_Net | FUNC_NetServer | FUNC_NetReliable;
  QD_FUNCTION(R, Server_BuildPath, ServerCall, {"ForCharacter", "Goal"});
  QD_FUNCTION(R, Server_SetPathPoints, ServerCall, {"InPointsWorld"});
}

namespace {
AQD_SplineActorProxy::FPathQuery& PathQuery() {
  static AQD_SplineActorProxy::FPathQuery Query;
  return Query;
}

bool IsFinitePoint(const FVector& Point) {
  return std::isfinite(Point.X) && std::isfinite(Point.Y) && std::isfinite(Point.Z);
}

// The network's one-decimal quantisation, applied where the points are stored so that the
// server walks the same path its clients draw.
FVector Quantize10(const FVector& Point) {
  // Rounds halves away from zero: 12.34 becomes 123.4, then 123, then 12.3, while 0.25 becomes 0.3
  // and -0.25 becomes -0.3.
  return FVector(std::round(Point.X * 10.0) / 10.0, std::round(Point.Y * 10.0) / 10.0, std::round(Point.Z * 10.0) / 10.0);
}
}  // namespace

void AQD_SplineActorProxy::SetPathQuery(FPathQuery Query) { PathQuery() = std::move(Query); }

AQD_SplineActorProxy::AQD_SplineActorProxy() {
  SplineComponent = CreateDefaultSubobject<USplineComponent>("SplineComponent");
  SetRootComponent(SplineComponent.Get());
  bReplicates = true;
  bOnlyRelevantToOwner = true;
  SetNetDormancy(DORM_DormantAll);
  PrimaryActorTick.bCanEverTick = false;
}

void AQD_SplineActorProxy::Server_BuildPath(ACharacter* ForCharacter, FVector Goal) {
  QD_RPC(Server_BuildPath, ForCharacter, Goal);
  if (!HasAuthority() || !IsValid(ForCharacter) || ForCharacter->IsActorBeingDestroyed()) return;
  if (!IsFinitePoint(Goal)) return;
  // The caller may only walk its own character: the one its controller (this proxy's owner)
  // possesses; it is the path's start and its querier.
  AActor* Controller = GetOwner();
  // Ownership is tested on the server, so a proxy without an owner builds no path at all.
  if (!Controller || ForCharacter->GetController() != Controller) return;
  const USceneComponent* Root = ForCharacter->GetRootComponent();
  const FVector Start = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
  TArray<FVector> NavPoints;
  // An unset query, a false result, fewer than two points or more than MaxPathPoints all fall
  // through to the straight line below; a partly filled NavPoints is then ignored.
  if (const FPathQuery& Query = PathQuery();
      Query && Query(GetWorld(), Start, Goal, ForCharacter, NavPoints) && Num(NavPoints) > 1 && Num(NavPoints) <= MaxPathPoints) {
    SetPathPointsInternal(NavPoints);
    return;
  }
  SetPathPointsInternal({Start, Goal});
}

void AQD_SplineActorProxy::Server_SetPathPoints(const TArray<FVector>& InPointsWorld) {
  QD_RPC(Server_SetPathPoints, InPointsWorld);
  // A list of 4096 points passes and one of 4097 is refused. An empty list passes too and clears
  // the path.
  if (!HasAuthority() || Num(InPointsWorld) > MaxPathPoints) return;
  for (const FVector& Point : InPointsWorld) {
    // All points are checked before any is stored, so a refused list leaves the previous path and
    // PathVersion untouched.
    if (!IsFinitePoint(Point)) return;
  }
  SetPathPointsInternal(InPointsWorld);
}

void AQD_SplineActorProxy::SetPathPointsInternal(const TArray<FVector>& InPointsWorld) {
  ReplicatedPathPoints.clear();
  ReplicatedPathPoints.reserve(InPointsWorld.size());
  for (const FVector& Point : InPointsWorld) ReplicatedPathPoints.push_back(Quantize10(Point));
  ++PathVersion;
  ApplyPathToSpline();
  // The proxy sleeps between paths: a new one wakes it for the update that carries it.
  QD::Net::FlushNetDormancy(this);
}

void AQD_SplineActorProxy::OnRep_PathPoints() { ApplyPathToSpline(); }

void AQD_SplineActorProxy::ApplyPathToSpline() {
  USplineComponent* Spline = SplineComponent.Get();
  if (!Spline) return;
  Spline->ClearSplinePoints();
  const FTransform& ToWorld = Spline->GetComponentTransform();
  for (const FVector& Point : ReplicatedPathPoints) {
    FSplinePoint Entry;
    // Stored points are in world space but the spline holds local ones: with the component at X
    // 100, unrotated and unscaled, world X 150 becomes local X 50.
    Entry.Location = ToWorld.InverseTransformPosition(Point);
    Spline->AddPoint(Entry);
  }
}
