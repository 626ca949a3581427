#include "QD_InteractionSubsystem.h"

#include <algorithm>

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/CollisionProfile.h"
#include "Physics/ShapeComponent.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FInteractableCollisionSettings, QDInteraction) { QD_PROPERTY(R, CollisionChannel, CPF_Edit | CPF_BlueprintVisible); }
QD_IMPLEMENT_CLASS(UQD_InteractionSubsystem, QDInteraction) { QD_PROPERTY(R, ActorPool, CPF_Transient); }

namespace QD_Interaction {
namespace {
const FName CustomProfile("Custom");
}

// A static mesh on the "Custom" profile keeps its responses in its body instance, so they are read
// from there; everything else goes through the general lookup.
FCollisionResponseContainer GetResponses(const UPrimitiveComponent* Component) {
  if (const auto* Mesh = Cast<UStaticMeshComponent>(Component); Mesh && Mesh->GetCollisionProfileName() == CustomProfile) {
    return Mesh->BodyInstance.Responses;
  }
  return QD::Physics::GetCollisionResponseToChannels(Component);
}

void SetResponses(UPrimitiveComponent* Component, const FCollisionResponseContainer& Responses) {
  if (auto* Shape = Cast<UShapeComponent>(Component)) {
    Shape->Responses = Responses;
  } else if (auto* Mesh = Cast<UStaticMeshComponent>(Component)) {
    // Saves the object type that the named profile stood for. Once the mesh is on "Custom",
    // GetObjectType reads the body instance, so this must happen before the switch.
    if (Mesh->GetCollisionProfileName() != CustomProfile) Mesh->BodyInstance.ObjectType = GetObjectType(Mesh);
    Mesh->BodyInstance.Responses = Responses;
    Mesh->BodyInstance.SetCollisionProfileName(CustomProfile);
  }
  // Per-channel responses of their own make the profile "Custom", as the engine does.
  if (Component) Component->SetCollisionProfileName(CustomProfile, false);
}

ECollisionChannel GetObjectType(const UPrimitiveComponent* Component) {
  if (const auto* Mesh = Cast<UStaticMeshComponent>(Component); Mesh && Mesh->GetCollisionProfileName() == CustomProfile) {
    return Mesh->BodyInstance.ObjectType;
  }
  return QD::Physics::GetCollisionObjectType(Component);
}

void SetObjectType(UPrimitiveComponent* Component, ECollisionChannel Channel) {
  if (auto* Shape = Cast<UShapeComponent>(Component)) {
    Shape->SetCollisionObjectType(Channel);
  } else if (auto* Mesh = Cast<UStaticMeshComponent>(Component)) {
    // The counterpart of the step in SetResponses: the responses of the old profile are copied to
    // the body before "Custom" makes the body their source.
    if (Mesh->GetCollisionProfileName() != CustomProfile) Mesh->BodyInstance.Responses = GetResponses(Mesh);
    Mesh->BodyInstance.ObjectType = Channel;
    Mesh->BodyInstance.SetCollisionProfileName(CustomProfile);
    Mesh->SetCollisionProfileName(CustomProfile, false);
  }
}
}  // namespace QD_Interaction

using namespace QD_Interaction;

void UQD_InteractionSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  ActorPool = NewObject<UQD_InteractableFoliageActorPool>(this, "InteractableFoliageActorPool");
}

void UQD_InteractionSubsystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(ActorPool);
  for (auto& [Component, Snapshots] : MeshInstanceCollisions) {
    for (auto& [Index, Actor] : Snapshots.InteractableFoliage) Collector.AddReferencedObject(Actor);
  }
}

// Puts a component back to its recorded state. Does nothing if the component is gone or if no body
// was ever changed.
void UQD_InteractionSubsystem::RestoreSnapshot(const FCollisionSnapshot& Snapshot) {
  UPrimitiveComponent* Component = Snapshot.Component.Get();
  if (!IsValid(Component) || Snapshot.AppliedBodies.empty()) return;
  const FSnapshotCollisionConfig& Config = Snapshot.Config;
  if (!Config.ProfileName.IsNone() && Config.ProfileName != FName("Custom")) {
    // A named profile brings back responses and object type together. Overlap events and the
    // enabled state are set after it, so that the recorded values have the last word.
    Component->SetCollisionProfileName(Config.ProfileName, true);
    if (auto* Mesh = Cast<UStaticMeshComponent>(Component)) Mesh->BodyInstance.SetCollisionProfileName(Config.ProfileName);
    Component->SetGenerateOverlapEvents(Config.bGenerateOverlapEvents);
    Component->SetCollisionEnabled(Config.CollisionEnabled);
    return;
  }
  SetResponses(Component, Config.Responses);
  Component->SetCollisionEnabled(Config.CollisionEnabled);
  if (auto* Mesh = Cast<UStaticMeshComponent>(Component)) Mesh->BodyInstance.SetCollisionEnabled(Config.CollisionEnabled);
  Component->SetGenerateOverlapEvents(Config.bGenerateOverlapEvents);
  // Checked last, because SetResponses may itself write the object type while moving a mesh to
  // "Custom".
  if (GetObjectType(Component) != Config.ObjectType) SetObjectType(Component, Config.ObjectType);
}

// Makes one body block the channel, at most once per snapshot. A BodyIndex of -1 means the
// component as a whole.
void UQD_InteractionSubsystem::ApplyCollisionToBody(FCollisionSnapshot& Snapshot, ECollisionChannel Channel, int32 BodyIndex) {
  UPrimitiveComponent* Component = Snapshot.Component.Get();
  if (!IsValid(Component) || Snapshot.AppliedBodies.count(BodyIndex) > 0) return;
  const ECollisionEnabled::Type Recorded = Snapshot.Config.CollisionEnabled;
  if (!CollisionEnabledHasQuery(Recorded)) {
    // Adds queries without losing physics: NoCollision becomes QueryOnly and PhysicsOnly becomes
    // QueryAndPhysics. The recorded state is used, not the current one.
    const ECollisionEnabled::Type WithQuery =
        Recorded == ECollisionEnabled::NoCollision    ? ECollisionEnabled::QueryOnly
        : Recorded == ECollisionEnabled::PhysicsOnly ? ECollisionEnabled::QueryAndPhysics
                                                     : Recorded;
    auto* Mesh = Cast<UStaticMeshComponent>(Component);
    if (FBodyInstance* Body = Mesh ? Mesh->GetBodyInstance(NAME_None, true, BodyIndex) : nullptr) {
      Body->SetCollisionEnabled(WithQuery, true);
    }
    if (BodyIndex == -1) Component->SetCollisionEnabled(WithQuery);
  }
  if (auto* Mesh = Cast<UStaticMeshComponent>(Component); Mesh && !Mesh->IsPhysicsStateCreated()) {
    // Without physics state a trace has nothing to hit, so it is created here, and a hierarchical
    // mesh also has its instance tree brought up to date.
    Mesh->CreatePhysicsState();
    if (auto* Tree = Cast<UHierarchicalInstancedStaticMeshComponent>(Mesh); IsValid(Tree)) Tree->BuildTreeIfOutdated(true, true);
  }
  FCollisionResponseContainer Responses = GetResponses(Component);
  // Only this channel changes; the other responses are written back as they were read.
  Responses.SetResponse(Channel, ECR_Block);
  SetResponses(Component, Responses);
  Component->SetGenerateOverlapEvents(true);
  // RestoreSnapshot skips a snapshot with no applied body, so this mark is what makes the change
  // reversible.
  Snapshot.AppliedBodies.insert(BodyIndex);
}

// The array is the whole wanted set, not an addition to it: actors left out are restored and
// forgotten, and an empty array restores all of them.
void UQD_InteractionSubsystem::ApplyCollisionToActor(const TArray<AActor*>& InActorsToApplyCollisionTo,
                                                     const FInteractableCollisionSettings& CollisionSettings) {
  for (auto It = ActorCollisions.begin(); It != ActorCollisions.end();) {
    if (Contains(InActorsToApplyCollisionTo, It->first)) {
      ++It;
      continue;
    }
    for (const FCollisionSnapshot& Snapshot : It->second.Snapshots) RestoreSnapshot(Snapshot);
    It = ActorCollisions.erase(It);
  }
  ActorCollisions.reserve(InActorsToApplyCollisionTo.size());
  const ECollisionChannel Channel = CollisionSettings.CollisionChannel.GetValue();
  for (AActor* Actor : InActorsToApplyCollisionTo) {
    if (!IsValid(Actor)) continue;
    TArray<UPrimitiveComponent*> Primitives;
    Actor->GetComponents(Primitives);
    std::erase_if(Primitives, [](const UPrimitiveComponent* C) { return !IsValid(C) || !C->IsVisible(); });
    if (Primitives.empty()) continue;
    // The entry is made even if every component already blocks the channel and no snapshot
    // follows. FilterTraceResultByValidSnapshots looks for this entry, so such an actor still
    // passes.
    FCollisionSnapshots& Entry = ActorCollisions[Actor];
    const bool bAlready = std::any_of(Entry.Snapshots.begin(), Entry.Snapshots.end(),
                                      [](const FCollisionSnapshot& S) { return S.AppliedBodies.count(-1) > 0; });
    // An actor that stays in the set keeps what it was given; recording again would take the
    // changed state for the original.
    if (bAlready) continue;
    for (UPrimitiveComponent* Component : Primitives) {
      // Already blocking, so there is nothing to change or to restore later.
      if (GetResponses(Component).GetResponse(Channel) == ECR_Block) continue;
      auto Found = std::find_if(Entry.Snapshots.begin(), Entry.Snapshots.end(),
                                [Component](const FCollisionSnapshot& S) { return S.Component.Get() == Component; });
      if (Found == Entry.Snapshots.end()) {
        FCollisionSnapshot Snapshot;
        Snapshot.Component = Component;
        // The state has to be recorded before ApplyCollisionToBody alters the component.
        Snapshot.Config.ProfileName = Component->GetCollisionProfileName();
        Snapshot.Config.Responses = GetResponses(Component);
        Snapshot.Config.CollisionEnabled = Component->GetBodyCollisionEnabled();
        Snapshot.Config.ObjectType = GetObjectType(Component);
        Snapshot.Config.bGenerateOverlapEvents = Component->GetGenerateOverlapEvents();
        Entry.Snapshots.push_back(std::move(Snapshot));
        // Adding an element can move the array's storage, so the iterator is taken afresh.
        Found = Entry.Snapshots.end() - 1;
      }
      ApplyCollisionToBody(*Found, Channel, -1);
    }
  }
}

void UQD_InteractionSubsystem::ApplyCollisionToFoliage(TMap<UInstancedStaticMeshComponent*, FMeshInstancedSnapshots>& MeshInstancedSnapshots,
                                                       const FInteractableCollisionSettings&) {
  UQD_InteractableFoliageActorPool* Pool = ActorPool.Get();
  for (auto It = MeshInstancedSnapshots.begin(); It != MeshInstancedSnapshots.end(); ++It) {
    UInstancedStaticMeshComponent* Component = It->first;
    FMeshInstancedSnapshots& Wanted = It.value();
    // An invalid component counts as having no instances, so its wanted list becomes empty and its
    // actors are released.
    Wanted.SanitizeIndices(IsValid(Component) ? Component->GetInstanceCount() : 0);
    FMeshInstancedSnapshots& Current = MeshInstanceCollisions[Component];
    if (!std::is_sorted(Current.Indices.begin(), Current.Indices.end())) std::sort(Current.Indices.begin(), Current.Indices.end());
    // Releasing comes before EnsureActors, so an actor just given back can serve a new index of
    // the same mesh in this call.
    Current.KeepIndicesIn(Wanted, Pool);
    Current.MergeIndices(Wanted);
    Current.EnsureActors(Component, Pool);
  }
  for (auto It = MeshInstanceCollisions.begin(); It != MeshInstanceCollisions.end();) {
    UInstancedStaticMeshComponent* Component = It->first;
    if (IsValid(Component) && MeshInstancedSnapshots.count(Component) > 0) {
      ++It;
      continue;
    }
    // The actors must go back to the pool before the entry that records them is erased.
    It.value().ReleaseAll(Pool);
    It = MeshInstanceCollisions.erase(It);
  }
}

void UQD_InteractionSubsystem::FilterTraceResultByValidSnapshots(TArray<FHitResult>& InOutHitResult) const {
  std::erase_if(InOutHitResult, [this](const FHitResult& Hit) {
    AActor* Actor = Hit.GetActor();
    if (!IsValid(Actor)) return true;
    if (ActorCollisions.count(Actor) > 0) return false;
    const auto* Foliage = Cast<AQD_InteractableFoliage>(Actor);
    return !(Foliage && MeshInstanceCollisions.count(Foliage->InstancedStaticMeshComponent.Get()) > 0);
  });
}

// Also returns actors that needed no change because their components already blocked the channel.
TArray<AActor*> UQD_InteractionSubsystem::GetActorsWithEnabledCollision() const {
  TArray<AActor*> Actors;
  for (const auto& [Actor, Snapshots] : ActorCollisions) Actors.push_back(Actor);
  return Actors;
}
