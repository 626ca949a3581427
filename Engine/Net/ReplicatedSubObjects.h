#pragma once
// Registered sub-object lists: plain objects that replicate with an actor, registered on the
// actor itself or on behalf of one of its components. A component's sub-objects travel only
// while that component replicates. Each entry may carry a condition (COND_OwnerOnly, ...).

#include "Core/CoreMinimal.h"
#include "Object/ObjectMacros.h"
#include "Object/WeakObjectPtr.h"

class AActor;
class UActorComponent;
class UObject;

struct FReplicatedSubObjectInfo {
  TWeakObjectPtr<UObject> SubObject;
  // None for sub-objects registered on the actor itself.
  TWeakObjectPtr<UActorComponent> Component;
  ELifetimeCondition Condition = COND_None;
};

namespace QD::Net {
// Adding an object that is already registered (on the same list) only updates its condition.
void AddReplicatedSubObject(AActor* Actor, UObject* SubObject, ELifetimeCondition Condition = COND_None);
bool RemoveReplicatedSubObject(AActor* Actor, UObject* SubObject);
void AddActorComponentReplicatedSubObject(AActor* Actor, UActorComponent* Component, UObject* SubObject,
                                          ELifetimeCondition Condition = COND_None);
bool RemoveActorComponentReplicatedSubObject(AActor* Actor, UActorComponent* Component, UObject* SubObject);
bool IsReplicatedSubObjectRegistered(const AActor* Actor, const UObject* SubObject);
// The actor's own entries first, then each component's, in registration order; entries whose
// object is gone are left out.
TArray<FReplicatedSubObjectInfo> GetReplicatedSubObjects(const AActor* Actor);
// The same into Out (emptied first), whose memory a caller can reuse.
void GetReplicatedSubObjects(const AActor* Actor, TArray<FReplicatedSubObjectInfo>& Out);
// Some actor has sub-objects in the list (false: GetReplicatedSubObjects is empty for all).
bool AnyReplicatedSubObjects();
}  // namespace QD::Net
