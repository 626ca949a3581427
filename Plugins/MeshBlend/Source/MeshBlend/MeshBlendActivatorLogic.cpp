/*
 * Moves actors through a chain of resumable queues: levels yield actors, actors become processing
 * items, and eligible items become entries with bounds that wait for the value processor. Tick
 * drives the chain in a fixed order and stops at the first step that runs out of time, while read
 * positions and indices in the object remember where to go on. The entry queue is walked in two
 * alternating stages, one estimating the nearest distance and one processing what lies within it.
 * PendingActors keeps an actor from being queued twice along the level and spawn paths, so a path
 * that drops or finishes an actor must also erase its mark.
 */
#include "MeshBlendActivatorLogic.h"

#include <cmath>
#include <limits>

#include "Core/Console.h"
#include "Core/Threading.h"
#include "Framework/StaticMeshComponent.h"
#include "MeshBlendProcessor.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/Actor.h"
#include "World/Level.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UMeshBlendActivatorLogic, MeshBlend) {
  QD_PROPERTY(R, ProcessBudget, CPF_Transient);
  QD_PROPERTY(R, IsBlendingEnabled, CPF_Transient);
  QD_PROPERTY(R, MeshBlendProcessor, CPF_Transient);
  QD_PROPERTY(R, CurrentMaxRadius, CPF_Transient);
  QD_PROPERTY(R, IsInitialized, CPF_Transient);
}

namespace {
TAutoConsoleVariable<bool> CVarMeshBlendEnable("r.MeshBlend.Enable", true, "Enable/Disable the Activator.");
TAutoConsoleVariable<float> CVarMeshBlendProcessBudget("r.MeshBlend.ProcessBudget", 0.3f, "..");
TAutoConsoleVariable<bool> CVarMeshBlendPCG("r.MeshBlend.PCG", true,
                                            "Enable/Disable helper functions that hook into PCG systems.");

// Stands for "no radius found yet". Its square overflows to infinity in float, so a finite
// weighted distance passes the first comparison in FindDistance.
constexpr float Unbounded = std::numeric_limits<float>::max();

bool IsPastDeadline(double Deadline) { return Deadline < FPlatformTime::Seconds(); }
bool IsLive(const AActor* Actor) { return IsValid(Actor) && !Actor->IsActorBeingDestroyed(); }

const UClass* LandscapeProxyClass() {
  // The landscape area registers the class when it is linked; a world without it has none.
  static const UClass* Found = nullptr;
  // Only a successful lookup is kept; while the class is absent each call searches again, so a
  // class registered later is still picked up.
  if (!Found) Found = FindClassByName(FName("LandscapeProxy"));
  return Found;
}

double ActorLastRenderTime(const AActor* Actor) {
  // Without primitive components the result stays far in the past, which WeightedSquaredDistance
  // then caps like an actor not rendered for ten seconds.
  double Latest = -1000.0;
  bool bAny = false;
  Actor->ForEachComponent(false, [&](UActorComponent* Component) {
    if (const auto* Primitive = Cast<UPrimitiveComponent>(Component)) {
      // The first primitive replaces the starting value outright, even with an older time; only
      // later ones are compared.
      Latest = bAny ? std::max(Latest, Primitive->LastRenderTime) : Primitive->LastRenderTime;
      bAny = true;
    }
  });
  return Latest;
}

// The box around one instanced component's instances, or its own bounds.
void AddComponentBounds(UStaticMeshComponent* Component, FBox& Box) {
  auto* Instanced = Cast<UInstancedStaticMeshComponent>(Component);
  const UStaticMesh* Mesh = Component->GetStaticMesh();
  // Per-instance boxes need both instances and a valid mesh box; otherwise the component's own
  // bounds are used, and skipped if invalid.
  if (!Instanced || !Mesh || !Mesh->LocalBounds.IsValid) {
    const FBox Bounds = Component->CalcBounds();
    if (Bounds.IsValid) Box += Bounds;
    return;
  }
  for (int32 Index = 0; Index < Instanced->GetInstanceCount(); ++Index) {
    FTransform T;
    Instanced->GetInstanceTransform(Index, T, true);
    Box += T.TransformPosition(Mesh->LocalBounds.Min);
    Box += T.TransformPosition(Mesh->LocalBounds.Max);
    Box += T.TransformPosition(FVector(Mesh->LocalBounds.Min.X, Mesh->LocalBounds.Max.Y, Mesh->LocalBounds.Min.Z));
    Box += T.TransformPosition(FVector(Mesh->LocalBounds.Max.X, Mesh->LocalBounds.Min.Y, Mesh->LocalBounds.Max.Z));
  }
}
}  // namespace

namespace MeshBlend {
float GetProcessBudgetSetting() {
  const float Budget = CVarMeshBlendProcessBudget.GetValueOnGameThread();
  // Negative, infinite and NaN settings become 0. A zero budget still advances the work, because
  // the loops check the deadline only after a first step.
  return std::isfinite(Budget) && Budget > 0.0f ? Budget : 0.0f;
}
bool IsEnabledSetting() { return CVarMeshBlendEnable.GetValueOnGameThread(); }
}  // namespace MeshBlend

// ---- Pooled actors --------------------------------------------------------------------------

void FMeshBlendPooledActors::Add(AActor* Actor) {
  const TWeakObjectPtr<AActor> Key(Actor);
  // Adding the same actor again is harmless but costs a linear search of the queue.
  if (Queue.ContainsIf([&](const TWeakObjectPtr<AActor>& Entry) { return Entry == Key; })) return;
  Queue.Append(Key);
}

bool FMeshBlendPooledActors::Process(double Deadline) {
  // The counter runs 1 to 99 and then 0, so the first walk happens on the hundredth call. The
  // other calls report success at once and let Tick go on. A walk cut short by the deadline keeps
  // its position but also waits for the next hundredth call.
  CallCounter = (CallCounter + 1) % 100;
  if (CallCounter != 0) return true;
  bool bMadeProgress = false;
  while (TWeakObjectPtr<AActor>* Entry = Queue.Read()) {
    // At least one entry is handled per walk, however late it starts, so the queue can't stall.
    // Stepping back makes the unread entry the next one to be read.
    if (bMadeProgress && IsPastDeadline(Deadline)) {
      Queue.StepBack();
      return false;
    }
    bMadeProgress = true;
    AActor* Actor = Entry->Get();
    if (!IsLive(Actor)) {
      Queue.RemoveCurrent();
      // The index belonged to the removed actor; left as it was, it would skip the first
      // components of the next one.
      NextComponentIndex = 0;
      continue;
    }
    bool bExhausted = false;
    const bool bChanged = CheckActor(Actor, Deadline, bExhausted);
    // Reported even if the deadline interrupted the component walk, since the components already
    // checked have had their new counts stored and won't report again.
    if (bChanged && OnActorChanged) OnActorChanged(Actor);
    if (bExhausted) {
      // Keeps this actor as the next entry, to match the component index that CheckActor saved.
      Queue.StepBack();
      return false;
    }
  }
  Queue.ResetReadPosition();
  return true;
}

bool FMeshBlendPooledActors::CheckActor(AActor* Actor, double Deadline, bool& bOutExhausted) {
  TArray<UStaticMeshComponent*> Components;
  Actor->GetComponents(Components);
  bool bChanged = false;
  bool bMadeProgress = false;
  // The component list is gathered anew on each call, and the saved index is just a position in
  // it. If the list has shrunk below that index, the loop doesn't run and the index returns to 0.
  for (int32 Index = std::max(NextComponentIndex, 0); Index < Num(Components); ++Index) {
    if (bMadeProgress && IsPastDeadline(Deadline)) {
      NextComponentIndex = Index;
      bOutExhausted = true;
      return bChanged;
    }
    bMadeProgress = true;
    bChanged |= CheckComponent(Components[static_cast<size_t>(Index)]);
  }
  NextComponentIndex = 0;
  return bChanged;
}

bool FMeshBlendPooledActors::CheckComponent(UStaticMeshComponent* Component) {
  if (!IsValid(Component)) return false;
  const auto* Instanced = Cast<UInstancedStaticMeshComponent>(Component);
  // A plain mesh component counts as 1, so after its first sighting it reports no further change.
  const int32 Count = Instanced ? Instanced->GetInstanceCount() : 1;
  const TWeakObjectPtr<UStaticMeshComponent> Key(Component);
  auto It = BoundMeshComponents.find(Key);
  if (It == BoundMeshComponents.end()) {
    BoundMeshComponents[Key] = Count;
    // On first sight the component counts as changed only if it doesn't carry the processed tag
    // yet.
    return !Contains(Component->ComponentTags, MeshBlendTags::HasPrimitiveData);
  }
  if (It->second == Count) return false;
  // Storing the new count makes the change fire once. Going from 10 to 12 instances stores 12,
  // drops the processed tag and returns true; the next check finds 12 and returns false.
  It.value() = Count;
  MeshBlend::RemoveAllTags(Component->ComponentTags, MeshBlendTags::HasPrimitiveData);
  return true;
}

void FMeshBlendPooledActors::Reset() {
  // Forgets the actors and the known instance counts but keeps OnActorChanged, so actors must be
  // added again while the callback needs no new setup.
  Queue.Reset();
  CallCounter = 0;
  NextComponentIndex = 0;
  BoundMeshComponents.clear();
}

bool FMeshBlendPCGHelper::IsPCGActor(const AActor* Actor) {
  if (!CVarMeshBlendPCG.GetValueOnGameThread() || !Actor) return false;
  if (!bResolved) {
    // Set before the lookup, so a failed search is remembered too and not repeated for each actor.
    // Both classes must be found, or no actor qualifies.
    bResolved = true;
    VolumeClass = FindClassByPath("/Script/PCG.PCGVolume");
    PartitionActorClass = FindClassByPath("/Script/PCG.PCGPartitionActor");
    bValid = VolumeClass && PartitionActorClass;
  }
  return bValid && (Actor->IsA(VolumeClass) || Actor->IsA(PartitionActorClass));
}

// ---- Logic ----------------------------------------------------------------------------------

void UMeshBlendActivatorLogic::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // Reports the processor to the garbage collector, which could otherwise free it while this
  // object still uses it.
  Collector.AddReferencedObject(MeshBlendProcessor);
}

void UMeshBlendActivatorLogic::Initialize(UWorld* InWorld) {
  // Must be set before the levels are walked below, because OnLevelAdded ignores levels whose
  // world differs from it.
  World = InWorld;
  MeshBlendProcessor = NewObject<UMeshBlendProcessor>(this);
  MeshBlendProcessor->SetCounters(7, 70, 133, 196);
  // The callback holds the logic weakly and checks it on each call, so it neither keeps the object
  // alive nor touches it after destruction.
  PooledActors.OnActorChanged = [WeakThis = TWeakObjectPtr<UMeshBlendActivatorLogic>(this)](AActor* Actor) {
    UMeshBlendActivatorLogic* Self = WeakThis.Get();
    if (!Self || !IsLive(Actor)) return;
    MeshBlend::RemoveAllTags(Actor->Tags, MeshBlendTags::HasPrimitiveData);
    const TWeakObjectPtr<AActor> Key(Actor);
    // This path bypasses PendingActors, so the entry queue itself is searched to avoid a second
    // entry for the actor.
    if (Self->ActorQueue.ContainsIf([&](const FMeshBlendActorInformation& Entry) { return Entry.Actor == Key; })) return;
    Self->ActorQueue.Append(MakeActorInformation(Actor));
  };
  CurrentMaxRadius = Unbounded;
  CurrentProcessStage = EMeshBlendProcessStage::FindDistance;
  if (InWorld) {
    // The weak binding ties the handler to this object's lifetime, so a spawn after its
    // destruction doesn't reach it.
    ActorSpawnedHandle = InWorld->AddOnActorSpawnedHandler(
        FOnActorSpawned::FDelegate::CreateWeakLambda(this, [this](AActor* Actor) { OnActorSpawned(Actor); }));
  }
  LevelAddedHandle = FWorldDelegates::LevelAddedToWorld.AddWeakLambda(
      this, [this](ULevel* Level, UWorld* LevelWorld) { OnLevelAdded(Level, LevelWorld); });
  LevelRemovedHandle = FWorldDelegates::LevelRemovedFromWorld.AddWeakLambda(
      this, [this](ULevel* Level, UWorld* LevelWorld) { OnLevelRemoved(Level, LevelWorld); });
  if (InWorld) {
    // Levels already in the world send no event any more, so they go through the same handler by
    // hand. KnownLevels filters a level that arrives both ways.
    for (ULevel* Level : InWorld->GetLevels()) OnLevelAdded(Level, InWorld);
  }
  // Set last, because Tick does nothing until it is true.
  IsInitialized = true;
}

void UMeshBlendActivatorLogic::Deinitialize() {
  IsInitialized = false;
  Reset();
  FWorldDelegates::LevelAddedToWorld.Remove(LevelAddedHandle);
  FWorldDelegates::LevelRemovedFromWorld.Remove(LevelRemovedHandle);
  // The world is held weakly and may already be gone, in which case there is no handler left to
  // remove. The level delegates are global and are unhooked either way.
  if (UWorld* Current = World.Get()) Current->RemoveOnActorSpawnedHandler(ActorSpawnedHandle);
  LevelAddedHandle = FDelegateHandle();
  LevelRemovedHandle = FDelegateHandle();
  ActorSpawnedHandle = FDelegateHandle();
}

bool UMeshBlendActivatorLogic::IsPending(const AActor* Actor) const {
  // The cast only serves to build a lookup key; the actor isn't changed.
  return PendingActors.contains(TWeakObjectPtr<AActor>(const_cast<AActor*>(Actor)));
}

void UMeshBlendActivatorLogic::RefreshActor(AActor* Actor, bool bSoftReset) {
  if (!IsLive(Actor)) return;
  // With an old mark in place EnqueueItem would drop the request as a duplicate. An item queued
  // earlier for the same actor stays in its queue.
  PendingActors.erase(TWeakObjectPtr<AActor>(Actor));
  EnqueueItem({Actor, true, bSoftReset, true});
}

void UMeshBlendActivatorLogic::RefreshAll(UWorld* InWorld, bool bSoftReset) {
  IsBlendingEnabled = true;
  // Emptying the queues first keeps old entries from duplicating those added below. KnownLevels is
  // emptied too, so a level skipped here as invisible is queued when it is added to the world
  // later.
  Reset();
  if (!InWorld) return;
  for (ULevel* Level : InWorld->GetLevels()) {
    if (!IsValid(Level) || !Level->bIsVisible) continue;
    for (AActor* Actor : Level->GetLiveActors()) {
      // Runs at once for each actor, outside the tick budget, so a large world pays the whole cost
      // in this call. Only the later distance and value work is spread over ticks.
      if (IsLive(Actor)) ProcessItem({Actor, true, bSoftReset, true});
    }
  }
}

void UMeshBlendActivatorLogic::Disable() {
  IsBlendingEnabled = false;
  Reset();
}

void UMeshBlendActivatorLogic::Reset() {
  KnownLevels.clear();
  PendingActors.clear();
  ActorQueue.Reset();
  ItemQueue.Reset();
  LevelQueue.Reset();
  // The index points into the level at the head of LevelQueue, so the two must be cleared
  // together.
  LevelActorIndex = 0;
  PooledActors.Reset();
  CurrentProcessStage = EMeshBlendProcessStage::FindDistance;
  CurrentMaxRadius = Unbounded;
  // The processor doesn't exist until Initialize has run.
  if (MeshBlendProcessor) MeshBlendProcessor->Reset();
}

bool UMeshBlendActivatorLogic::IsActorEligible(const AActor* Actor) {
  if (!Actor) return false;
  if (const UClass* Landscape = LandscapeProxyClass(); Landscape && Actor->IsA(Landscape)) return false;
  EAutoBlendOption Option = EAutoBlendOption::Disabled;
  // An option on the actor itself is final: Disabled here excludes the actor whatever its
  // components say. Components are consulted only when the actor has no option.
  if (MeshBlend::FindActorOption(Actor, Option)) return Option != EAutoBlendOption::Disabled;
  bool bEligible = false;
  Actor->ForEachComponent(false, [&](UActorComponent* Component) {
    // The iteration can't be left early, so once one component qualifies the remaining ones return
    // straight away.
    if (bEligible) return;
    UStaticMeshComponent* Mesh = MeshBlend::AsMeshComponent(Component);
    if (!IsValid(Mesh)) return;
    EAutoBlendOption ComponentOption = EAutoBlendOption::Disabled;
    if (MeshBlend::FindOptionTag(Mesh->ComponentTags, ComponentOption) && ComponentOption != EAutoBlendOption::Disabled) {
      bEligible = true;
      return;
    }
    bEligible = MeshBlend::FindMeshUserDataOption(Mesh, ComponentOption);
  });
  return bEligible;
}

void UMeshBlendActivatorLogic::EnqueueItem(const FMeshBlendActorProcessingItem& Item) {
  AActor* Actor = Item.Actor.Get();
  if (!IsLive(Actor)) return;
  // The set insertion doubles as the duplicate test: it fails when the actor is already marked,
  // and the item is dropped.
  if (!PendingActors.insert(Item.Actor).second) return;
  ItemQueue.Append(Item);
}

// The bounds are measured once, here, so later distance checks use the place and size the actor
// had when it was queued.
void UMeshBlendActivatorLogic::AppendActorInformation(AActor* Actor) { ActorQueue.Append(MakeActorInformation(Actor)); }

void UMeshBlendActivatorLogic::ProcessItem(const FMeshBlendActorProcessingItem& Item) {
  AActor* Actor = Item.Actor.Get();
  if (!IsLive(Actor)) return;
  // The reset must come first: it removes the processed tag, which would otherwise make the
  // refresh below treat the actor as done.
  if (Item.bReset) ResetActor(Actor, Item.bSoftReset);
  if (Item.bRefresh && IsLive(Actor)) {
    if (Contains(Actor->Tags, MeshBlendTags::HasPrimitiveData)) {
      PendingActors.erase(Item.Actor);
    } else if (IsActorEligible(Actor)) {
      // The pending mark stays on while the entry waits; ProcessActors erases it when the actor is
      // finished or gone.
      AppendActorInformation(Actor);
    } else {
      // An ineligible actor loses its mark, so a later request can queue it once its tags or
      // components have changed.
      PendingActors.erase(Item.Actor);
    }
  }
  // Independent of eligibility, since such an actor may have no suitable components yet and gain
  // them later.
  if (MeshBlendPCGHelper.IsPCGActor(Actor) || Contains(Actor->Tags, MeshBlendTags::PooledActor)) PooledActors.Add(Actor);
}

bool UMeshBlendActivatorLogic::ResetActor(AActor* Actor, bool bSoftReset) {
  // The actor's own tag is the gate: without it the components aren't looked at.
  if (!Contains(Actor->Tags, MeshBlendTags::HasPrimitiveData)) return false;
  MeshBlend::RemoveAllTags(Actor->Tags, MeshBlendTags::HasPrimitiveData);
  TArray<UStaticMeshComponent*> Components;
  Actor->GetComponents(Components);
  bool bHandled = false;
  for (UStaticMeshComponent* Component : Components) {
    if (!IsValid(Component) || !MeshBlend::RemoveAllTags(Component->ComponentTags, MeshBlendTags::HasPrimitiveData)) continue;
    bHandled = true;
    // A soft reset removes only the tags and leaves the written values in place; a hard reset goes
    // on to write them back to zero.
    if (bSoftReset) continue;
    const int32 DataIndex = MeshBlendProcessor->PrimitiveDataIndexHelper.GetComponentIndex(Component);
    if (DataIndex == -1) continue;
    if (auto* Instanced = Cast<UInstancedStaticMeshComponent>(Component)) {
      // Slot DataIndex exists only with DataIndex + 1 floats per instance; index 3 asks for 4.
      MeshBlend::EnsureInstanceCustomData(Instanced, DataIndex + 1);
      for (int32 Instance = 0; Instance < Instanced->GetInstanceCount(); ++Instance) {
        // The last argument holds back the render update for each write; one update after the loop
        // covers all instances.
        Instanced->SetCustomDataValue(Instance, DataIndex, 0.0f, false);
      }
      Instanced->MarkRenderStateDirty();
    } else {
      Component->SetCustomPrimitiveDataFloat(DataIndex, 0.0f);
    }
  }
  return bHandled;
}

FMeshBlendActorInformation UMeshBlendActivatorLogic::MakeActorInformation(AActor* Actor) {
  FBox Box;
  TArray<UStaticMeshComponent*> Components;
  Actor->GetComponents(Components);
  for (UStaticMeshComponent* Component : Components) {
    if (IsValid(Component)) AddComponentBounds(Component, Box);
  }
  FMeshBlendActorInformation Info;
  Info.Actor = Actor;
  if (Box.IsValid) {
    // The sphere encloses the box: corners (0, 0, 0) and (200, 100, 200) give the centre (100, 50,
    // 100) and the radius sqrt(10000 + 2500 + 10000) = 150.
    Info.Bounds.Origin = (Box.Min + Box.Max) * 0.5;
    Info.Bounds.Radius = static_cast<float>(((Box.Max - Box.Min) * 0.5).Size());
  } else {
    // With no valid component box the actor counts as a point at its own location, with radius 0.
    Info.Bounds.Origin = Actor->GetActorLocation();
  }
  return Info;
}

float UMeshBlendActivatorLogic::WeightedSquaredDistance(const UWorld* InWorld, const FMeshBlendActorInformation& Entry,
                                                        const FVector& ViewLocation) {
  const AActor* Actor = Entry.Actor.Get();
  const double SinceRendered = InWorld && Actor ? InWorld->GetTimeSeconds() - ActorLastRenderTime(Actor) : 10.0;
  const FVector D = Entry.Bounds.Origin - ViewLocation;
  // The factor grows from 1 for an actor just rendered to 11 after ten seconds unseen. At 1000
  // units, one rendered a second ago gives 1000000 * 2 = 2000000. An unseen actor thus ranks as if
  // about 3.3 times farther away (the root of 11).
  return static_cast<float>(D.SizeSquared() * (std::min(SinceRendered, 10.0) + 1.0));
}

void UMeshBlendActivatorLogic::Tick(UWorld* InWorld) {
  if (!IsInitialized || !InWorld) return;
  const double Now = FPlatformTime::Seconds();
  // The budget is in milliseconds and the clock in seconds: 0.3 becomes 0.0003. All steps of the
  // tick share this one deadline.
  const double Deadline = Now + ProcessBudget / 1000.0;
  // Without a rendered view there is nothing to measure from, and the whole tick is skipped, level
  // and item queues included.
  if (InWorld->ViewLocationsRenderedLastFrame.empty()) return;
  const FVector ViewLocation = InWorld->ViewLocationsRenderedLastFrame.front();
  // Each step must finish before the next may start, so the distance stages see no half-filled
  // queue. An early return keeps the positions for the next tick.
  if (!ProcessNewLevels(Deadline)) return;
  if (!PooledActors.Process(Deadline)) return;
  if (!ProcessQueue(Deadline)) return;
  if (CurrentProcessStage == EMeshBlendProcessStage::FindDistance) {
    if (!FindDistance(InWorld, ViewLocation, Deadline)) return;
    CurrentProcessStage = EMeshBlendProcessStage::ProcessActors;
  } else {
    if (!ProcessActors(InWorld, ViewLocation, Now, Deadline)) return;
    CurrentProcessStage = EMeshBlendProcessStage::FindDistance;
    // FindDistance only ever lowers the radius, so each new pass must start from the unbounded
    // value.
    CurrentMaxRadius = Unbounded;
  }
  ActorQueue.ResetReadPosition();
}

bool UMeshBlendActivatorLogic::ProcessNewLevels(double Deadline) {
  bool bMadeProgress = false;
  while (TWeakObjectPtr<ULevel>* Entry = LevelQueue.Read()) {
    if (bMadeProgress && IsPastDeadline(Deadline)) {
      LevelQueue.StepBack();
      return false;
    }
    ULevel* Level = Entry->Get();
    if (!IsValid(Level)) {
      LevelQueue.RemoveCurrent();
      LevelActorIndex = 0;
      bMadeProgress = true;
      continue;
    }
    // The level may bring actors nearer than those measured so far, so a running distance or
    // processing pass is given up and starts over.
    CurrentProcessStage = EMeshBlendProcessStage::FindDistance;
    ActorQueue.ResetReadPosition();
    CurrentMaxRadius = Unbounded;
    for (; LevelActorIndex < Num(Level->Actors); ++LevelActorIndex) {
      AActor* Actor = Level->Actors[static_cast<size_t>(LevelActorIndex)].Get();
      if (IsLive(Actor) && !IsPending(Actor)) EnqueueItem({Actor, false, false, true});
      bMadeProgress = true;
      if (IsPastDeadline(Deadline)) {
        // The return skips the loop's own increment; without this the same actor would be visited
        // again on the next tick.
        ++LevelActorIndex;
        LevelQueue.StepBack();
        return false;
      }
    }
    LevelActorIndex = 0;
    LevelQueue.RemoveCurrent();
    bMadeProgress = true;
  }
  LevelQueue.ResetReadPosition();
  return true;
}

bool UMeshBlendActivatorLogic::ProcessQueue(double Deadline) {
  bool bMadeProgress = false;
  while (FMeshBlendActorProcessingItem* Entry = ItemQueue.Read()) {
    if (bMadeProgress && IsPastDeadline(Deadline)) {
      ItemQueue.StepBack();
      return false;
    }
    bMadeProgress = true;
    // A copy, because the queue entry is removed before the item is used.
    const FMeshBlendActorProcessingItem Item = *Entry;
    ItemQueue.RemoveCurrent();
    // A gone actor's item is only dropped; its pending mark goes with it so the set stays flat.
    if (!IsLive(Item.Actor.Get())) {
      PendingActors.erase(Item.Actor);
      continue;
    }
    ProcessItem(Item);
  }
  ItemQueue.ResetReadPosition();
  return true;
}

bool UMeshBlendActivatorLogic::FindDistance(UWorld* InWorld, const FVector& ViewLocation, double Deadline) {
  bool bMadeProgress = false;
  auto FinishPass = [this] {
    ActorQueue.ResetReadPosition();
    // Rounds the radius up to a multiple of 20000: 25000 gives 1.25, then 2, then 40000. The
    // margin helps because the radius comes from a sample. The cap below keeps an unbounded radius
    // within float range.
    const double Rounded = std::ceil(static_cast<double>(CurrentMaxRadius) * 0.00005) * 20000.0;
    CurrentMaxRadius = static_cast<float>(std::min(Rounded, static_cast<double>(Unbounded)));
    return true;
  };
  while (true) {
    FMeshBlendActorInformation* Entry = ActorQueue.Read();
    if (!Entry) return FinishPass();
    if (bMadeProgress && IsPastDeadline(Deadline)) {
      ActorQueue.StepBack();
      return false;
    }
    bMadeProgress = true;
    if (!IsLive(Entry->Actor.Get())) {
      // The mark must be erased while the entry can still be read, before its removal.
      PendingActors.erase(Entry->Actor);
      ActorQueue.RemoveCurrent();
      continue;
    }
    const float W = WeightedSquaredDistance(InWorld, *Entry, ViewLocation);
    if (W < CurrentMaxRadius * CurrentMaxRadius) {
      CurrentMaxRadius = std::sqrt(W);
      // A smaller radius would change nothing, so the pass ends at the minimum: a weighted square
      // of 100000000 gives 10000, which is raised to 20000.
      if (CurrentMaxRadius < MinRadius) {
        CurrentMaxRadius = MinRadius;
        ActorQueue.ResetReadPosition();
        return true;
      }
    }
    // Only one entry in 51 is measured; of 120 live entries these are numbers 0, 51 and 102. The
    // result is an estimate that keeps the pass cheap for long queues.
    for (int32 Skip = 0; Skip < DistanceSampleSkip; ++Skip) {
      if (!ActorQueue.Read()) return FinishPass();
    }
  }
}

bool UMeshBlendActivatorLogic::ProcessActors(UWorld* InWorld, const FVector& ViewLocation, double Now, double Deadline) {
  bool bMadeProgress = false;
  while (FMeshBlendActorInformation* Entry = ActorQueue.Read()) {
    if (bMadeProgress && IsPastDeadline(Deadline)) {
      ActorQueue.StepBack();
      return false;
    }
    bMadeProgress = true;
    AActor* Actor = Entry->Actor.Get();
    if (!IsLive(Actor)) {
      // The processor may have stopped partway through this actor, and that position must not
      // carry over to the next one.
      MeshBlendProcessor->ResetResumePosition();
      PendingActors.erase(Entry->Actor);
      ActorQueue.RemoveCurrent();
      continue;
    }
    // Far entries stay queued and pending; they are just passed over until their time comes.
    if (Entry->SkipCheckingUntil > Now) continue;
    const float W = WeightedSquaredDistance(InWorld, *Entry, ViewLocation);
    // With a bounds radius of 150 and a search radius of 20000, entries nearer than 20150 are
    // processed. Those beyond 60150 rest for five seconds, and those between are checked again on
    // the next pass. Distances are weighted and compared as squares.
    const float R = Entry->Bounds.Radius + CurrentMaxRadius;
    const float Far = R + FarMargin;
    if (W > Far * Far) {
      Entry->SkipCheckingUntil = Now + FarRecheckSeconds;
      continue;
    }
    if (W >= R * R) continue;
    if (!MeshBlendProcessor->ProcessActor(Actor, Deadline, false)) {
      // An unfinished actor keeps its entry and is the next one read.
      ActorQueue.StepBack();
      return false;
    }
    // Copied out because the entry is gone after RemoveCurrent, while the mark still has to be
    // erased.
    const TWeakObjectPtr<AActor> Key = Entry->Actor;
    ActorQueue.RemoveCurrent();
    PendingActors.erase(Key);
  }
  ActorQueue.ResetReadPosition();
  return true;
}

void UMeshBlendActivatorLogic::OnActorSpawned(AActor* Actor) {
  if (!IsLive(Actor) || IsPending(Actor)) return;
  // Only queues the actor; its tags and components are examined in a later Tick.
  EnqueueItem({Actor, false, false, true});
}

void UMeshBlendActivatorLogic::OnLevelAdded(ULevel* Level, UWorld* InWorld) {
  // The level delegates fire for all worlds in the process, so events of other worlds are filtered
  // out here.
  if (!IsValid(Level) || !IsValid(InWorld) || InWorld != World.Get()) return;
  if (!KnownLevels.insert(TWeakObjectPtr<ULevel>(Level)).second) return;
  LevelQueue.Append(TWeakObjectPtr<ULevel>(Level));
}

void UMeshBlendActivatorLogic::OnLevelRemoved(ULevel* Level, UWorld* InWorld) {
  if (!IsValid(Level) || !IsValid(InWorld) || InWorld != World.Get()) return;
  // Forgetting the level lets it be queued again if it streams back in.
  KnownLevels.erase(TWeakObjectPtr<ULevel>(Level));
}
