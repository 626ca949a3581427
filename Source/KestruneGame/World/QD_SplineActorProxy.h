#pragma once
// A replicated path shown to the player who owns it: the server computes it from a character to
// a goal, or takes a list of points, and every machine rebuilds its spline from the replicated
// points. Ability tasks walk it; only the owner's connection receives it.

#include <functional>

#include "World/Actor.h"

class ACharacter;
class USplineComponent;

class AQD_SplineActorProxy : public AActor {
  QD_CLASS(AQD_SplineActorProxy, AActor)

 public:
  // More points than any walked path needs; a longer list from a client is refused whole.
  static constexpr int32 MaxPathPoints = 4096;

  // A navigation path from Start to Goal for the querier (true with the points), where the game
  // provides path finding; none by default, and then every path is the straight one.
  using FPathQuery = std::function<bool(UWorld* World, const FVector& Start, const FVector& Goal, const AActor* Querier,
                                        TArray<FVector>& OutPoints)>;
  static void SetPathQuery(FPathQuery Query);

  AQD_SplineActorProxy();

  // Only the character the proxy's owner (its controller) possesses may be walked, to a finite
  // goal.
  void Server_BuildPath(ACharacter* ForCharacter, FVector Goal);
  // Refused whole when longer than MaxPathPoints or when a point is not finite.
  void Server_SetPathPoints(const TArray<FVector>& InPointsWorld);
  void OnRep_PathPoints();

  // Every path point, in world space, to one decimal as the network sends them.
  const TArray<FVector>& GetPathPoints() const { return ReplicatedPathPoints; }

  TObjectPtr<USplineComponent> SplineComponent;
  TArray<FVector> ReplicatedPathPoints;
  int32 PathVersion = 0;

 private:
  void SetPathPointsInternal(const TArray<FVector>& InPointsWorld);
  void ApplyPathToSpline();
};
