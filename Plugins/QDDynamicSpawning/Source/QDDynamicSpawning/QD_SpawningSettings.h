#pragma once
// The data that configures proximity spawning: actor types (assets with a tag and streaming
// distances), archetypes (classes whose default objects say how to spawn), population entries,
// and the script library of the spawning cell grid.

#include "Core/CoreMinimal.h"
#include "Core/Math/Box2D.h"
#include "Framework/PrimaryDataAsset.h"
#include "Object/SubclassOf.h"
#include "QD_SpawningTypes.h"

class UQD_ActorSpawnHandler;
class UQD_BudgetScaler;
class UQD_SpawnCondition;

class UQD_ActorStreamingSettings : public UPrimaryDataAsset {
  QD_CLASS(UQD_ActorStreamingSettings, UPrimaryDataAsset)

  void PostLoad() override;
  // The cached square of SpawnDistance that managers compare against; 0 until loaded.
  float GetSpawnDistanceSquared() const { return SpawnDistanceSquared; }
  // Tests and run-time made assets: recomputes the cached square.
  void SetSpawnDistance(float InSpawnDistance);

  // Half size of the square around each player within which records keep their actors.
  float CullDistance = 20000.f;
  // An inactive record gets an actor when a player's X-Y distance to it is below this.
  float SpawnDistance = 10000.f;

 private:
  float SpawnDistanceSquared = 0.f;
};

class UQD_ActorTypeSettings : public UPrimaryDataAsset {
  QD_CLASS(UQD_ActorTypeSettings, UPrimaryDataAsset)

  static inline const FPrimaryAssetType PrimaryAssetType{"ActorType"};
  // ("ActorType", the object's name); the class default object answers with the type too.
  FPrimaryAssetId GetPrimaryAssetId() const override;

  bool Enabled = true;
  FGameplayTag Tag;
  TObjectPtr<UQD_ActorStreamingSettings> StreamingSettings;
};

// Read from class default objects: archetype classes set these as their defaults.
class UQD_ActorArchetypeSettings : public UObject {
  QD_CLASS(UQD_ActorArchetypeSettings, UObject)

  // The Tag of ActorTypeSettings; the empty tag without one.
  FGameplayTag GetActorTypeTag() const;
  // Exact tag equality on the class's default object; false for a class that is no archetype.
  static bool HasActorTypeTag(TSubclassOf<UQD_ActorArchetypeSettings> ArchetypeClass, const FGameplayTag& Tag);

  TObjectPtr<UQD_ActorTypeSettings> ActorTypeSettings;
  TSubclassOf<UQD_ActorSpawnHandler> SpawnHandler;
  TArray<TSubclassOf<UQD_SpawnCondition>> SpawnConditions;
  bool CanRespawn = true;
  int32 RespawnTime = 180;
  TArray<TObjectPtr<UQD_BudgetScaler>> BudgetScalers;
};

class UQD_ActorPopulationSettings : public UPrimaryDataAsset {
  QD_CLASS(UQD_ActorPopulationSettings, UPrimaryDataAsset)
};

struct FQD_PopulatorArchetypeEntry {
  QD_STRUCT(FQD_PopulatorArchetypeEntry)

  // Every new entry gets a handle of its own, saved with the asset.
  FQD_PopulatorArchetypeEntry() : ArchetypeHandle(FQD_ArchetypeHandle::MakeNew()) {}

  TSubclassOf<UQD_ActorArchetypeSettings> ArchetypeSettings;
  FQD_ArchetypeHandle ArchetypeHandle;
};

// The spawning cell grid, with the cell maths every spawning part uses.
class UQD_ActorGridBlueprintFunctionLibrary : public UObject {
  QD_CLASS(UQD_ActorGridBlueprintFunctionLibrary, UObject)

  // "QD.ProximitySpawnManager.CellSize"; a value below 1 counts as 1.
  static int32 GetCellSize();
  // "QD.ProximitySpawnManager.CellSampleRadius" as typed.
  static int32 GetCellSampleRadius();
  // Half-open cells: a location on the line X = k x CellSize is in column k. Coordinates
  // saturate to the int32 range.
  static FIntPoint GetGridCoordinatesForLocation(const FVector& Location);
  static FVector2D GetLocationForGridCoordinates(const FIntPoint& GridCoordinates);
  static FBox2D MakeCellBoundsForGridCoordinates(const FIntPoint& GridCoordinates);
  // Locations strictly inside the cell on X and Y: a border location is in neither cell.
  static int32 GetLocationCountInCell(const FIntPoint& GridCoordinates, const TArray<FVector>& Locations);
};

namespace QD_DynamicSpawning {
// The cell of a location for a given cell size (the library reads the console variable).
FIntPoint GetCellForLocation(double X, double Y, int32 CellSize);
}  // namespace QD_DynamicSpawning
