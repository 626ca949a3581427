#pragma once
// UQD_CharacterSpawningSubsystem: every character enters a world through a request. The
// subsystem finds the character's data asset (from its tag, or takes the explicit one), loads
// the class and the assets the character needs without blocking, and spawns ready requests in
// arrival order, at least one per frame and more only while the frame's spawning stays under
// 2 ms. Requests that fail after acceptance end with their failure callback.

#include <functional>
#include <memory>

#include "KestruneGame/Character/QD_CharacterSpawnTypes.h"
#include "Framework/PrimaryDataAsset.h"
#include "Object/SoftObjectPath.h"
#include "World/WorldSubsystem.h"

struct FStreamableHandle;

DECLARE_MULTICAST_DELEGATE_ThreeParams(FQD_OnAnyCharacterSpawned, FGameplayTag, ACharacter*, int32);

struct FPendingCharacterSpawnHandle {
  int32 HandleId = FQD_CharacterSpawnHandle::InvalidId;
  FCharacterSpawnRequest SpawnRequest;
  FPrimaryAssetId PrimaryAssetId;
  TArray<FSoftObjectPath> AssetsToLoad;
  // Keeps what loaded in memory until the character is spawned.
  TArray<TObjectPtr<UObject>> LoadedCharacterAssets;
  TObjectPtr<UCharacterPrimaryDataAsset> CharacterDataAsset;
  TSubclassOf<ACharacter> ResolvedCharacterClass;
  std::shared_ptr<FStreamableHandle> DataAssetLoadHandle;
  std::shared_ptr<FStreamableHandle> AssetLoadHandle;
  bool bDataAssetHandled = false;
};

class UQD_CharacterSpawningSubsystem : public UTickableWorldSubsystem {
  QD_CLASS(UQD_CharacterSpawningSubsystem, UTickableWorldSubsystem)

  static UQD_CharacterSpawningSubsystem* Get(const UObject* WorldContextObject);

  // The request's id, or -1 when the request names no character, names it twice (tag and
  // explicit class), or its load could not start; also -1 without a world.
  static FQD_CharacterSpawnHandle RequestCharacterSpawn(const FCharacterSpawnRequest& InSpawnRequest,
                                                        const UObject* WorldContextObject);
  // For scripts: a bound callback becomes the spawned callback, held weakly through its object.
  static FQD_CharacterSpawnHandle K2_RequestCharacterSpawn(const K2_OnCharacterSpawnedSignature& SpawnCallback,
                                                           const FCharacterSpawnRequest& InSpawnRequest,
                                                           const UObject* WorldContextObject);
  // Drops a pending request; its failure callback runs. Nothing for an unknown id.
  static void CancelCharacterSpawnRequest(int32 HandleId, const UObject* WorldContextObject);
  // Finishes every pending request now, loading what remains synchronously.
  static void FlushCharacterSpawning(const UObject* WorldContextObject);

  void Deinitialize() override;
  void Tick(float DeltaTime) override;
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // The clock the per-frame budget is measured on, in seconds (the platform clock by default).
  void SetTimeSource(std::function<double()> InTimeSource);

  int32 GetNumPendingSpawns() const { return Num(PendingSpawnHandles); }
  int32 GetNumReadySpawns() const { return Num(ReadyQueue); }

  // After every successful spawn: (character tag, character, handle id).
  FQD_OnAnyCharacterSpawned OnCharacterSpawned;

  static constexpr double SpawnBudgetSeconds = 0.002;

 private:
  FQD_CharacterSpawnHandle AddRequest(const FCharacterSpawnRequest& InSpawnRequest);
  bool StartLoad(int32 HandleId);
  void OnCharacterPrimaryDataAssetLoaded(int32 SpawnHandleId);
  void OnCharacterAssetsLoaded(int32 SpawnHandleId);
  void BeginAssetLoad(int32 HandleId);
  void OnAssetsReady(int32 HandleId);
  void ProcessReadyQueue(bool bFlush);
  bool SpawnCharacter(FPendingCharacterSpawnHandle& Entry);
  void CancelRequest(int32 HandleId);
  void Flush();
  FPendingCharacterSpawnHandle* FindPending(int32 HandleId);
  double Now() const;

  int32 LastHandleId = -1;
  TArray<FPendingCharacterSpawnHandle> PendingSpawnHandles;
  TArray<int32> ReadyQueue;
  std::function<double()> TimeSource;
  bool bProcessingQueue = false;
};
