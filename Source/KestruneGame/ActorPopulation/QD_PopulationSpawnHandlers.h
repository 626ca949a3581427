/*
 * Each class here fills in one virtual call of a spawning base class. The handlers and the scaler
 * forward that call to a method of their own, while the conditions override the native evaluation
 * directly. None of them keeps anything between calls: their fields are tuning values, so a result
 * depends on those, the argument and the current world.
 */
#pragma once
// The game's spawn handlers, spawn conditions and budget scaler for proximity spawning.
// Creatures come through character spawning; plain actors are spawned directly with their
// construction deferred, which the spawn manager finishes once it has recorded the actor.

#include "QD_SpawningExtensions.h"
#include "Object/SubclassOf.h"

class UQD_Character_ActorSpawnHandler : public UQD_ActorSpawnHandler {
  QD_CLASS(UQD_Character_ActorSpawnHandler, UQD_ActorSpawnHandler)
  void HandleSpawnRequest(const FQD_ActorSpawnRequest& Request) override { OnRequestSpawnActor(Request); }
  // Returns before the character exists; the notification follows from the spawn callback.
  void OnRequestSpawnActor(const FQD_ActorSpawnRequest& Request);
};

class UQD_SimpleActor_ActorSpawnHandler : public UQD_ActorSpawnHandler {
  QD_CLASS(UQD_SimpleActor_ActorSpawnHandler, UQD_ActorSpawnHandler)
  void HandleSpawnRequest(const FQD_ActorSpawnRequest& Request) override { OnRequestSpawnActor(Request); }
  void OnRequestSpawnActor(const FQD_ActorSpawnRequest& Request);

  // Must be set to an actor class, otherwise each request ends in a logged warning and nothing is
  // spawned.
  TSubclassOf<AActor> ActorClassToSpawn;
};

// Accepts spots at or beyond the minimum distance from the start point.
class UQD_MinDistanceFromStart_SpawnCondition : public UQD_SpawnCondition {
  QD_CLASS(UQD_MinDistanceFromStart_SpawnCondition, UQD_SpawnCondition)
  float MinimumDistanceFromStart = 1000.f;

 protected:
  bool EvaluateConditionNative(const FQD_SpawnConditionEvaluationContext& Context) const override;
};

// Accepts only spots strictly farther than the distance from each player pawn.
class UQD_SpawnCondition_MinDistanceFromPlayers : public UQD_SpawnCondition {
  QD_CLASS(UQD_SpawnCondition_MinDistanceFromPlayers, UQD_SpawnCondition)
  float MinDistanceFromPlayers = 2000.f;

 protected:
  bool EvaluateConditionNative(const FQD_SpawnConditionEvaluationContext& Context) const override;
};

// The radius is half the edge of a box centred on the spot, which must hold no recorded actor.
class UQD_SpawnCondition_SpawnBounds : public UQD_SpawnCondition {
  QD_CLASS(UQD_SpawnCondition_SpawnBounds, UQD_SpawnCondition)
  float SpawnBoundsRadius = 5000.f;

 protected:
  bool EvaluateConditionNative(const FQD_SpawnConditionEvaluationContext& Context) const override;
};

class UQD_SpawnCondition_IsNotInBlockingVolume : public UQD_SpawnCondition {
  QD_CLASS(UQD_SpawnCondition_IsNotInBlockingVolume, UQD_SpawnCondition)

 protected:
  bool EvaluateConditionNative(const FQD_SpawnConditionEvaluationContext& Context) const override;
};

class UQD_PlayersInCell_BudgetScaler : public UQD_BudgetScaler {
  QD_CLASS(UQD_PlayersInCell_BudgetScaler, UQD_BudgetScaler)
  float GetScale(const FQD_BudgetScaleContext& Context) const override { return OnGetScale(Context); }
  float OnGetScale(const FQD_BudgetScaleContext& Context) const;

  // Added to a base scale of 1 for each player in the cell, so four players at 0.5 give 3.
  float ScalePerPlayer = 0.5f;
};
