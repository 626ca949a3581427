/*
 * Sets the class defaults of the Gurrow archetype: spawn handler, spawn conditions, respawning and
 * a budget scaler that follows the players in a cell.
 */
#include "KestruneGame/ActorPopulation/QD_GurrowActorArchetypeSettings.h"

#include "KestruneGame/ActorPopulation/QD_PopulationSpawnHandlers.h"
#include "Object/Reflection.h"
#include "Object/SoftObjectPath.h"

QD_IMPLEMENT_CLASS(UQD_GurrowActorArchetypeSettings, KestruneGame) {}

UQD_GurrowActorArchetypeSettings::UQD_GurrowActorArchetypeSettings() {
  SpawnHandler = UQD_Character_ActorSpawnHandler::StaticClass();
  SpawnConditions = {UQD_MinDistanceFromStart_SpawnCondition::StaticClass(),
                     UQD_SpawnCondition_MinDistanceFromPlayers::StaticClass(),
                     UQD_SpawnCondition_SpawnBounds::StaticClass(),
                     UQD_SpawnCondition_IsNotInBlockingVolume::StaticClass()};
  CanRespawn = true;
  RespawnTime = 180;
  // Default subobjects can only be created during construction, so this cannot move to
  // PostInitProperties.
  BudgetScalers = {CreateDefaultSubobject<UQD_PlayersInCell_BudgetScaler>("PlayersInCellScaler")};
}

void UQD_GurrowActorArchetypeSettings::PostInitProperties() {
  Super::PostInitProperties();
  // Only the class defaults are read; the actor type document comes with them.
  if (HasAnyFlags(RF_ClassDefaultObject) && !ActorTypeSettings) {
    // A failed load or an asset of another class leaves ActorTypeSettings null.
    ActorTypeSettings = Cast<UQD_ActorTypeSettings>(FSoftObjectPath(ActorTypePath).TryLoad());
  }
}
