#pragma once
// Collision queries described by a trace profile: its collision profile, shape, query kind and
// flags. A profile may ask for each query twice, against complex and then simple collision (or
// the other way round), with the results merged. Every query runs in the given navigation
// world (the analysing world's own); without one it finds nothing. Callable from any thread.

#include "KestruneGame/AISystem/KestruneNavigationTypes.h"
#include "Physics/CollisionTypes.h"

class UWorld;

namespace RuzavTrace {
// Extent -1 means "the radius".
FTraceShapeArgs MakeShapeArgs(const FTraceProfile& Profile, float Radius, float Extent = -1.f);
FCollisionShape ToCollisionShape(const FTraceShapeArgs& Args);
FCollisionQueryParams MakeQueryParams(const FTraceProfile& Profile);

// Each appends what it found (never empties the array) and returns whether a query reported
// something.
bool OverlapWithTraceProfile(const UWorld* World, TArray<FOverlapResult>& OutOverlaps, const FVector& Position,
                             const FTraceProfile& Profile, const FTraceShapeArgs& ShapeArgs);
bool TraceWithTraceProfile(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                           const FTraceProfile& Profile, const FTraceShapeArgs& ShapeArgs);
bool LineTraceWithTraceProfile(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start,
                               const FVector& End, const FTraceProfile& Profile);
// Appends the hits of Second that First did not report: the same component with an impact point
// within 0.0001 on every axis counts as reported.
void AppendNewHits(TArray<FHitResult>& Out, const TArray<FHitResult>& First, const TArray<FHitResult>& Second);
}  // namespace RuzavTrace
