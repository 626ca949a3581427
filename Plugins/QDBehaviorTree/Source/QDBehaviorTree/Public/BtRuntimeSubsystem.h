#pragma once
// The engine subsystem of the behaviour-tree runtime: caches one compiled definition per
// definition factory class, keeps the components that began play (for rebuilds), advances the
// automatic brains of each world once per world frame in one batch, and drains retired instances
// until their last node has settled.

#include "BtTypes.h"
#include "Object/Delegates.h"
#include "World/EngineSubsystem.h"
#include "World/EngineTypes.h"
#include "World/Tickable.h"

class UBtDefinition;
class UBtInstance;
class AActor;
class UQD_BtComponent;

class UBtRuntimeSubsystem : public UEngineSubsystem, public FTickableGameObject {
  QD_CLASS(UBtRuntimeSubsystem, UEngineSubsystem)

  // The subsystem of the running engine, or none.
  static UBtRuntimeSubsystem* Get();

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

  // Empties the cache and asks every live component to rebuild and restart its tree.
  void InvalidateDefinitions();
  int32 GetPendingCleanupCount() const { return Num(Retired); }
  UBtDefinition* GetDefinition(UClass* FactoryClass, FString& OutError);

  // Used by the component.
  void RegisterComponent(UQD_BtComponent* Component);
  void UnregisterComponent(UQD_BtComponent* Component);
  void Retire(UBtInstance* Instance);
  // The brain's record stops standing for it: its accumulator goes back to the brain.
  void LeaveSteady(UQD_BtComponent* Component);
  // A retired instance of this owner still owns work (or is busy).
  bool HasBusyRetiredInstanceFor(const UObject* Owner) const;
  // Advances every automatic brain of World by DeltaSeconds, as one frame of the world does after
  // its actors' tick groups: in one pass, each brain's own steps and then its tree's tick when due,
  // asking for the memory of the brains and trees a few ahead. Not while the world is paused.
  void AdvanceBrains(UWorld* World, float DeltaSeconds);

  // FTickableGameObject
  void Tick(float DeltaTime) override;
  bool IsTickable() const override;

  TMap<UClass*, TObjectPtr<UBtDefinition>> Definitions;
  TArray<TObjectPtr<UBtInstance>> Retired;
  TArray<TWeakObjectPtr<UQD_BtComponent>> Components;
  TSet<UClass*> BuildingFactories;

 private:
  // The brains of one world in the order they began play: a dense array of the brains in play,
  // with the addresses the batch asks the memory for ahead. A brain's entry is cleared when it
  // ends play or is destroyed (so its address is trusted while set), and the brain knows its
  // place in the list. While Steady is set the entry stands for a brain whose own state asks for
  // nothing but its tree's ticks at its rate: the batch then reads the entry and the instance
  // only, and the brain leaves the record on any change (UQD_BtComponent::LeaveSteadyRecord).
  struct FBrainEntry {
    UQD_BtComponent* Brain = nullptr;
    const AActor* Actor = nullptr;
    UBtInstance* Steady = nullptr;  // the brain's running instance
    FWeakObjectPtr Owner;           // the brain's owner in play
    double Interval = 0.0;          // 1 / the brain's tick rate
    double Accumulator = 0.0;       // the brain's TickAccumulator
  };
  // Hands the accumulator of a steady entry back to its brain.
  static void ClearSteady(FBrainEntry& Entry);
  static void EnterSteady(FBrainEntry& Entry);
  struct FWorldBrains {
    TWeakObjectPtr<UWorld> World;
    TArray<FBrainEntry> Brains;
    uint64 DecisionWork = 0;  // in the world's Decision phase
  };
  // Adds the world's brains to its Decision phase.
  void AddDecisionWork(FWorldBrains& Brains, UWorld* World);
  FWorldBrains* FindWorldBrains(const UWorld* World);
  // Drops the brains that ended play or are gone from the lists.
  void CompactLists();
  TArray<FWorldBrains> WorldBrains;
  bool bAdvancingBrains = false;
  bool bCompactLists = false;
  bool bTickingRetired = false;
};
