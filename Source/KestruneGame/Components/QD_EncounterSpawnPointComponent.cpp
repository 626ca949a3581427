/*
 * Turns the records handed to a component into its own editable list of spawn areas, keeping each
 * box, dropping its tags and replacing whatever was stored before.
 */
#include "KestruneGame/Components/QD_EncounterSpawnPointComponent.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FQD_EncounterSpawnPoint, KestruneGame) { QD_PROPERTY(R, SpawnPointBounds, CPF_Edit); }

QD_IMPLEMENT_CLASS(UQD_EncounterSpawnPointComponent, KestruneGame) { QD_PROPERTY(R, StoredSpawnPoints, CPF_Edit); }

void UQD_EncounterSpawnPointComponent::SetStoredSpawnPoints(const TArray<FQD_SpawnPointRecord>& Records) {
  StoredSpawnPoints.clear();
  StoredSpawnPoints.reserve(Records.size());
  for (const FQD_SpawnPointRecord& Record : Records) StoredSpawnPoints.push_back({Record.Box});
}
