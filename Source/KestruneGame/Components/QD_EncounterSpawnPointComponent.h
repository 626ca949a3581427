#pragma once
// UQD_EncounterSpawnPointComponent: the spawn areas an encounter placed in a level spawns its
// creatures in. Generation hands it the boxes it finds.

#include "Core/CoreMinimal.h"
#include "Tags/GameplayTagContainer.h"
#include "World/ActorComponent.h"

struct FQD_EncounterSpawnPoint {
  QD_STRUCT(FQD_EncounterSpawnPoint)
  FBox SpawnPointBounds;
};

// A box with what came with it; the component keeps only the box.
struct FQD_SpawnPointRecord {
  FBox Box;
  FGameplayTagContainer Tags;
};

class UQD_EncounterSpawnPointComponent : public UActorComponent {
  QD_CLASS(UQD_EncounterSpawnPointComponent, UActorComponent)

  // Replaces the stored points by the records' boxes, in order.
  void SetStoredSpawnPoints(const TArray<FQD_SpawnPointRecord>& Records);

  TArray<FQD_EncounterSpawnPoint> StoredSpawnPoints;
};
