#pragma once
// The extension points of proximity spawning, which game content subclasses: budget providers
// (how many of which archetype a cell holds), spawn point resolvers (where), spawn handlers
// (create the actors), budget scalers and spawn conditions; and the two world subsystems that
// own the resolvers and the handlers.

#include "Core/CoreMinimal.h"
#include "Object/Object.h"
#include "QD_SpawningTypes.h"
#include "World/WorldSubsystem.h"

class UWorld;
class UQD_ActorTypeSettings;
class UQD_ProximitySpawnManager;

struct FQD_BudgetScaleContext {
  QD_STRUCT(FQD_BudgetScaleContext)

  FIntPoint Cell = FIntPoint(0, 0);
  TWeakObjectPtr<UQD_ActorTypeSettings> ActorTypeSettings;
  TWeakObjectPtr<UQD_ActorArchetypeSettings> ArchetypeSettings;
  TWeakObjectPtr<UWorld> World;
  int32 PlayersInCell = 0;
  int32 TotalPlayers = 0;
};

struct FQD_SpawnConditionEvaluationContext {
  QD_STRUCT(FQD_SpawnConditionEvaluationContext)

  FVector SpawnLocation = FVector::ZeroVector;
  TObjectPtr<UQD_ActorArchetypeSettings> ArchetypeSettings;
  TObjectPtr<UQD_ProximitySpawnManager> ActorController;
};

struct FQD_ActorSpawnRequest {
  QD_STRUCT(FQD_ActorSpawnRequest)

  TObjectPtr<UQD_ActorArchetypeSettings> ActorArchetypeSettings;
  FVector SpawnLocation = FVector::ZeroVector;
  FQD_BudgetEntryHandle BudgetEntryHandle;
  FQD_CellBudgetListEntry BudgetEntry;
  // Set by the manager; runs its completion with the spawned actor.
  std::function<void(AActor*)> OnSpawned;
};

struct FQD_ArchetypeSpawnPoints {
  FQD_ArchetypeHandle ArchetypeHandle;
  TArray<FTransform> SpawnTransforms;
};

using FQD_OnSpawnPointsResolved =
    std::function<void(FIntPoint Cell, FGameplayTag ProviderTag, const TArray<FQD_ArchetypeSpawnPoints>& SpawnPoints)>;
using FQD_OnProviderBudgetResolved =
    std::function<void(FIntPoint Cell, FGameplayTag ProviderTag, const FQD_CellBudgetList& List)>;

struct FQD_SpawnPointRequest {
  FIntPoint Cell = FIntPoint(0, 0);
  FGameplayTag ProviderTag;
  std::shared_ptr<FQD_CellBudget> Budget;
  TWeakObjectPtr<UQD_ActorTypeSettings> ActorTypeSettings;
  FQD_OnSpawnPointsResolved OnResolved;
};

class UQD_ActorBudgetProvider : public UObject {
  QD_CLASS(UQD_ActorBudgetProvider, UObject)

  // Answers once, now or later on the game thread, with its own ProviderTag. The base never
  // answers: its requests stall.
  virtual void ResolveCellBudget(FIntPoint Cell, UQD_ActorTypeSettings* ActorTypeSettings,
                                 FQD_OnProviderBudgetResolved OnResolved) {}

  FGameplayTag ProviderTag;
};

class UQD_SpawnPointResolver : public UObject {
  QD_CLASS(UQD_SpawnPointResolver, UObject)

  // Answers once through Request.OnResolved. The base does nothing.
  virtual void ResolveSpawnPoints(const FQD_SpawnPointRequest& Request) {}

  FGameplayTag ProviderTag;
};

class UQD_ActorSpawnHandler : public UObject {
  QD_CLASS(UQD_ActorSpawnHandler, UObject)

  // Spawns one actor and reports it through NotifyActorSpawned. The base does nothing.
  virtual void HandleSpawnRequest(const FQD_ActorSpawnRequest& Request) {}

 protected:
  // The script event, then the request's completion.
  void NotifyActorSpawned(const FQD_ActorSpawnRequest& Request, AActor* Actor);
  virtual void ReceiveActorSpawned(const FQD_ActorSpawnRequest& OriginalRequest, AActor* SpawnedActor) const {}
};

class UQD_BudgetScaler : public UObject {
  QD_CLASS(UQD_BudgetScaler, UObject)

  void PostInitProperties() override;
  // The script event when the class registers its own ReceiveOnGetScale, else GetScale.
  float EvaluateScale(const FQD_BudgetScaleContext& Context) const;
  virtual float GetScale(const FQD_BudgetScaleContext& Context) const { return 1.0f; }

 protected:
  virtual float ReceiveOnGetScale(const FQD_BudgetScaleContext& Context) const { return 1.0f; }

 private:
  bool bHasScriptImplementation = false;
};

class UQD_SpawnCondition : public UObject {
  QD_CLASS(UQD_SpawnCondition, UObject)

  void PostInitProperties() override;
  // The script event decides when the class registers its own ReceiveOnEvaluateCondition;
  // otherwise the native check.
  bool EvaluateCondition(const FQD_SpawnConditionEvaluationContext& Context) const;

 protected:
  virtual bool EvaluateConditionNative(const FQD_SpawnConditionEvaluationContext& Context) const { return true; }
  virtual bool ReceiveOnEvaluateCondition(const FQD_SpawnConditionEvaluationContext& EvaluationContext) const {
    return true;
  }

 private:
  bool bHasScriptImplementation = false;
};

// True only when every live condition passes; all of them run, even after a failure.
class UQD_SpawnConditionCollection : public UQD_SpawnCondition {
  QD_CLASS(UQD_SpawnConditionCollection, UQD_SpawnCondition)

  TArray<TObjectPtr<UQD_SpawnCondition>> SpawnConditions;

 protected:
  bool EvaluateConditionNative(const FQD_SpawnConditionEvaluationContext& Context) const override;
};

class UQD_SpatialSpawnResolverSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_SpatialSpawnResolverSubsystem, UWorldSubsystem)

  bool ShouldCreateSubsystem(UObject* Outer) const override;
  // Resolvers exist only once the world has begun play.
  void OnWorldBeginPlay(UWorld& InWorld) override;
  UQD_SpawnPointResolver* FindResolver(const FGameplayTag& ProviderTag) const;

  TMap<FGameplayTag, TObjectPtr<UQD_SpawnPointResolver>> ResolversByTag;
};

class UQD_SpawnActorHandlerWorldSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_SpawnActorHandlerWorldSubsystem, UWorldSubsystem)

  // One handler per handler class and world; none (one warning) when the archetype names no
  // handler class or a class that is no spawn handler.
  UQD_ActorSpawnHandler* GetOrCreateHandler(const UQD_ActorArchetypeSettings* ArchetypeSettings);

  // By the handler class's default object; the handlers are kept alive by HandlerObjects.
  TMap<const UObject*, UQD_ActorSpawnHandler*> ActorSpawnHandlers;
  TArray<TObjectPtr<UQD_ActorSpawnHandler>> HandlerObjects;
};

namespace QD_DynamicSpawning {
// The product of the archetype's scalers (null scalers count 1.0).
float ComputeBudgetScale(const UQD_ActorArchetypeSettings* Archetype, const FQD_BudgetScaleContext& Context);
// max(1, round half up of MaxBudget x Scale).
int32 ComputeDesiredBudget(int32 MaxBudget, float Scale);
// Whether Class registers its own function Name, one that Base does not own.
bool ClassImplementsEvent(const UClass* Class, const UClass* Base, const char* Name);
// Every concrete class derived from Base, skipping abstract and deprecated ones.
TArray<UClass*> GetInstantiableDerivedClasses(const UClass* Base);
// The shared rule of the spawning subsystems: a live game world that is not a network client.
bool IsServerGameWorld(const UObject* Outer);
}  // namespace QD_DynamicSpawning
