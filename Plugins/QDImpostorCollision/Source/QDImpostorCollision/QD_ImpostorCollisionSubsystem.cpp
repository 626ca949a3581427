/*
 * Gives single instances of instanced meshes a real collision actor for as long as a caller holds
 * a handle to them. A query asks the grid for items near a point, takes an actor from the pool for
 * each new hit, and lets a processor chosen by the owner's class place and shape it. Unlocking a
 * handle sends the actor back. An actor in use is tied to its handle in ReservedActors, and idle
 * ones wait in AvailableActors with collision off. Both public calls first take back actors whose
 * owner has gone.
 */
#include "QD_ImpostorCollisionSubsystem.h"

#include "Core/Console.h"
#include "Core/Math/RandomStream.h"
#include "Framework/DebugDrawRecorder.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "QD_GridQuerySubsystem.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY(LogImpostorCollision)

namespace {
TAutoConsoleVariable<bool> CVarImpostorDrawDebug("ImpostorCollision.DrawDebug", false,
                                                 "Enable to draw debug info for grid query box.");
// Names stay unique across worlds and pools for the life of the process.
int32 GImpostorActorCounter = 0;
}  // namespace

QD_IMPLEMENT_CLASS(UQD_ImpostorCollisionSettings, QDImpostorCollision) {
  R.Config("QD_ImpostorCollision");
  QD_PROPERTY(R, ActorPoolStartCount, CPF_Config | CPF_Edit);
}
QD_IMPLEMENT_CLASS(AQD_ImpostorCollisionActor, QDImpostorCollision) {
  QD_PROPERTY(R, OwnerObject, CPF_BlueprintVisible);
  QD_PROPERTY(R, InstanceIndex, CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FQD_ImpostorHandle, QDImpostorCollision) {}
QD_IMPLEMENT_CLASS(UQD_ImpostorCollisionSubsystem, QDImpostorCollision) {
  QD_PROPERTY(R, GridQuerySubsystem, CPF_Transient);
}

const UQD_ImpostorCollisionSettings* UQD_ImpostorCollisionSettings::Get() {
  return Cast<UQD_ImpostorCollisionSettings>(StaticClass()->GetDefaultObject());
}

AQD_ImpostorCollisionActor::AQD_ImpostorCollisionActor() {
  // The actor is moved to a new instance at each reuse, so its mesh must be movable, and it is
  // kept out of navigation. It stays hidden because it serves collision only.
  if (UStaticMeshComponent* Mesh = GetStaticMeshComponent()) {
    Mesh->SetCanEverAffectNavigation(false);
    Mesh->SetMobility(EComponentMobility::Movable);
  }
  SetActorHiddenInGame(true);
}

FQD_PooledObject::FQD_PooledObject(AQD_ImpostorCollisionActor* InActor) {
  // An invalid actor leaves PooledActor unset, so users of a pooled object must test it, as the
  // query does before reserving.
  if (!IsValid(InActor)) {
    UE_LOGFMT(LogImpostorCollision, Error, "InActor is invalid in {0}", "FQD_PooledObject::FQD_PooledObject");
    return;
  }
  InActor->SetActorEnableCollision(false);
  PooledActor = InActor;
}

// ---- Pool -------------------------------------------------------------------------------------

AQD_ImpostorCollisionActor* FQD_ImpostorPool::SpawnNewPooledActor(bool bAddToPool) {
  UQD_ImpostorCollisionSubsystem* Owner = Subsystem.Get();
  UWorld* World = Owner ? Owner->GetWorld() : nullptr;
  if (!World) {
    UE_LOGFMT(LogImpostorCollision, Error, "WorldContextObject is invalid {0}", "FQD_ImpostorPool::SpawnNewPooledActor");
    return nullptr;
  }
  FActorSpawnParameters Params;
  Params.Name = FName(FString::Printf("ImpostorPooledActor_%d", ++GImpostorActorCounter));
  // Pool actors all spawn at the origin, on top of each other, so a spawn must not be refused or
  // shifted because of overlap.
  Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
  auto* Actor = World->SpawnActor<AQD_ImpostorCollisionActor>(FVector::ZeroVector, FRotator::ZeroRotator, Params);
  // Adding the actor wraps it in a pooled object, which turns its collision off. A query passes
  // false because it reserves the actor at once; listing it here too would let a second hit take
  // it.
  if (Actor && bAddToPool) AvailableActors.emplace_back(Actor);
  return Actor;
}

void FQD_ImpostorPool::Initialize(UQD_ImpostorCollisionSubsystem* InSubsystem) {
  Subsystem = InSubsystem;
  if (!IsValid(InSubsystem)) {
    UE_LOGFMT(LogImpostorCollision, Error, "WorldContextObject is invalid {0}", "FQD_ImpostorPool::Initialize");
  } else if (AvailableActors.empty()) {
    // A negative setting counts as 0. The pool then starts empty and queries spawn actors as they
    // need them.
    const int32 Count = std::max(UQD_ImpostorCollisionSettings::Get()->ActorPoolStartCount, 0);
    AvailableActors.reserve(static_cast<size_t>(Count));
    for (int32 I = 0; I < Count; ++I) SpawnNewPooledActor(true);
  } else {
    UE_LOGFMT(LogImpostorCollision, Warning, "Pool is already initialized in {0}", "FQD_ImpostorPool::Initialize");
  }
  FQD_HitProcessor Processor;
  Processor.ProcessorClass = UInstancedStaticMeshComponent::StaticClass();
  // Turns a pooled actor into a copy of one instance. The transform is requested in world space
  // because the actor is not attached to the component, and the owner and index are stored on the
  // actor so that whoever hits it can trace it back to the instance.
  Processor.Process = [](const FQD_ImpostorHit& Hit, FQD_PooledObject& Pooled) {
    auto* Component = Cast<UInstancedStaticMeshComponent>(Hit.Owner.Get());
    AQD_ImpostorCollisionActor* Actor = Pooled.PooledActor.Get();
    if (!Component || !Actor) return false;
    FTransform Transform = FTransform::Identity;
    Component->GetInstanceTransform(Hit.Item.InstanceIndex, Transform, true);
    Actor->SetActorTransform(Transform);
    Actor->OwnerObject = Component;
    Actor->InstanceIndex = Hit.Item.InstanceIndex;
    if (UStaticMeshComponent* Mesh = Actor->GetStaticMeshComponent()) {
      Mesh->SetStaticMesh(Component->GetStaticMesh());
      Mesh->SetCollisionProfileName("IntangibleVisionBlocker", true);
    }
    return true;
  };
  HitProcessors.push_back(std::move(Processor));
}

// ---- Subsystem --------------------------------------------------------------------------------

bool UQD_ImpostorCollisionSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  const UWorld* World = Outer ? Outer->GetWorld() : nullptr;
  return IsValid(World) && World->IsGameWorld() && Super::ShouldCreateSubsystem(Outer);
}

void UQD_ImpostorCollisionSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // The grid must be initialised before this subsystem uses it; requesting it as a dependency
  // ensures that order and returns it.
  GridQuerySubsystem = Collection.InitializeDependency<UQD_GridQuerySubsystem>();
  Pool.Initialize(this);
}

void UQD_ImpostorCollisionSubsystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(GridQuerySubsystem);
}

// Resets the actor and makes it available again, but leaves ReservedActors alone: the caller must
// remove the entry, or the same actor would be both reserved and available. An actor destroyed in
// the meantime is simply dropped, and later queries spawn a replacement when the pool runs dry.
void UQD_ImpostorCollisionSubsystem::Release(FQD_ImpostorPool::FReservation& Reservation) {
  AQD_ImpostorCollisionActor* Actor = Reservation.Pooled.PooledActor.Get();
  if (!IsValid(Actor)) return;
  Actor->SetActorEnableCollision(false);
  Actor->OwnerObject = nullptr;
  Actor->InstanceIndex = -1;
  Pool.AvailableActors.push_back(Reservation.Pooled);
}

void UQD_ImpostorCollisionSubsystem::ReleaseDeadReservations() {
  for (auto It = Pool.ReservedActors.begin(); It != Pool.ReservedActors.end();) {
    if (It->second.Owner.IsValid()) {
      ++It;
      continue;
    }
    Release(It->second);
    // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
    It = Pool.ReservedActors.erase(It);
  }
}

// An instance is identified by its owner and index together, found by a linear search. A new
// handle reserves nothing until the caller stores it. The loop passes over numbers still in use:
// with NextHandle at 4 and handle 5 reserved, the result is 6.
FQD_ImpostorHandle UQD_ImpostorCollisionSubsystem::FindOrIssueHandle(UObject* Owner, int32 InstanceIndex, bool& bOutAlreadyReserved) {
  for (const auto& [Handle, Reservation] : Pool.ReservedActors) {
    if (Reservation.Owner.Get() == Owner && Reservation.InstanceIndex == InstanceIndex) {
      bOutAlreadyReserved = true;
      return Handle;
    }
  }
  bOutAlreadyReserved = false;
  FQD_ImpostorHandle Handle;
  do {
    Handle.Value = ++NextHandle;
  } while (Pool.ReservedActors.count(Handle) > 0);
  return Handle;
}

void UQD_ImpostorCollisionSubsystem::QueryAndLockImpostorCollision(const FVector& TraceLocation, float QueryRadius,
                                                                   const FGameplayTagContainer& GridsToQuery,
                                                                   TArray<FQD_ImpostorHandle>& OutImpostorHandles) {
  ReleaseDeadReservations();
  UQD_GridQuerySubsystem* Grid = GridQuerySubsystem.Get();
  if (!Grid) return;
  const FBox QueryBox(TraceLocation - FVector(QueryRadius), TraceLocation + FVector(QueryRadius));
  const bool bDebug = CVarImpostorDrawDebug.GetValueOnGameThread();
  if (bDebug) DrawDebugBox(GetWorld(), QueryBox.GetCenter(), QueryBox.GetExtent(), FColor::White);
  TArray<FQD_GridQueryItem> Results;
  Grid->QueryByTags(QueryBox, Results, GridsToQuery, QueryRadius, true);
  // Handles are appended to what the caller already has in the array, which is not cleared.
  OutImpostorHandles.reserve(OutImpostorHandles.size() + Results.size());
  FRandomStream DebugColors(static_cast<int32>(Results.size()));
  for (const FQD_GridQueryItem& Item : Results) {
    const UQD_GridQueryManager* Manager = Grid->GetManager(Item.ManagerID);
    if (!IsValid(Manager)) continue;
    UObject* Owner = Manager->GetOwner();
    if (!IsValid(Owner)) continue;
    bool bAlreadyReserved = false;
    const FQD_ImpostorHandle Handle = FindOrIssueHandle(Owner, Item.InstanceIndex, bAlreadyReserved);
    // An instance already locked is left out of the output, so its handle stays with the query
    // that first locked it. Two overlapping queries therefore never return the same lock twice.
    if (bAlreadyReserved) continue;
    FQD_HitProcessor* Processor = nullptr;
    for (FQD_HitProcessor& Candidate : Pool.HitProcessors) {
      if (Candidate.ProcessorClass && Owner->IsA(Candidate.ProcessorClass)) {
        Processor = &Candidate;
        break;
      }
    }
    // This comes before an actor is taken, so an owner that no processor handles costs the pool
    // nothing.
    if (!Processor) continue;
    FQD_PooledObject Pooled;
    if (!Pool.AvailableActors.empty()) {
      Pooled = Pool.AvailableActors.back();
      Pool.AvailableActors.pop_back();
    } else {
      Pooled = FQD_PooledObject(Pool.SpawnNewPooledActor(false));
    }
    AQD_ImpostorCollisionActor* Actor = Pooled.PooledActor.Get();
    // A pooled actor may have been destroyed while idle, or the spawn may have failed. The hit is
    // then skipped without a reservation or a returned handle.
    if (!IsValid(Actor)) continue;
    Actor->SetActorEnableCollision(true);
    FQD_ImpostorPool::FReservation& Reservation = Pool.ReservedActors[Handle];
    Reservation = {Pooled, Owner, Item.InstanceIndex};
    Processor->Process(FQD_ImpostorHit{Handle, Owner, Item}, Reservation.Pooled);
    OutImpostorHandles.push_back(Handle);
    if (bDebug) {
      DrawDebugBox(GetWorld(), Item.BoundingBox.GetCenter(), Item.BoundingBox.GetExtent(),
                   FColor(static_cast<uint8>(DebugColors.RandRange(0, 255)), static_cast<uint8>(DebugColors.RandRange(0, 255)),
                          static_cast<uint8>(DebugColors.RandRange(0, 255))));
    }
  }
}

void UQD_ImpostorCollisionSubsystem::UnlockImpostorCollisions(const TArray<FQD_ImpostorHandle>& OutImpostorHandles) {
  ReleaseDeadReservations();
  for (const FQD_ImpostorHandle& Handle : OutImpostorHandles) {
    const auto Found = Pool.ReservedActors.find(Handle);
    // A handle can also be missing because its owner died and the sweep above has already released
    // it, so this is a warning and the remaining handles are still processed.
    if (Found == Pool.ReservedActors.end()) {
      UE_LOGFMT(LogImpostorCollision, Warning, "No reserved actor found for InstanceIndex {0}", Handle.Value);
      continue;
    }
    // The copy is needed because erasing the entry destroys the reservation that Release still has
    // to read.
    FQD_ImpostorPool::FReservation Reservation = Found->second;
    Pool.ReservedActors.erase(Found);
    Release(Reservation);
  }
}
