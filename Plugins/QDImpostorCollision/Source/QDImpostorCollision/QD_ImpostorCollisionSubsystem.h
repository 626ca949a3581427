#pragma once
// Lends single instances of instanced static mesh components a temporary actor of their own:
// a query around a point locks every instance found to a hidden pooled actor standing exactly
// on it with the same mesh and the "IntangibleVisionBlocker" profile, one handle per locked
// instance; unlocking returns the actors to the pool with collision off. The pool never
// shrinks.

#include <functional>
#include <map>

#include "Framework/DeveloperSettings.h"
#include "Framework/StaticMeshActor.h"
#include "QD_GridQueryTypes.h"
#include "Tags/GameplayTagContainer.h"
#include "World/WorldSubsystem.h"

DECLARE_LOG_CATEGORY_EXTERN(LogImpostorCollision, Log, All)

class UQD_GridQuerySubsystem;
class UQD_ImpostorCollisionSubsystem;

class UQD_ImpostorCollisionSettings : public UDeveloperSettings {
  QD_CLASS(UQD_ImpostorCollisionSettings, UDeveloperSettings)
 public:
  static const UQD_ImpostorCollisionSettings* Get();
  int32 ActorPoolStartCount = 10;
};

class AQD_ImpostorCollisionActor : public AStaticMeshActor {
  QD_CLASS(AQD_ImpostorCollisionActor, AStaticMeshActor)
 public:
  AQD_ImpostorCollisionActor();
  TObjectPtr<UObject> OwnerObject;
  int32 InstanceIndex = -1;
};

// Unique among the reservations alive at once: issued from a counter per reserved
// (owner, instance) pair, so two instances never share one.
struct FQD_ImpostorHandle {
  QD_STRUCT(FQD_ImpostorHandle)
  uint32 Value = 0;
  bool operator==(const FQD_ImpostorHandle& Other) const = default;
  bool operator<(const FQD_ImpostorHandle& Other) const { return Value < Other.Value; }
};

struct FQD_PooledObject {
  FQD_PooledObject() = default;
  // Switches the actor's collision off.
  explicit FQD_PooledObject(AQD_ImpostorCollisionActor* InActor);
  TWeakObjectPtr<AQD_ImpostorCollisionActor> PooledActor;
};

struct FQD_ImpostorHit {
  FQD_ImpostorHandle Handle;
  TWeakObjectPtr<UObject> Owner;
  FQD_GridQueryItem Item;
};

struct FQD_HitProcessor {
  UClass* ProcessorClass = nullptr;
  std::function<bool(const FQD_ImpostorHit&, FQD_PooledObject&)> Process;
};

struct FQD_ImpostorPool {
  void Initialize(UQD_ImpostorCollisionSubsystem* InSubsystem);
  AQD_ImpostorCollisionActor* SpawnNewPooledActor(bool bAddToPool);

  TArray<FQD_HitProcessor> HitProcessors;
  TArray<FQD_PooledObject> AvailableActors;
  struct FReservation {
    FQD_PooledObject Pooled;
    TWeakObjectPtr<UObject> Owner;
    int32 InstanceIndex = -1;
  };
  std::map<FQD_ImpostorHandle, FReservation> ReservedActors;
  TWeakObjectPtr<UQD_ImpostorCollisionSubsystem> Subsystem;
};

class UQD_ImpostorCollisionSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_ImpostorCollisionSubsystem, UWorldSubsystem)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

 public:
  bool ShouldCreateSubsystem(UObject* Outer) const override;
  void Initialize(FSubsystemCollectionBase& Collection) override;

  void QueryAndLockImpostorCollision(const FVector& TraceLocation, float QueryRadius, const FGameplayTagContainer& GridsToQuery,
                                     TArray<FQD_ImpostorHandle>& OutImpostorHandles);
  void UnlockImpostorCollisions(const TArray<FQD_ImpostorHandle>& OutImpostorHandles);

  const FQD_ImpostorPool& GetPool() const { return Pool; }
  TObjectPtr<UQD_GridQuerySubsystem> GridQuerySubsystem;

 private:
  // Reservations whose owner has gone give their actor back.
  void ReleaseDeadReservations();
  FQD_ImpostorHandle FindOrIssueHandle(UObject* Owner, int32 InstanceIndex, bool& bOutAlreadyReserved);
  void Release(FQD_ImpostorPool::FReservation& Reservation);

  FQD_ImpostorPool Pool;
  uint32 NextHandle = 0;
};
