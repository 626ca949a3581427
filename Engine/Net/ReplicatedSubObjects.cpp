/*
 * Keeps, for each actor, a list of the objects registered to replicate with it, in one map shared
 * by the whole process. Adding and removing go through the helpers Add and Remove, where a null
 * component marks an entry of the actor itself. Readers look the actor up and get a yes or no, or
 * a copy of the entries still alive. A deletion listener drops an actor's list with the actor, and
 * a separate count of lists lets callers skip the lookup while there are none.
 */
#include "Net/ReplicatedSubObjects.h"

#include "Object/ObjectArray.h"
#include "World/ActorComponent.h"
#include "World/Actor.h"

namespace {
// Actors with a list in the registry, read by every replication pass without the registry.
std::size_t GListedActors = 0;

struct FActorSubObjects {
  TArray<FReplicatedSubObjectInfo> Entries;
};

// Lists live beside the actors until the actor type keeps them itself; an actor's list goes
// with the actor.
struct FSubObjectRegistry {
  TMap<FWeakObjectPtr, FActorSubObjects> ByActor;
  int32 DeletionListener = 0;

  FSubObjectRegistry() {
    DeletionListener = FUObjectArray::Get().AddDeletionListener([this](UObject* Object, int32) {
      // The listener gets plain objects, not just actors; erasing a key that is not in the map
      // changes nothing, and the empty check spares the lookup while no list exists.
      if (!ByActor.empty()) ByActor.erase(FWeakObjectPtr(Object));
      GListedActors = ByActor.size();
    });
  }
};

FSubObjectRegistry& Registry() {
  static FSubObjectRegistry Instance;
  return Instance;
}

void Add(AActor* Actor, UActorComponent* Component, UObject* SubObject, ELifetimeCondition Condition) {
  if (!IsValid(Actor) || !IsValid(SubObject)) return;
  // operator[] creates the list on the actor's first registration, so the count is refreshed right
  // after it. No other list is inserted before the push_back, which keeps the Entries reference
  // good.
  auto& Entries = Registry().ByActor[FWeakObjectPtr(Actor)].Entries;
  GListedActors = Registry().ByActor.size();
  for (auto& Entry : Entries) {
    // The component is part of the match, so one object may be listed for the actor and again for
    // a component.
    if (Entry.SubObject.Get(true) == SubObject && Entry.Component.Get(true) == Component) {
      Entry.Condition = Condition;
      return;
    }
  }
  FReplicatedSubObjectInfo Info;
  Info.SubObject = SubObject;
  Info.Component = Component;
  Info.Condition = Condition;
  Entries.push_back(Info);
}

bool Remove(AActor* Actor, UActorComponent* Component, UObject* SubObject) {
  // Unlike Add, this tests only for null, so an object that IsValid already rejects can still be
  // taken off. An emptied list stays in the map, and in GListedActors, until its actor is deleted.
  if (!Actor || !SubObject) return false;
  auto It = Registry().ByActor.find(FWeakObjectPtr(Actor));
  if (It == Registry().ByActor.end()) return false;
  auto& Entries = It.value().Entries;
  for (auto E = Entries.begin(); E != Entries.end(); ++E) {
    if (E->SubObject.Get(true) == SubObject && E->Component.Get(true) == Component) {
      Entries.erase(E);
      return true;
    }
  }
  return false;
}
}  // namespace

namespace QD::Net {
void AddReplicatedSubObject(AActor* Actor, UObject* SubObject, ELifetimeCondition Condition) {
  Add(Actor, nullptr, SubObject, Condition);
}
bool RemoveReplicatedSubObject(AActor* Actor, UObject* SubObject) { return Remove(Actor, nullptr, SubObject); }
void AddActorComponentReplicatedSubObject(AActor* Actor, UActorComponent* Component, UObject* SubObject,
                                          ELifetimeCondition Condition) {
  if (!IsValid(Component)) return;
  Add(Actor, Component, SubObject, Condition);
}
bool RemoveActorComponentReplicatedSubObject(AActor* Actor, UActorComponent* Component, UObject* SubObject) {
  return Component && Remove(Actor, Component, SubObject);
}

bool IsReplicatedSubObjectRegistered(const AActor* Actor, const UObject* SubObject) {
  auto It = Registry().ByActor.find(FWeakObjectPtr(Actor));
  if (It == Registry().ByActor.end()) return false;
  for (const auto& Entry : It->second.Entries) {
    if (Entry.SubObject.Get() == SubObject) return true;
  }
  return false;
}

bool AnyReplicatedSubObjects() { return GListedActors != 0; }

TArray<FReplicatedSubObjectInfo> GetReplicatedSubObjects(const AActor* Actor) {
  TArray<FReplicatedSubObjectInfo> Out;
  GetReplicatedSubObjects(Actor, Out);
  return Out;
}

void GetReplicatedSubObjects(const AActor* Actor, TArray<FReplicatedSubObjectInfo>& Out) {
  Out.clear();
  auto It = Registry().ByActor.find(FWeakObjectPtr(Actor));
  if (It == Registry().ByActor.end()) return;
  for (const auto& Entry : It->second.Entries) {
    // Two passes set the order: registering a for one component, b for the actor and c for another
    // component gives b, a, c. IsExplicitlyNull tells a component that was never set from one that
    // has since died, whose entries are left out.
    if (Entry.SubObject.IsValid() && Entry.Component.IsExplicitlyNull()) Out.push_back(Entry);
  }
  for (const auto& Entry : It->second.Entries) {
    if (Entry.SubObject.IsValid() && !Entry.Component.IsExplicitlyNull() && Entry.Component.IsValid()) Out.push_back(Entry);
  }
}
}  // namespace QD::Net
