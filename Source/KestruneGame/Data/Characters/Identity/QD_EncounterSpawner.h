#pragma once
// Encounter spawners: a volume that, when play begins on the server, rates its place (its tier,
// from the distance to the world origin on the main level), buys a group of characters with the
// tier's budget, checks that there is ground under its spawn points and spawns the group through
// character spawning. The point-of-interest variant takes its spawn points from authored bounds.
// A debug mode respawns the group periodically and shows its tier and budget above the volume.
// A spawner placed where the generated terrain's height is not known beforehand settles onto
// the topmost ground once the world's start-up is over, before it buys and spawns its group;
// each character then spawns on the ground its point's ground check found.

#include "Framework/DeveloperSettings.h"
#include "KestruneGame/Components/QD_EncounterSpawnPointComponent.h"
#include "KestruneGame/Encounters/QD_EncounterBudgetData.h"
#include "Object/SoftObjectPath.h"
#include "Render/PostProcessComponents.h"
#include "World/TimerManager.h"

class ACharacter;
class UPCGComponent;
class UPCGGraph;
class UTextRenderComponent;
class UVoxelCollisionInvokerComponent;

class UQD_EncounterDeveloperSettings : public UDeveloperSettings {
  QD_CLASS(UQD_EncounterDeveloperSettings, UDeveloperSettings)
  TSoftObjectPtr<UPCGGraph> EncounterPCGPointGenerationGraph;
  TSoftObjectPtr<UQD_EncounterBudgetData> EncounterBudgetData;
};

class AQD_EncounterSpawner : public AVolume {
  QD_CLASS(AQD_EncounterSpawner, AVolume)
  AQD_EncounterSpawner();

  static constexpr int32 PlannedPicks = 3;
  static constexpr int32 MaximumPicks = 10;
  static constexpr float GroundRetryDelay = 5.f;
  // A minute of retries: ground that has not come by then is not coming.
  static constexpr int32 MaxGroundRetries = 12;
  // How far above and below its place a spawner looks for the ground to settle on; a place up
  // to the ground check's reach above the ground is kept, as authored.
  static constexpr double GroundSearchDistance = 20000.0;
  static constexpr double GroundCheckReach = 500.0;
  static constexpr double SettledTolerance = 1.0;

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  void Tick(float DeltaSeconds) override;

  virtual void GenerateSpawnPoints();
  void RefreshEncounter();
  void SelectEncounterCharacters(const UQD_EncounterBudgetData* InBudgetData, uint32 Budget,
                                 const TArray<FQD_EncounterTierClassLimitation>& ClassLimitations);
  void SpawnEncounterCharacters();
  void ClearSpawnedCharacters();
  // min(4, whole part of the horizontal distance to the origin / 30000).
  static uint32 ComputeEncounterTier(const FVector& Location);

  // Script events.
  virtual void BP_OnCharacterSpawned(AActor* SpawnedCharacter, float CharacterDifficulty, float CharacterVuzareBuff) {}
  virtual void BP_OnEncounterFullySpawned() {}

  const TArray<TWeakObjectPtr<AActor>>& GetSpawnedCharacters() const { return SpawnedCharacters; }
  const TArray<int32>& GetPendingSpawnHandles() const { return PendingSpawnHandles; }
  int32 GetGroundRetries() const { return GroundRetries; }

  FQD_EncounterDescriptor Descriptor;
  TObjectPtr<UQD_EncounterBudgetData> BudgetData;
  TArray<FTransform> SpawnPoints;
  uint32 EncounterTier = 0;
  bool DebugSpawnCycling = false;
  float DebugTimeBetweenRefreshes = 2.f;
  TObjectPtr<UTextRenderComponent> DebugTextRender;

 protected:
  void LoadBudgetData();
  // After the world's start-up: settles onto the ground, then loads the budget data.
  void OnWorldReady();
  // Moves the spawner onto the topmost ground within GroundSearchDistance above or below it
  // when it is under that ground or out of the ground check's reach above it, so that a spawner
  // placed where generated terrain will be spawns on it.
  void SettleOnGround();
  const FQD_EncounterTier* FindTier() const;

 private:
  void OnCharacterSpawned(FGameplayTag SpawnTag, ACharacter* Actor, int32 Handle, uint8 CharacterTier);
  void OnCharacterSpawnFailed(int32 Handle);
  // The ground under each spawn point within the ground check's reach, in order; false when
  // any point has none.
  bool FindGroundUnderSpawnPoints(TArray<FVector>& OutGround) const;

  TArray<TWeakObjectPtr<AActor>> SpawnedCharacters;
  TArray<int32> PendingSpawnHandles;
  float DebugCountdown = 0.f;
  FTimerHandle GroundRetryHandle;
  int32 GroundRetries = 0;
};

class AQD_EncounterPOISpawner : public AQD_EncounterSpawner {
  QD_CLASS(AQD_EncounterPOISpawner, AQD_EncounterSpawner)
  AQD_EncounterPOISpawner();

  void PostInitProperties() override;
  void BeginPlay() override;
  void GenerateSpawnPoints() override;

  bool GenerateInsideExclusionSpline = true;
  float GenerationPointDistance = 250.f;
  bool ShowDebug = false;
  TObjectPtr<UPCGGraph> PCGPointGenerationGraph;
  TObjectPtr<UPCGComponent> PCGComponent;
  TObjectPtr<UQD_EncounterSpawnPointComponent> SpawnPointComponent;
  TObjectPtr<UVoxelCollisionInvokerComponent> VoxelCollisionInvoker;
};
