#include "BtRuntimeSubsystem.h"

#include <algorithm>
#include <cmath>

#include "BtContext.h"
#include "BtDefinition.h"
#include "BtInstance.h"
#include "Core/Prefetch.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_BtComponent.h"
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/World.h"
#include "World/WorldPhases.h"

UBtRuntimeSubsystem* UBtRuntimeSubsystem::Get() {
  return GEngine ? GEngine->GetEngineSubsystem<UBtRuntimeSubsystem>() : nullptr;
}

void UBtRuntimeSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
}

void UBtRuntimeSubsystem::Deinitialize() {
  for (FWorldBrains& Entry : WorldBrains) {
    if (UWorld* World = Entry.World.Get()) World->GetPhases().Remove(Entry.DecisionWork);
    for (FBrainEntry& Brain : Entry.Brains) ClearSteady(Brain);
  }
  for (const TWeakObjectPtr<UQD_BtComponent>& Weak : Components) {
    if (UQD_BtComponent* Component = Weak.Get(true)) {
      Component->bRegisteredWithRuntime = false;
      Component->RuntimeList = INDEX_NONE;
      Component->RuntimeSlot = INDEX_NONE;
    }
  }
  Definitions.clear();
  Components.clear();
  WorldBrains.clear();
  Retired.clear();
}

UBtDefinition* UBtRuntimeSubsystem::GetDefinition(UClass* FactoryClass, FString& OutError) {
  if (!FactoryClass || !FactoryClass->IsChildOf(UBtDefinitionFactory::StaticClass()) ||
      !QDBehaviorTree::IsConcreteClass(FactoryClass)) {
    OutError = "A concrete definition factory is required.";
    return nullptr;
  }
  auto It = Definitions.find(FactoryClass);
  if (It != Definitions.end() && It->second) return It->second;
  if (BuildingFactories.count(FactoryClass)) {
    OutError = "Recursive definition factory invocation.";
    return nullptr;
  }
  BuildingFactories.insert(FactoryClass);
  UBtDefinition* Result = static_cast<UBtDefinitionFactory*>(FactoryClass->GetDefaultObject())->Build();
  BuildingFactories.erase(FactoryClass);
  if (!Result || !IsValid(Result)) {
    OutError = "Definition factory returned null.";
    return nullptr;
  }
  if (!Result->IsCompiled()) {
    OutError = Result->GetLastError();
    return nullptr;
  }
  Definitions[FactoryClass] = Result;
  return Result;
}

void UBtRuntimeSubsystem::InvalidateDefinitions() {
  Definitions.clear();
  CompactLists();
  const TArray<TWeakObjectPtr<UQD_BtComponent>> Live = Components;
  for (const TWeakObjectPtr<UQD_BtComponent>& Weak : Live) {
    if (UQD_BtComponent* Component = Weak.Get()) Component->RebuildDefinition();
  }
}

UBtRuntimeSubsystem::FWorldBrains* UBtRuntimeSubsystem::FindWorldBrains(const UWorld* World) {
  for (FWorldBrains& Entry : WorldBrains) {
    if (Entry.World.Get() == World) return &Entry;
  }
  return nullptr;
}

void UBtRuntimeSubsystem::RegisterComponent(UQD_BtComponent* Component) {
  if (!Component || Component->bRegisteredWithRuntime) return;
  Component->bRegisteredWithRuntime = true;
  Components.push_back(Component);
  UWorld* World = Component ? Component->GetWorld() : nullptr;
  if (!World) return;
  FWorldBrains* Brains = FindWorldBrains(World);
  if (!Brains) {
    // A list left by a world that is gone serves the new one.
    for (FWorldBrains& Entry : WorldBrains) {
      if (!Entry.World.Get()) Brains = &Entry;
    }
    if (!Brains) Brains = &WorldBrains.emplace_back();
    Brains->World = World;
    for (FBrainEntry& Old : Brains->Brains) {
      ClearSteady(Old);
      if (Old.Brain) Old.Brain->RuntimeSlot = Old.Brain->RuntimeList = INDEX_NONE;
    }
    Brains->Brains.clear();
    AddDecisionWork(*Brains, World);
  }
  Component->RuntimeList = static_cast<int32>(Brains - WorldBrains.data());
  Component->RuntimeSlot = Num(Brains->Brains);
  FBrainEntry& Brain = Brains->Brains.emplace_back();
  Brain.Brain = Component;
  Brain.Actor = Component->GetOwner();
}

void UBtRuntimeSubsystem::ClearSteady(FBrainEntry& Entry) {
  if (!Entry.Steady) return;
  Entry.Steady = nullptr;
  if (UQD_BtComponent* Brain = Entry.Brain) {
    Brain->TickAccumulator = Entry.Accumulator;
    Brain->bInSteadyRecord = false;
  }
}

void UBtRuntimeSubsystem::EnterSteady(FBrainEntry& Entry) {
  UQD_BtComponent* Brain = Entry.Brain;
  Entry.Steady = Brain->InstanceObject;
  Entry.Owner = Brain->OwnerInPlay;
  Entry.Interval = 1.0 / Brain->TickRate;
  Entry.Accumulator = Brain->TickAccumulator;
  Brain->bInSteadyRecord = true;
}

void UBtRuntimeSubsystem::LeaveSteady(UQD_BtComponent* Component) {
  if (!Component) return;
  const int32 List = Component->RuntimeList, Slot = Component->RuntimeSlot;
  if (IsValidIndex(WorldBrains, List) && IsValidIndex(WorldBrains[List].Brains, Slot) &&
      WorldBrains[List].Brains[Slot].Brain == Component) {
    ClearSteady(WorldBrains[List].Brains[Slot]);
  }
  Component->bInSteadyRecord = false;
}

// The lists drop it when they are next compacted (many brains end play together: a list is
// walked once for all of them).
void UBtRuntimeSubsystem::UnregisterComponent(UQD_BtComponent* Component) {
  if (!Component || !Component->bRegisteredWithRuntime) return;
  Component->bRegisteredWithRuntime = false;
  const int32 List = Component->RuntimeList, Slot = Component->RuntimeSlot;
  if (IsValidIndex(WorldBrains, List) && IsValidIndex(WorldBrains[List].Brains, Slot) &&
      WorldBrains[List].Brains[Slot].Brain == Component) {
    ClearSteady(WorldBrains[List].Brains[Slot]);
    WorldBrains[List].Brains[Slot].Brain = nullptr;
  }
  Component->bInSteadyRecord = false;
  Component->RuntimeList = Component->RuntimeSlot = INDEX_NONE;
  bCompactLists = true;
}

void UBtRuntimeSubsystem::CompactLists() {
  if (!bCompactLists) return;
  bCompactLists = false;
  const auto Gone = [](UQD_BtComponent* Brain) { return !Brain || !Brain->bRegisteredWithRuntime; };
  Components.erase(std::remove_if(Components.begin(), Components.end(),
                                  [&Gone](const TWeakObjectPtr<UQD_BtComponent>& W) { return Gone(W.Get()); }),
                   Components.end());
  for (FWorldBrains& Entry : WorldBrains) {
    Entry.Brains.erase(std::remove_if(Entry.Brains.begin(), Entry.Brains.end(),
                                      [&Gone](const FBrainEntry& Brain) { return Gone(Brain.Brain); }),
                       Entry.Brains.end());
    for (int32 Slot = 0; Slot < Num(Entry.Brains); ++Slot) Entry.Brains[Slot].Brain->RuntimeSlot = Slot;
  }
}

void UBtRuntimeSubsystem::AddDecisionWork(FWorldBrains& Brains, UWorld* World) {
  // The world's phases end with it; a list serving a new world adds the work anew. The world
  // runs no phases while paused.
  TWeakObjectPtr<UWorld> WeakWorld(World);
  Brains.DecisionWork = World->GetPhases().Add(EWorldPhase::Decision, this, "BehaviorTrees",
                                               [this, WeakWorld](ELevelTick, float DeltaSeconds) {
                                                 UWorld* Live = WeakWorld.Get();
                                                 if (Live && !Live->bIsTearingDown) AdvanceBrains(Live, DeltaSeconds);
                                               });
}

namespace {
// The memory a brain's own steps read besides the tree, asked for a few brains ahead of one
// that is not steady: the brain's object head and the fields every advance reads (the flags to
// the accumulator), and its actor's tail, where the role is kept.
void PrefetchBrain(const UQD_BtComponent* Brain, const AActor* Actor) {
  QD::PrefetchLine(Brain);
  const char* Fields = reinterpret_cast<const char*>(&Brain->bAutomaticTick);
  QD::PrefetchSpan(Fields, static_cast<std::size_t>(reinterpret_cast<const char*>(&Brain->TickAccumulator + 1) - Fields));
  QD::PrefetchSpan(reinterpret_cast<const char*>(Actor) + sizeof(AActor) - 3 * QD::CacheLineBytes, 3 * QD::CacheLineBytes);
}
}  // namespace

void UBtRuntimeSubsystem::AdvanceBrains(UWorld* World, float DeltaSeconds) {
  if (bAdvancingBrains || !IsInGameThread()) return;
  CompactLists();
  const FWorldBrains* Entry = FindWorldBrains(World);
  if (!Entry) return;
  const int32 WorldIndex = static_cast<int32>(Entry - WorldBrains.data());
  bAdvancingBrains = true;
  // One pass in the order the brains began play (a brain that begins play meanwhile waits for the
  // next frame; one that ends play is skipped): each brain's own steps, then its tree's tick when
  // due. The memory of the brains ahead is asked for in stages, as PrefetchForTick describes for
  // the trees: the brain and its actor well ahead, the tree's instance once the brain has
  // arrived, then its state, then the nodes it will call. By index: a brain's steps may register
  // another brain or world, and the lists are only compacted outside this pass. Objects are only
  // deleted at the end of the engine's frame, so an instance found ahead stays whole until its
  // turn.
  constexpr int32 BrainAhead = 12, InstanceAhead = 8, StateAhead = 4;
  constexpr int32 Ring = 16;
  UBtInstance* Ahead[Ring] = {};
  const double DeltaTime = DeltaSeconds;
  const bool bFiniteStep = std::isfinite(DeltaTime) && DeltaTime >= 0.0;
  const int32 Count = Num(Entry->Brains);
  for (int32 I = 0; I < Count; ++I) {
    TArray<FBrainEntry>& Brains = WorldBrains[WorldIndex].Brains;
    if (I + BrainAhead < Count) {
      const FBrainEntry& Next = Brains[I + BrainAhead];
      if (Next.Brain && !Next.Steady) PrefetchBrain(Next.Brain, Next.Actor);
    }
    if (I + InstanceAhead < Count) {
      const FBrainEntry& Next = Brains[I + InstanceAhead];
      UBtInstance* Instance = Next.Steady                             ? Next.Steady
                              : Next.Brain && Next.Brain->bAutomaticTick ? Next.Brain->InstanceObject
                                                                       : nullptr;
      if (Instance) Instance->PrefetchForTick(0);
      Ahead[(I + InstanceAhead) % Ring] = Instance;
    }
    if (UBtInstance* Next = I + StateAhead < Count ? Ahead[(I + StateAhead) % Ring] : nullptr) Next->PrefetchForTick(1);
    if (UBtInstance* Next = I + 1 < Count ? Ahead[(I + 1) % Ring] : nullptr) Next->PrefetchForTick(2);
    FBrainEntry& Current = Brains[I];
    UQD_BtComponent* Brain = Current.Brain;
    // The steady record: what the brain's IsSteady reads is as it was when the brain entered
    // (every change leaves the record), but for the instance's own state, the step and the
    // brain's garbage mark, which only objects marked since the engine last collected can have.
    if (UBtInstance* Steady = Current.Steady) {
      if (Steady->IsRunningIdle() && bFiniteStep && std::isfinite(DeltaTime + Current.Accumulator) &&
          (GetPendingGarbageCount() == 0 || !Brain->IsGarbage())) {
        Current.Accumulator += DeltaTime;
        if (Current.Accumulator + 1e-8 < Current.Interval) continue;
        const double Elapsed = Current.Accumulator;
        Current.Accumulator = 0.0;
        const FWeakObjectPtr Owner = Current.Owner;
        // Current may move while the tree ticks (a brain that begins play joins the list).
        UQD_BtComponent::BatchAdvancing = Brain;
        Steady->TickForOwnerInPlay(Elapsed, Owner);
        UQD_BtComponent::BatchAdvancing = nullptr;
        if (Steady->GetState() == EBtInstanceState::Faulted) Brain->EndAdvance(Steady);
        continue;
      }
      ClearSteady(Current);
    }
    if (!Brain || !Brain->bRegisteredWithRuntime) {
      bCompactLists = true;
      continue;
    }
    if (!Brain->bAutomaticTick) continue;
    double Elapsed = 0.0;
    UBtInstance* Due = Brain->BeginAdvance(DeltaTime, Elapsed);
    if (Due) {
      Brain->bAdvancing = true;
      if (const AActor* Owner = Brain->OwnerInPlay) {
        Due->TickForOwnerInPlay(Elapsed, FWeakObjectPtr(Owner));
      } else {
        Due->Tick(Elapsed);
      }
      Brain->bAdvancing = false;
      Brain->EndAdvance(Due);
    }
    // Read again: the tick may have added brains (moving the list) or ended this one's play.
    FBrainEntry& After = WorldBrains[WorldIndex].Brains[I];
    if (After.Brain == Brain && !After.Steady && Brain->CanEnterSteadyRecord()) EnterSteady(After);
  }
  bAdvancingBrains = false;
}

void UBtRuntimeSubsystem::Retire(UBtInstance* Instance) {
  if (Instance) Retired.push_back(Instance);
}

bool UBtRuntimeSubsystem::HasBusyRetiredInstanceFor(const UObject* Owner) const {
  for (const TObjectPtr<UBtInstance>& Entry : Retired) {
    UBtInstance* Instance = Entry.Get();
    if (!Instance) continue;
    UBtContext* Context = Instance->GetContext();
    if (!Context || Context->Owner.Get() != Owner) continue;
    if (Instance->HasActiveWork() || Instance->IsTicking() || Instance->IsInitializing()) return true;
  }
  return false;
}

bool UBtRuntimeSubsystem::IsTickable() const { return !HasAnyFlags(RF_ClassDefaultObject) && !Retired.empty(); }

void UBtRuntimeSubsystem::Tick(float DeltaTime) {
  if (bTickingRetired || !IsInGameThread()) return;
  bTickingRetired = true;
  for (int32 Index = Num(Retired) - 1; Index >= 0; --Index) {
    if (Index >= Num(Retired)) continue;
    UBtInstance* Instance = Retired[Index].Get();
    if (!Instance) {
      Retired.erase(Retired.begin() + Index);
      continue;
    }
    if (Instance->IsTicking() || Instance->IsInitializing()) continue;
    UBtContext* Context = Instance->GetContext();
    UWorld* World = Context ? Context->GetWorld() : nullptr;
    double Elapsed = World ? (World->IsPaused() ? 0.0 : static_cast<double>(World->GetDeltaSeconds()))
                           : std::max(0.0, static_cast<double>(DeltaTime));
    Instance->Tick(Elapsed);
    // A cancellation that timed out will never be acknowledged: give its work up.
    if (Instance->HasTimedOutCancellation()) Instance->AbandonTimedOutWork();
    if (Instance->HasActiveWork()) continue;
    Instance->Reset();
    Retired.erase(Retired.begin() + Index);
  }
  bCompactLists = true;  // brains deleted without ending play
  CompactLists();
  bTickingRetired = false;
}

QD_IMPLEMENT_CLASS(UBtRuntimeSubsystem, QDBehaviorTree) {
  QD_PROPERTY(R, Definitions);
  QD_PROPERTY(R, Retired);
  QD_PROPERTY(R, Components);
  QD_FUNCTION(R, InvalidateDefinitions);
  QD_FUNCTION(R, GetPendingCleanupCount);
}
