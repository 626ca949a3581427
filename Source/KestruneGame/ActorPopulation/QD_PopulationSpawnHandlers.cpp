/*
 * Decides whether a spot suits a proximity spawn, carries spawn requests out and scales the spawn
 * budget. The conditions read the candidate location from the evaluation context and compare it
 * with the player start, the player pawns, recorded actors or blocking volumes. A condition passes
 * when the manager or subsystem it asks cannot be reached. The handlers turn a request into an
 * actor and report it with NotifyActorSpawned, the character handler later from a callback and the
 * plain one before it returns.
 */
#include "KestruneGame/ActorPopulation/QD_PopulationSpawnHandlers.h"

#include "Framework/Character.h"
#include "KestruneGame/ActorPopulation/QD_SpawnBlockingVolume.h"
#include "KestruneGame/Character/QD_CharacterSpawningSubsystem.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/Reflection.h"
#include "QD_PlayerStartSubsystem.h"
#include "QD_ProximitySpawnManager.h"
#include "QD_ProximitySpawningSubsystem.h"
#include "QD_SpawningSettings.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_Character_ActorSpawnHandler, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_SimpleActor_ActorSpawnHandler, KestruneGame) { QD_PROPERTY(R, ActorClassToSpawn, CPF_Edit); }
QD_IMPLEMENT_CLASS(UQD_MinDistanceFromStart_SpawnCondition, KestruneGame) {
  QD_PROPERTY(R, MinimumDistanceFromStart, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UQD_SpawnCondition_MinDistanceFromPlayers, KestruneGame) {
  QD_PROPERTY(R, MinDistanceFromPlayers, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UQD_SpawnCondition_SpawnBounds, KestruneGame) { QD_PROPERTY(R, SpawnBoundsRadius, CPF_Edit); }
QD_IMPLEMENT_CLASS(UQD_SpawnCondition_IsNotInBlockingVolume, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_PlayersInCell_BudgetScaler, KestruneGame) { QD_PROPERTY(R, ScalePerPlayer, CPF_Edit); }

namespace {
// The context holds the manager weakly, so it can be gone by the time a condition runs. Callers
// must cope with a null world.
UWorld* ManagerWorld(const FQD_SpawnConditionEvaluationContext& Context) {
  const UQD_ProximitySpawnManager* Manager = Context.ActorController.Get();
  return IsValid(Manager) ? Manager->GetWorld() : nullptr;
}
}  // namespace

// Only queues the character: the call returns before one exists, and the callback below does the
// notifying.
void UQD_Character_ActorSpawnHandler::OnRequestSpawnActor(const FQD_ActorSpawnRequest& Request) {
  const UQD_ActorArchetypeSettings* Archetype = Request.ActorArchetypeSettings.Get();
  FCharacterSpawnRequest Spawn;
  // Without an archetype the tag stays empty, and the request is still sent.
  Spawn.CharacterTag = Archetype ? Archetype->GetActorTypeTag() : FGameplayTag();
  Spawn.CharacterSpawnTarget.TargetType = ECharacterSpawnTargetType::Location;
  Spawn.CharacterSpawnTarget.TargetLocation = Request.SpawnLocation;
  Spawn.CharacterSpawnTarget.TargetRotation = FRotator::ZeroRotator;
  Spawn.UseRotationForSpawning = false;
  Spawn.SpawnSameFrame = false;
  Spawn.DeferredSpawning = true;
  // The callback can outlive both this handler and the caller's request, so it holds the handler
  // weakly and takes its own copy of the request. If the handler is gone, nobody is notified.
  const TWeakObjectPtr<UQD_Character_ActorSpawnHandler> WeakThis(this);
  Spawn.OnCharacterSpawned = FQD_OnCharacterSpawnedNative::CreateLambda(
      [WeakThis, Copy = Request](FGameplayTag, ACharacter* Character, int32) {
        if (UQD_Character_ActorSpawnHandler* Self = WeakThis.Get()) Self->NotifyActorSpawned(Copy, Character);
      });
  UQD_CharacterSpawningSubsystem::RequestCharacterSpawn(Spawn, this);
}

void UQD_SimpleActor_ActorSpawnHandler::OnRequestSpawnActor(const FQD_ActorSpawnRequest& Request) {
  UClass* Class = ActorClassToSpawn.Get();
  UWorld* World = GetWorld();
  AActor* Actor = nullptr;
  // An unset class, a class that is not an actor or a missing world leaves Actor null and ends in
  // the warning below, with no notification.
  if (Class && Class->IsChildOf(AActor::StaticClass()) && World) {
    const FTransform Transform(Request.SpawnLocation);
    FActorSpawnParameters Params;
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AdjustIfPossibleButAlwaysSpawn;
    Params.bDeferConstruction = true;
    Actor = World->SpawnActor(Class, &Transform, Params);
  }
  if (IsValid(Actor)) {
    NotifyActorSpawned(Request, Actor);
    return;
  }
  UE_LOGFMT(LogQD_SimpleActorSpawnHandler, Warning,
            "UQD_SimpleActor_ActorSpawnHandler::OnRequestSpawnActor: Failed to spawn actor of class {0}.",
            Class ? Class->GetName() : FString("None"));
}

bool UQD_MinDistanceFromStart_SpawnCondition::EvaluateConditionNative(const FQD_SpawnConditionEvaluationContext& Context) const {
  const UWorld* World = ManagerWorld(Context);
  const UQD_PlayerStartSubsystem* Starts = World ? UQD_PlayerStartSubsystem::Get(World) : nullptr;
  if (!Starts) return true;
  const float Distance = static_cast<float>(FVector::Dist(Context.SpawnLocation, Starts->GetStartPointLocationOutsideOfCave()));
  // The limit itself passes: with a minimum of 1000, a spot at exactly 1000 is accepted and one at
  // 999 is refused.
  return MinimumDistanceFromStart <= Distance;
}

// One player that is too near refuses the spot, and an empty player list accepts it.
bool UQD_SpawnCondition_MinDistanceFromPlayers::EvaluateConditionNative(
    const FQD_SpawnConditionEvaluationContext& Context) const {
  TArray<FVector> Players;
  QD_DynamicSpawning::GetPlayerPawnLocations(ManagerWorld(Context), Players);
  const double Limit = MinDistanceFromPlayers;
  // The negated comparison also refuses a distance that is not a number, which a plain "less or
  // equal" test would let through.
  for (const FVector& Player : Players) {
    // Exactly at the distance is too near.
    if (!(FVector::Dist(Context.SpawnLocation, Player) > Limit)) return false;
  }
  return true;
}

bool UQD_SpawnCondition_SpawnBounds::EvaluateConditionNative(const FQD_SpawnConditionEvaluationContext& Context) const {
  const UQD_ProximitySpawnManager* Manager = Context.ActorController.Get();
  if (!IsValid(Manager)) return true;
  // The same value fills all three axes, so the search covers a cube and not a sphere. With 5000
  // it reaches 5000 along each axis but about 8660 towards a corner.
  const FVector Extent(SpawnBoundsRadius);
  TArray<FQD_ActorRecordHandle> Near;
  Manager->QueryActorsWithinBounds(FBox(Context.SpawnLocation - Extent, Context.SpawnLocation + Extent), Near);
  // A single recorded actor inside the box is enough to refuse the spot.
  return Near.empty();
}

bool UQD_SpawnCondition_IsNotInBlockingVolume::EvaluateConditionNative(
    const FQD_SpawnConditionEvaluationContext& Context) const {
  // Get accepts a null world and then returns null, which counts as not blocked.
  const UQD_SpawnBlockingVolumeWorldSubsystem* Blocking = UQD_SpawnBlockingVolumeWorldSubsystem::Get(ManagerWorld(Context));
  return !Blocking || !Blocking->IsLocationBlockedForSpawning(Context.SpawnLocation);
}

float UQD_PlayersInCell_BudgetScaler::OnGetScale(const FQD_BudgetScaleContext& Context) const {
  // One is the base for an empty cell. At 0.5 per player, three players give 3 * 0.5 + 1 = 2.5.
  return static_cast<float>(Context.PlayersInCell) * ScalePerPlayer + 1.0f;
}
