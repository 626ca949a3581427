#pragma once
// A dedicated server with two joined clients, one actor type ("ActorType.Creature") and test
// extension classes whose answers each test sets: a budget provider and its spawn point
// resolver, a second provider, a spawn handler, archetypes, scalers and conditions.

#include <gtest/gtest.h>

#include <memory>

#include "Core/CoreMinimal.h"
#include "Object/UObjectGlobals.h"
#include "QD_DynamicSpawningLog.h"
#include "QD_ProximitySpawnManager.h"
#include "QD_ProximitySpawningSubsystem.h"
#include "QD_SpatialBudgetSubsystem.h"
#include "QD_SpawningExtensions.h"
#include "QD_SpawningSettings.h"
#include "Testing/NetTestFixture.h"
#include "Testing/TemporaryDirectory.h"
#include "Framework/Pawn.h"
#include "World/Actor.h"
#include "World/World.h"

class USceneComponent;

// What the test extension classes answer; reset before every test.
struct FSpawningTestConfig {
  // The main provider's list (archetype class, max budget); answered at once unless deferred.
  TArray<TPair<UClass*, int32>> Entries;
  bool bDeferMainProvider = false;
  bool bSilentSecondProvider = false;
  int32 MainProviderCalls = 0;
  TArray<std::function<void()>> DeferredAnswers;
  // Points the resolver gives each archetype of the request's list.
  TArray<FVector> Points;
  int32 ResolverCalls = 0;
  TArray<FIntPoint> ResolvedCells;
  bool bHandlerSpawns = true;
  int32 FailConditionCalls = 0;
  int32 PassConditionCalls = 0;
};
extern FSpawningTestConfig GSpawningTest;

class ATestCreature : public AActor {
  QD_CLASS(ATestCreature, AActor)
  ATestCreature();
  TObjectPtr<USceneComponent> Root;
  int32 Health = 10;
};

// A pawn with a root component, so that it has a place.
class ATestPawn : public APawn {
  QD_CLASS(ATestPawn, APawn)
  ATestPawn();
  TObjectPtr<USceneComponent> Root;
};

class UTestBudgetProvider : public UQD_ActorBudgetProvider {
  QD_CLASS(UTestBudgetProvider, UQD_ActorBudgetProvider)
  UTestBudgetProvider();
  void ResolveCellBudget(FIntPoint Cell, UQD_ActorTypeSettings* Type, FQD_OnProviderBudgetResolved OnResolved) override;
};
class UTestSecondProvider : public UQD_ActorBudgetProvider {
  QD_CLASS(UTestSecondProvider, UQD_ActorBudgetProvider)
  UTestSecondProvider();
  void ResolveCellBudget(FIntPoint Cell, UQD_ActorTypeSettings* Type, FQD_OnProviderBudgetResolved OnResolved) override;
};
class UTestSpawnPointResolver : public UQD_SpawnPointResolver {
  QD_CLASS(UTestSpawnPointResolver, UQD_SpawnPointResolver)
  UTestSpawnPointResolver();
  void ResolveSpawnPoints(const FQD_SpawnPointRequest& Request) override;
};
class UTestSpawnHandler : public UQD_ActorSpawnHandler {
  QD_CLASS(UTestSpawnHandler, UQD_ActorSpawnHandler)
  void HandleSpawnRequest(const FQD_ActorSpawnRequest& Request) override;
};
class UTestWolfArchetype : public UQD_ActorArchetypeSettings {
  QD_CLASS(UTestWolfArchetype, UQD_ActorArchetypeSettings)
  UTestWolfArchetype();
};
class UTestBearArchetype : public UQD_ActorArchetypeSettings {
  QD_CLASS(UTestBearArchetype, UQD_ActorArchetypeSettings)
  UTestBearArchetype();
};

class UTestHalfScaler : public UQD_BudgetScaler {
  QD_CLASS(UTestHalfScaler, UQD_BudgetScaler)
  float GetScale(const FQD_BudgetScaleContext&) const override { return 0.5f; }
};
// A script-style scaler: its event decides, its native GetScale is never asked.
class UTestScriptTripleScaler : public UQD_BudgetScaler {
  QD_CLASS(UTestScriptTripleScaler, UQD_BudgetScaler)
  float GetScale(const FQD_BudgetScaleContext&) const override { return 100.f; }
  float ReceiveOnGetScale(const FQD_BudgetScaleContext&) const override { return 3.0f; }
};
class UTestPassCondition : public UQD_SpawnCondition {
  QD_CLASS(UTestPassCondition, UQD_SpawnCondition)
 protected:
  bool EvaluateConditionNative(const FQD_SpawnConditionEvaluationContext&) const override;
};
class UTestFailCondition : public UQD_SpawnCondition {
  QD_CLASS(UTestFailCondition, UQD_SpawnCondition)
 protected:
  bool EvaluateConditionNative(const FQD_SpawnConditionEvaluationContext&) const override;
};
class UTestConditionCollection : public UQD_SpawnConditionCollection {
  QD_CLASS(UTestConditionCollection, UQD_SpawnConditionCollection)
};

class SpawningTest : public FNetTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  UWorld* Server() const { return Net->GetServerWorld(); }
  UQD_ProximitySpawningSubsystem* Spawning() const;
  UQD_SpatialBudgetSubsystem* Budgets() const;
  // A manager of the test actor type, not driven by the subsystem.
  UQD_ProximitySpawnManager* MakeManager();
  // Moves client I's pawn on the server; null pawn index removes it.
  void PlacePawn(int32 ClientIndex, const FVector& Location);
  void RemovePawn(int32 ClientIndex);
  TArray<FVector> PawnLocations() const;
  // One update of the manager as the subsystem runs it.
  void UpdateManager(UQD_ProximitySpawnManager* Manager);
  // Ticks the engine until every queued save write is on disk.
  // With a manager, also until none of its records' saves is still being written.
  void WaitForSaves(UQD_ProximitySpawnManager* Manager = nullptr);
  // A handle of a live record, the first in the manager's order.
  TArray<FQD_ActorRecordHandle> Handles(UQD_ProximitySpawnManager* Manager) const;
  AActor* ActorOf(UQD_ProximitySpawnManager* Manager, const FQD_ActorRecordHandle& Handle) const;

  std::unique_ptr<FScopedTemporarySavedDir> SavedDir;
  FLogCapture Log;
  static UQD_ActorTypeSettings* Type;
  static FGameplayTag TypeTag;
  static FGameplayTag MainProviderTag;
};
