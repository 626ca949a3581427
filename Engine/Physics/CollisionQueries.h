#pragma once
// Collision queries against the world's shape components.

#include <functional>

#include "Core/Math/Quat.h"
#include "Core/Math/Rotator.h"
#include "Physics/CollisionTypes.h"

class UWorld;

namespace QD::Physics {

// The closest blocking hit between Start and End; false when there is none.
bool LineTraceSingleByChannel(const UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End,
                              ECollisionChannel TraceChannel, const FCollisionQueryParams& Params = {},
                              const FCollisionResponseParams& ResponseParams = {});

// Every shape the query shape penetrates and responds to (blocking or overlapping), blocking
// ones first; true when any of them blocks.
bool OverlapMultiByChannel(const UWorld* World, TArray<FOverlapResult>& OutOverlaps, const FVector& Position,
                           const FQuat& Rotation, ECollisionChannel TraceChannel, const FCollisionShape& Shape,
                           const FCollisionQueryParams& Params = {},
                           const FCollisionResponseParams& ResponseParams = {});

// The first blocking hit of a shape moved from Start to End (its rotation fixed); false when
// there is none. A shape that already penetrates a blocking shape at Start gives a
// start-penetrating hit at time 0 whose normal points out of that shape.
bool SweepSingleByChannel(const UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End,
                          const FQuat& Rotation, ECollisionChannel TraceChannel, const FCollisionShape& Shape,
                          const FCollisionQueryParams& Params = {},
                          const FCollisionResponseParams& ResponseParams = {});

// A place near TestLocation where the actor's root shape would not overlap blocking geometry
// of its own channel: the location itself when free, else the nearest of a few steps up and
// sideways. True (TestLocation updated) when one is free; an actor without a root shape fits
// anywhere.
bool FindTeleportSpot(const UWorld* World, const AActor* TestActor, FVector& TestLocation, const FRotator& TestRotation);

// Counts and an observer of the queries made, for tests and debug views.
struct FQueryStats {
  int32 LineTraces = 0;
  int32 Overlaps = 0;
  int32 Sweeps = 0;
};
FQueryStats& GetQueryStats();
using FLineTraceObserver = std::function<void(const FVector& Start, const FVector& End, const FCollisionQueryParams&)>;
void SetLineTraceObserver(FLineTraceObserver Observer);

}  // namespace QD::Physics
