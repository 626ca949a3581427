#pragma once
// What lives in a world, for the host's summary and the tests: the creatures that proximity
// spawning and encounters brought in, how many are alive and what they are doing.

#include "Core/CoreMinimal.h"

class UWorld;

struct FQD_PopulationCounts {
  int32 Alive = 0;
  int32 Dead = 0;
  // Alive creatures by state: "Walking", "Idle" (the brain runs, the creature stands) or the
  // brain's own state when it does not run.
  TMap<FString, int32> ByState;
  int32 Records = 0;
  // Alive creatures more than 2 m from where their population record placed them.
  int32 Wandered = 0;
  // Horizontal distance from the nearest alive creature to the nearest player pawn; negative
  // without either.
  double NearestToPlayer = -1.0;
  // Encounter spawners in the world, the alive characters of their groups, and the horizontal
  // distance from the nearest of those to the nearest player pawn (negative without either).
  int32 EncounterSpawners = 0;
  int32 EncounterAlive = 0;
  double EncounterNearestToPlayer = -1.0;
};

namespace QD_PopulationSummary {
FQD_PopulationCounts Count(UWorld* World);
// "Creatures: 5 alive (Idle: 3, Walking: 2), 4 wandered off, 12 population records, nearest 18 m from a
// player." and, with encounter spawners, "Encounters: 1 spawner, 3 characters alive, nearest 25 m
// from a player."
TArray<FString> Describe(UWorld* World);
}  // namespace QD_PopulationSummary
