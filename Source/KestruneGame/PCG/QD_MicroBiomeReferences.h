#pragma once
// The assets of other parts of the game that micro-biome data names, in the form the
// micro-biome readers need: the difficulty provider class, a micro-biome's creature population,
// and the resource collections with the resource spawners they list.

#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "Object/SoftObjectPath.h"
#include "QD_SpawningSettings.h"

// Rates how hard a place is; micro-biomes name a subclass.
class UQD_DifficultyProvider : public UObject {
  QD_CLASS(UQD_DifficultyProvider, UObject)
};

// One archetype a micro-biome populates, with its density.
struct FQD_MicrobiomePopulatorEntry : public FQD_PopulatorArchetypeEntry {
  QD_STRUCT_DERIVED(FQD_MicrobiomePopulatorEntry, FQD_PopulatorArchetypeEntry)
  float ActorsPerKilometerSquared = 100.f;
};

class UQD_MicrobiomeActorPopulationSettings : public UQD_ActorPopulationSettings {
  QD_CLASS(UQD_MicrobiomeActorPopulationSettings, UQD_ActorPopulationSettings)
  TArray<FQD_MicrobiomePopulatorEntry> Populators;
};

// A harvestable resource: the meshes it may appear as.
class UResourceSpawnerPrimaryDataAsset : public UKestrunePrimaryDataAsset {
  QD_CLASS(UResourceSpawnerPrimaryDataAsset, UKestrunePrimaryDataAsset)
  TArray<TSoftObjectPtr<UStaticMesh>> HarvestableMeshes;
};

struct FPCGResourceSpawnerData {
  QD_STRUCT(FPCGResourceSpawnerData)
  TObjectPtr<UResourceSpawnerPrimaryDataAsset> Resource;
  float Weight = 0.5f;
};

class UResourceCollectionPrimaryDataAsset : public UKestrunePrimaryDataAsset {
  QD_CLASS(UResourceCollectionPrimaryDataAsset, UKestrunePrimaryDataAsset)
  TArray<FPCGResourceSpawnerData> Resources;
};
