#include "KestruneGame/World/QD_SplineActorProxy.h"

#include <cmath>

#include "Framework/Character.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "World/SplineComponent.h"

QD_IMPLEMENT_CLASS(AQD_SplineActorProxy, KestruneGame) {
  QD_PROPERTY(R, SplineComponent, CPF_BlueprintVisible);
  QD_FUNCTION(R, OnRep_PathPoints);
  QD_PROPERTY(R, ReplicatedPathPoints).RepNotify(&AQD_SplineActorProxy::OnRep_PathPoints);
  QD_PROPERTY(R, PathVersion).Replicated();
  QD_FUNCTION(R, Server_BuildPath, FUNC_Net | FUNC_NetServer | FUNC_NetReliable, {"ForCharacter", "Goal"});
}

AQD_SplineActorProxy::AQD_SplineActorProxy() {
  SplineComponent = CreateDefaultSubobject<USplineComponent>("SplineComponent");
  SetRootComponent(SplineComponent.Get());
  bReplicates = true;
  // Simulated copies of the walking character follow the same path.
  bAlwaysRelevant = true;
  PrimaryActorTick.bCanEverTick = false;
}

void AQD_SplineActorProxy::Server_BuildPath(ACharacter* ForCharacter, FVector Goal) {
  QD_RPC(Server_BuildPath, ForCharacter, Goal);
  Server_BuildPath_Implementation(ForCharacter, Goal);
}

void AQD_SplineActorProxy::Server_BuildPath_Implementation(ACharacter* ForCharacter, FVector Goal) {
  if (!HasAuthority() || !IsValid(ForCharacter)) return;
  if (!std::isfinite(Goal.X) || !std::isfinite(Goal.Y) || !std::isfinite(Goal.Z)) return;
  // The caller may only walk its own character: the one its controller (this proxy's owner)
  // possesses.
  AActor* Controller = GetOwner();
  if (!Controller || ForCharacter->GetController() != Controller) return;
  // The path runs straight from where the character stands to the goal; the walker steers
  // along it and reports getting stuck, so a blocked path shows as a failure, not a detour.
  ReplicatedPathPoints = {ForCharacter->GetActorLocation(), Goal};
  ++PathVersion;
  ApplyPathToSpline();
}

void AQD_SplineActorProxy::OnRep_PathPoints() { ApplyPathToSpline(); }

void AQD_SplineActorProxy::ApplyPathToSpline() {
  USplineComponent* Spline = SplineComponent.Get();
  if (!Spline) return;
  Spline->ClearSplinePoints();
  const FTransform& ToWorld = Spline->GetComponentTransform();
  for (const FVector& Point : ReplicatedPathPoints) {
    FSplinePoint Entry;
    Entry.Location = ToWorld.InverseTransformPosition(Point);
    Spline->AddPoint(Entry);
  }
}
