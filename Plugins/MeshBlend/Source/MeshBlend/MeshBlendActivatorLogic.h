#pragma once
// Finds the actors of a world as levels stream in and actors spawn, decides which take part in
// mesh blending, and feeds them to the value processor nearest-first under a per-tick budget.

#include <functional>

#include "Core/Math/Vector.h"
#include "MeshBlendTypes.h"
#include "Object/Delegates.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class AActor;
class ULevel;
class UMeshBlendProcessor;
class UStaticMeshComponent;
class UWorld;

enum class EMeshBlendProcessStage : uint8 { FindDistance = 0, ProcessActors = 1 };

struct FActorBounds {
  FVector Origin = FVector(0.0);
  float Radius = 0.0f;
};

struct FMeshBlendActorProcessingItem {
  TWeakObjectPtr<AActor> Actor;
  bool bReset = false;
  bool bSoftReset = false;
  bool bRefresh = false;
};

struct FMeshBlendActorInformation {
  FActorBounds Bounds;
  TWeakObjectPtr<AActor> Actor;
  // Platform seconds before which the entry is not looked at again.
  double SkipCheckingUntil = 0.0;
};

// Actors whose mesh components change over time (pools, generated content): re-examined every
// hundredth call, and handed back when a component is new or its instance count changed.
struct FMeshBlendPooledActors {
  std::function<void(AActor*)> OnActorChanged;
  TMeshBlendChunkedQueue<TWeakObjectPtr<AActor>, 256> Queue;
  int32 CallCounter = 0;
  int32 NextComponentIndex = 0;
  TMap<TWeakObjectPtr<UStaticMeshComponent>, int32> BoundMeshComponents;

  void Add(AActor* Actor);
  // False when the deadline passed (the walk resumes there).
  bool Process(double Deadline);
  bool CheckActor(AActor* Actor, double Deadline, bool& bOutExhausted);
  bool CheckComponent(UStaticMeshComponent* Component);
  void Reset();
};

struct FMeshBlendPCGHelper {
  bool bResolved = false;
  bool bValid = false;
  UClass* VolumeClass = nullptr;
  UClass* PartitionActorClass = nullptr;

  bool IsPCGActor(const AActor* Actor);
};

class UMeshBlendActivatorLogic : public UObject {
  QD_CLASS(UMeshBlendActivatorLogic, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  static constexpr float MinRadius = 20000.0f;
  static constexpr float FarMargin = 40000.0f;
  static constexpr double FarRecheckSeconds = 5.0;
  static constexpr int32 DistanceSampleSkip = 50;

  void Initialize(UWorld* InWorld);
  void Deinitialize();
  virtual void Tick(UWorld* InWorld);

  void RefreshActor(AActor* Actor, bool bSoftReset);
  void RefreshAll(UWorld* InWorld, bool bSoftReset);
  void Disable();
  void Reset();

  bool IsActorEligible(const AActor* Actor);
  void EnqueueItem(const FMeshBlendActorProcessingItem& Item);
  void ProcessItem(const FMeshBlendActorProcessingItem& Item);
  bool ResetActor(AActor* Actor, bool bSoftReset);
  bool ProcessNewLevels(double Deadline);
  bool ProcessQueue(double Deadline);
  bool FindDistance(UWorld* InWorld, const FVector& ViewLocation, double Deadline);
  bool ProcessActors(UWorld* InWorld, const FVector& ViewLocation, double Now, double Deadline);

  void OnActorSpawned(AActor* Actor);
  void OnLevelAdded(ULevel* Level, UWorld* InWorld);
  void OnLevelRemoved(ULevel* Level, UWorld* InWorld);

  static FMeshBlendActorInformation MakeActorInformation(AActor* Actor);
  static float WeightedSquaredDistance(const UWorld* InWorld, const FMeshBlendActorInformation& Entry,
                                       const FVector& ViewLocation);

  bool IsPending(const AActor* Actor) const;
  int32 NumQueuedActors() const { return ActorQueue.Num(); }
  int32 NumQueuedItems() const { return ItemQueue.Num(); }
  int32 NumQueuedLevels() const { return LevelQueue.Num(); }
  int32 NumPending() const { return static_cast<int32>(PendingActors.size()); }

  float ProcessBudget = 0.3f;
  bool IsBlendingEnabled = true;
  TObjectPtr<UMeshBlendProcessor> MeshBlendProcessor;
  float CurrentMaxRadius = 3.402823466e+38f;
  EMeshBlendProcessStage CurrentProcessStage = EMeshBlendProcessStage::FindDistance;
  TSet<TWeakObjectPtr<ULevel>> KnownLevels;
  TSet<TWeakObjectPtr<AActor>> PendingActors;
  TMeshBlendChunkedQueue<FMeshBlendActorInformation, 1365> ActorQueue;
  TMeshBlendChunkedQueue<FMeshBlendActorProcessingItem, 5461> ItemQueue;
  TMeshBlendChunkedQueue<TWeakObjectPtr<ULevel>, 256> LevelQueue;
  int32 LevelActorIndex = 0;
  FMeshBlendPooledActors PooledActors;
  FMeshBlendPCGHelper MeshBlendPCGHelper;
  bool IsInitialized = false;

 private:
  void AppendActorInformation(AActor* Actor);
  TWeakObjectPtr<UWorld> World;
  FDelegateHandle ActorSpawnedHandle;
  FDelegateHandle LevelAddedHandle;
  FDelegateHandle LevelRemovedHandle;
};

namespace MeshBlend {
// The budget variable in milliseconds, negatives as 0.
float GetProcessBudgetSetting();
bool IsEnabledSetting();
}  // namespace MeshBlend
