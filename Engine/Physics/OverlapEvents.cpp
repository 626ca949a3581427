/*
 * Keeps a process-wide list of triggers, each with its listeners and what overlapped it at the
 * last test. A moved shape reaches NotifyShapeMoved, which picks the triggers it may affect and
 * runs UpdateOverlaps on them. That queries the scene, compares the result with the stored list
 * and calls the listeners for newcomers only. The scene must hold the new transform before a test
 * runs. Listeners can change the trigger list, so pointers into it are not used once the calls
 * begin.
 */
#include "Physics/OverlapEvents.h"

#include <algorithm>

#include "Physics/CollisionQueries.h"
#include "Physics/ShapeComponent.h"
#include "World/Actor.h"
#include "World/World.h"

namespace QD::Physics {
namespace {

struct FListener {
  FDelegateHandle Handle;
  FComponentBeginOverlap Call;
};

// The component is held weakly, so an entry may outlive it until PruneDeadTriggers or ForgetShape
// drops it.
struct FTrigger {
  TWeakObjectPtr<UShapeComponent> Component;
  TArray<FListener> Listeners;
  // What overlapped at the last test; only newcomers are announced.
  TArray<TWeakObjectPtr<UPrimitiveComponent>> Overlapping;
};

// Game thread only, like the shapes that feed it. Few triggers exist at a time, so a list
// walked per moved shape stays cheap; a world without triggers pays one emptiness check.
TArray<FTrigger>& Triggers() {
  static TArray<FTrigger> List;
  return List;
}

// The pointer leads into the list and holds only until an entry is added or erased.
FTrigger* FindTrigger(const UShapeComponent* Component) {
  for (FTrigger& Trigger : Triggers()) {
    if (Trigger.Component.Get() == Component) return &Trigger;
  }
  return nullptr;
}

void PruneDeadTriggers() {
  TArray<FTrigger>& List = Triggers();
  List.erase(std::remove_if(List.begin(), List.end(), [](const FTrigger& T) { return !T.Component.IsValid(); }), List.end());
}

bool ListensStill(const UShapeComponent* Component, FDelegateHandle Handle) {
  const FTrigger* Trigger = FindTrigger(Component);
  if (!Trigger) return false;
  return std::any_of(Trigger->Listeners.begin(), Trigger->Listeners.end(),
                     [&](const FListener& L) { return L.Handle == Handle; });
}

// A conservative reach of a shape from its location.
double ReachOf(const UShapeComponent* Shape) {
  // The length of the extent vector covers a box's corners: half extents 30, 40, 0 give 50. A
  // sphere of radius 100 gives about 173, more than it needs, which costs at most a spare test.
  return GetCollisionShape(Shape).Extent.Size();
}

}  // namespace

FDelegateHandle AddBeginOverlap(UShapeComponent* Trigger, FComponentBeginOverlap Listener) {
  if (!IsValid(Trigger) || !Listener) return FDelegateHandle();
  // Pruning comes before the lookup because erasing entries would shift the one Found points to.
  PruneDeadTriggers();
  FTrigger* Found = FindTrigger(Trigger);
  if (!Found) {
    Triggers().push_back(FTrigger{Trigger, {}, {}});
    // Taken after the push, which may move the whole list to new memory.
    Found = &Triggers().back();
  }
  FDelegateHandle Handle(FDelegateHandle::GenerateNewHandle);
  Found->Listeners.push_back({Handle, std::move(Listener)});
  return Handle;
}

void RemoveBeginOverlap(UShapeComponent* Trigger, FDelegateHandle Handle) {
  FTrigger* Found = FindTrigger(Trigger);
  if (!Found) return;
  TArray<FListener>& Listeners = Found->Listeners;
  Listeners.erase(std::remove_if(Listeners.begin(), Listeners.end(), [&](const FListener& L) { return L.Handle == Handle; }),
                  Listeners.end());
  // The entry goes with its last listener, and so does its overlap list; Found and Listeners
  // dangle from here on.
  if (Listeners.empty()) ForgetShape(Trigger);
}

bool HasBeginOverlap(const UShapeComponent* Trigger) {
  const FTrigger* Found = FindTrigger(Trigger);
  return Found && !Found->Listeners.empty();
}

void UpdateOverlaps(UShapeComponent* Trigger) {
  FTrigger* Found = FindTrigger(Trigger);
  if (!Found || !IsValid(Trigger) || !Trigger->IsRegistered()) return;
  UWorld* World = Trigger->GetWorld();
  TArray<TWeakObjectPtr<UPrimitiveComponent>> Now;
  // With events or query collision switched off, Now stays empty and the stored list is cleared,
  // so shapes still inside are announced again at the first test after switching back on.
  if (World && Trigger->GetGenerateOverlapEvents() && Trigger->IsQueryCollisionEnabled()) {
    FCollisionQueryParams Params;
    Params.AddIgnoredComponent(Trigger);
    Params.bIgnoreBlocks = true;
    TArray<FOverlapResult> Results;
    OverlapMultiByChannel(World, Results, Trigger->GetComponentLocation(), Trigger->GetComponentQuat(), Trigger->ObjectType,
                          GetCollisionShape(Trigger), Params, FCollisionResponseParams(Trigger->Responses));
    for (const FOverlapResult& Result : Results) {
      UPrimitiveComponent* Other = Result.GetComponent();
      if (!Other || Result.bBlockingHit || !Other->GetGenerateOverlapEvents()) continue;
      // Shapes of one actor do not trigger each other.
      if (Other->GetOwner() == Trigger->GetOwner()) continue;
      Now.push_back(Other);
    }
  }
  TArray<UPrimitiveComponent*> Began;
  for (const TWeakObjectPtr<UPrimitiveComponent>& Other : Now) {
    // Compared with the old list, so this has to run before that list is replaced.
    if (std::find(Found->Overlapping.begin(), Found->Overlapping.end(), Other) == Found->Overlapping.end()) {
      Began.push_back(Other.Get());
    }
  }
  // Stored before any listener runs: a listener that moves a shape and so tests this trigger again
  // finds the newcomers already listed and does not announce them twice. Shapes that left drop out
  // here, so their return counts as new.
  Found->Overlapping = std::move(Now);
  if (Began.empty()) return;

  // Listeners may add or remove triggers (the list moves), destroy the trigger's actor or other
  // shapes: each call re-checks that it still applies.
  const TArray<FListener> Listeners = Found->Listeners;
  const TWeakObjectPtr<UShapeComponent> WeakTrigger(Trigger);
  const FHitResult NoSweep;
  for (UPrimitiveComponent* RawOther : Began) {
    const TWeakObjectPtr<UPrimitiveComponent> Other(RawOther);
    for (const FListener& Listener : Listeners) {
      UShapeComponent* Live = WeakTrigger.Get();
      // The copied list still holds a listener that an earlier call removed, so its handle is
      // looked up afresh. One added meanwhile is not in the copy and is not called in this round.
      if (!Live || !Live->IsRegistered() || !Other.IsValid() || !ListensStill(Live, Listener.Handle)) continue;
      Listener.Call(Live, Other->GetOwner(), Other.Get(), 0, false, NoSweep);
    }
  }
}

void NotifyShapeMoved(UShapeComponent* Shape) {
  if (Triggers().empty() || !Shape) return;
  const UWorld* World = Shape->GetWorld();
  const FVector Where = Shape->GetComponentLocation();
  const double Reach = ReachOf(Shape);
  // Collect first: an update may call listeners that change the list.
  TArray<TWeakObjectPtr<UShapeComponent>> Near;
  for (const FTrigger& Trigger : Triggers()) {
    UShapeComponent* Component = Trigger.Component.Get();
    if (!Component || Component->GetWorld() != World) continue;
    // A shape that jumped far away must still be tested against triggers that list it; otherwise
    // it would stay listed and its return would go unannounced.
    const bool bWasOverlapping = std::find(Trigger.Overlapping.begin(), Trigger.Overlapping.end(),
                                           TWeakObjectPtr<UPrimitiveComponent>(Shape)) != Trigger.Overlapping.end();
    // Compares centre distance with the summed reaches: 50 and 17 keep a trigger up to 67 away.
    // The exact test is left to UpdateOverlaps.
    if (Component == Shape || bWasOverlapping ||
        FVector::Dist(Component->GetComponentLocation(), Where) <= ReachOf(Component) + Reach) {
      Near.push_back(Component);
    }
  }
  // Earlier updates may have destroyed a component or removed its trigger; the weak pointer covers
  // the first, the lookup in UpdateOverlaps the second.
  for (const TWeakObjectPtr<UShapeComponent>& Component : Near) {
    if (UShapeComponent* Live = Component.Get()) UpdateOverlaps(Live);
  }
}

void ForgetShape(UShapeComponent* Shape) {
  TArray<FTrigger>& List = Triggers();
  List.erase(std::remove_if(List.begin(), List.end(),
                            [&](const FTrigger& T) { return !T.Component.IsValid() || T.Component.Get() == Shape; }),
             List.end());
}

}  // namespace QD::Physics
