/*
 * Takes a fresh census of a world and turns it into short text lines. Count walks the creatures,
 * then the encounter spawners, then the proximity spawn managers, and fills one struct; Describe
 * calls it and formats the result. Nothing is cached, so each call pays for the full walk.
 * Distances are gathered in centimetres and become metres only in the text.
 */
#include "KestruneGame/ActorPopulation/QD_PopulationSummary.h"

#include <cmath>

#include "Framework/CharacterMovementComponent.h"
#include "KestruneGame/AISystem/QD_BtCharacterComponent.h"
#include "KestruneGame/AISystem/QD_CreatureCharacter.h"
#include "KestruneGame/Data/Characters/Identity/QD_EncounterSpawner.h"
#include "Object/Class.h"
#include "QD_ProximitySpawnManager.h"
#include "QD_SpawningSettings.h"
#include "QD_ProximitySpawningSubsystem.h"
#include "World/ActorIterator.h"
#include "World/World.h"

namespace QD_PopulationSummary {
// A null world gives the defaults: zero counts and negative distances, which mean that nothing was
// measured.
FQD_PopulationCounts Count(UWorld* World) {
  FQD_PopulationCounts Counts;
  if (!World) return Counts;
  TArray<FVector> Players;
  QD_DynamicSpawning::GetPlayerPawnLocations(World, Players);
  for (AQD_CreatureCharacter* Creature : TActorRange<AQD_CreatureCharacter>(World)) {
    if (!IsValid(Creature) || Creature->IsActorBeingDestroyed()) continue;
    // The dead are only counted. They take no part in the states, the wandering or the nearest
    // distance.
    if (Creature->GetIsDead()) {
      ++Counts.Dead;
      continue;
    }
    ++Counts.Alive;
    const UCharacterMovementComponent* Movement = Creature->GetCharacterMovement();
    // Vertical speed is left out, so a creature that falls straight down does not count as
    // walking.
    const double Speed = Movement ? FVector(Movement->Velocity.X, Movement->Velocity.Y, 0.0).Size() : 0.0;
    const UQD_BtCharacterComponent* Brain = Creature->BtCharacterComponent.Get();
    const EBtComponentState State = Brain ? Brain->GetState() : EBtComponentState::Uninitialized;
    FString Label;
    // Movement is tested before the brain: a creature moving at 50 is "Walking" even if its brain
    // has stopped. At exactly 10 or below, the brain's state decides.
    if (Speed > 10.0) {
      Label = "Walking";
    } else if (State == EBtComponentState::Running) {
      Label = "Idle";
    } else {
      Label = FString("Brain ") + StaticEnum<EBtComponentState>()->GetNameStringByValue(static_cast<int64>(State));
    }
    // Each alive creature gets exactly one label, so these counts add up to Alive.
    ++Counts.ByState[Label];
    const FVector Location = Creature->GetActorLocation();
    const auto* Record = Creature->FindComponentByClass<UQD_ActorRecordComponent>();
    FQD_ActorRecord Placed;
    // GetActorRecord fills Placed, so it has to succeed before the distance is taken. A creature
    // without a record, or whose manager is gone, never counts as wandered.
    if (Record && Record->Manager.IsValid() && Record->Manager->GetActorRecord(Record->RecordHandle, Placed) &&
        FVector::Dist2D(Location, Placed.HomeLocation) > 200.0) {
      ++Counts.Wandered;
    }
    for (const FVector& Player : Players) {
      const double Distance = FVector::Dist2D(Location, Player);
      // A negative value means no distance yet, so the first one is always taken. Distances of
      // 2500 and then 1800 leave 1800.
      if (Counts.NearestToPlayer < 0.0 || Distance < Counts.NearestToPlayer) Counts.NearestToPlayer = Distance;
    }
  }
  for (const AQD_EncounterSpawner* Spawner : TActorRange<AQD_EncounterSpawner>(World)) {
    ++Counts.EncounterSpawners;
    for (const TWeakObjectPtr<AActor>& Spawned : Spawner->GetSpawnedCharacters()) {
      const auto* Creature = Cast<AQD_CreatureCharacter>(Spawned.Get());
      // The cast gives null for an expired entry or an actor that is not a creature, and both are
      // skipped. Creatures counted here can also be in Alive, so the two numbers must not be
      // added.
      if (!IsValid(Creature) || Creature->IsActorBeingDestroyed() || Creature->GetIsDead()) continue;
      ++Counts.EncounterAlive;
      for (const FVector& Player : Players) {
        const double Distance = FVector::Dist2D(Creature->GetActorLocation(), Player);
        if (Counts.EncounterNearestToPlayer < 0.0 || Distance < Counts.EncounterNearestToPlayer) {
          Counts.EncounterNearestToPlayer = Distance;
        }
      }
    }
  }
  if (const auto* Spawning = World->GetSubsystem<UQD_ProximitySpawningSubsystem>()) {
    for (const TObjectPtr<UQD_ProximitySpawnManager>& Manager : Spawning->GetProximitySpawnManagers()) {
      // This total comes from the managers and not from the creatures met above, so it can differ
      // from Alive.
      if (IsValid(Manager.Get())) Counts.Records += Manager->GetNumActorRecords();
    }
  }
  return Counts;
}

// Returns one line for the creatures, even for a null world, and a second one only if there are
// encounter spawners.
TArray<FString> Describe(UWorld* World) {
  const FQD_PopulationCounts Counts = Count(World);
  FString States;
  for (const auto& [Label, Number] : Counts.ByState) {
    States += FString::Printf("%s%s: %d", States.IsEmpty() ? "" : ", ", *Label, Number);
  }
  FString Line = FString::Printf("Creatures: %d alive", Counts.Alive);
  if (!States.IsEmpty()) Line += " (" + States + ")";
  if (Counts.Dead > 0) Line += FString::Printf(", %d dead", Counts.Dead);
  // Shown even when it is zero as long as something is alive, whereas the dead are mentioned only
  // if there are some.
  if (Counts.Alive > 0) Line += FString::Printf(", %d wandered off", Counts.Wandered);
  Line += FString::Printf(", %d population records", Counts.Records);
  if (Counts.NearestToPlayer >= 0.0) {
    // Centimetres to metres: 1800 prints as 18.
    Line += FString::Printf(", nearest %.0f m from a player", Counts.NearestToPlayer * 0.01);
  }
  TArray<FString> Lines{Line + "."};
  if (Counts.EncounterSpawners > 0) {
    FString Encounters = FString::Printf("Encounters: %d spawner%s, %d character%s alive", Counts.EncounterSpawners,
                                         Counts.EncounterSpawners == 1 ? "" : "s", Counts.EncounterAlive,
                                         Counts.EncounterAlive == 1 ? "" : "s");
    if (Counts.EncounterNearestToPlayer >= 0.0) {
      Encounters += FString::Printf(", nearest %.0f m from a player", Counts.EncounterNearestToPlayer * 0.01);
    }
    Lines.push_back(Encounters + ".");
  }
  return Lines;
}
}  // namespace QD_PopulationSummary
