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

// Every hit of a line (or shape) from Start to End that the query keeps: the touching ones
// before the first block, by time, then that block; true when there is a block.
bool LineTraceMultiByChannel(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                             ECollisionChannel TraceChannel, const FCollisionQueryParams& Params = {},
                             const FCollisionResponseParams& ResponseParams = {});
bool SweepMultiByChannel(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                         const FQuat& Rotation, ECollisionChannel TraceChannel, const FCollisionShape& Shape,
                         const FCollisionQueryParams& Params = {},
                         const FCollisionResponseParams& ResponseParams = {});

// The same queries by collision profile: its object type is the query channel and its
// responses the query's own. An unknown profile finds nothing. Safe from any thread while the
// game thread moves shapes.
bool LineTraceSingleByProfile(const UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End,
                              FName ProfileName, const FCollisionQueryParams& Params = {});
bool LineTraceMultiByProfile(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start,
                             const FVector& End, FName ProfileName, const FCollisionQueryParams& Params = {});
bool LineTraceTestByProfile(const UWorld* World, const FVector& Start, const FVector& End, FName ProfileName,
                            const FCollisionQueryParams& Params = {});
bool SweepSingleByProfile(const UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End,
                          const FQuat& Rotation, FName ProfileName, const FCollisionShape& Shape,
                          const FCollisionQueryParams& Params = {});
bool SweepMultiByProfile(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                         const FQuat& Rotation, FName ProfileName, const FCollisionShape& Shape,
                         const FCollisionQueryParams& Params = {});
bool SweepTestByProfile(const UWorld* World, const FVector& Start, const FVector& End, const FQuat& Rotation,
                        FName ProfileName, const FCollisionShape& Shape, const FCollisionQueryParams& Params = {});
// Blocking overlaps first, then touching ones; true when one blocks.
bool OverlapMultiByProfile(const UWorld* World, TArray<FOverlapResult>& OutOverlaps, const FVector& Position,
                           const FQuat& Rotation, FName ProfileName, const FCollisionShape& Shape,
                           const FCollisionQueryParams& Params = {});
// Whether anything overlaps, blocking or touching.
bool OverlapAnyTestByProfile(const UWorld* World, const FVector& Position, const FQuat& Rotation, FName ProfileName,
                             const FCollisionShape& Shape, const FCollisionQueryParams& Params = {});
// Whether anything blocking overlaps.
bool OverlapBlockingTestByProfile(const UWorld* World, const FVector& Position, const FQuat& Rotation,
                                  FName ProfileName, const FCollisionShape& Shape,
                                  const FCollisionQueryParams& Params = {});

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
