#pragma once
// Begin-overlap events of shape components. A shape with a listener is a trigger: when it is
// resized (UpdateOverlaps) or moves, or another shape moves near it, every shape that now
// overlaps it and did not before is announced once. A pair overlaps when both generate
// overlap events, both have query collision and each responds at least Overlap to the other's
// object type with one of them answering Overlap (two blocking shapes never overlap). Listeners
// are called one at a time, in registration order; one may destroy the trigger's actor, after
// which nothing more is announced for it.

#include <functional>

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"

class AActor;
class UPrimitiveComponent;
class UShapeComponent;
struct FHitResult;

namespace QD::Physics {

using FComponentBeginOverlap = std::function<void(UPrimitiveComponent* OverlappedComponent, AActor* OtherActor,
                                                  UPrimitiveComponent* OtherComp, int32 OtherBodyIndex, bool bFromSweep,
                                                  const FHitResult& SweepResult)>;

// Adding tests nothing: the trigger's next update announces every shape inside it.
FDelegateHandle AddBeginOverlap(UShapeComponent* Trigger, FComponentBeginOverlap Listener);
void RemoveBeginOverlap(UShapeComponent* Trigger, FDelegateHandle Handle);
bool HasBeginOverlap(const UShapeComponent* Trigger);
// Tests the trigger against the scene now and announces what began overlapping it.
void UpdateOverlaps(UShapeComponent* Trigger);
// The shape moved: each trigger of its world near it is tested again (the shape's own
// triggers too). Called by the shapes themselves.
void NotifyShapeMoved(UShapeComponent* Shape);
// The shape leaves its scene: its listeners and pairs go.
void ForgetShape(UShapeComponent* Shape);

}  // namespace QD::Physics
