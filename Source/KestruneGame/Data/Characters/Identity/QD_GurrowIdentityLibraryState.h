#pragma once
// AQD_GurrowIdentityLibraryState: the persistent and replicated home of a world's identities.
// Every runtime identity is created with this actor as its outer, replicates as its sub-object
// through its replication manager, and is written to and read from the world save with it.
// Clients rebuild the identity registry from what arrives and treat the library as complete
// once the server's readiness says how many identities there are and all of them are here.

#include "Core/CoreMinimal.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityTypes.h"
#include "World/Actor.h"

class UQD_GurrowIdentityRuntimeData;
class UQD_ObjectReplicationManager;

class AQD_GurrowIdentityLibraryState : public AActor {
  QD_CLASS(AQD_GurrowIdentityLibraryState, AActor)

  AQD_GurrowIdentityLibraryState();
  void BeginPlay() override;

  // Every entry of RuntimeIdentities that is a live object.
  void GetAllRuntimeIdentities(TArray<UQD_GurrowIdentityRuntimeData*>& OutRuntimeIdentities) const;
  // Called once the save system has restored this actor and its identities: adopts them for
  // replication, marks the library loaded and tells the world's identity subsystem.
  void OnLoadedFromSave();
  // Both replicated properties share one handler: the actor registers with the subsystem.
  void OnRep_RuntimeIdentities();
  void OnRep_IdentityLibraryReady();

  // Authority only: a new identity of Class (a runtime identity class), registered for
  // replication and listed; null when refused.
  UQD_GurrowIdentityRuntimeData* CreateRuntimeIdentity(UClass* Class);
  // Authority only: unlists and unregisters the identity; false when it was not listed.
  bool RemoveRuntimeIdentity(UQD_GurrowIdentityRuntimeData* RuntimeIdentity);
  // Authority only: declares the library complete with its current number of identities.
  void SetReadiness();
  const FQD_IdentityLibraryReadiness& GetReadiness() const { return ReplicatedReadiness; }
  // The identities this machine holds, in array order: on the server the array itself; on a
  // client also the replicated identities the array does not name yet (the array can arrive
  // before the identities it names, leaving those entries empty until they are sent again).
  void GetHeldRuntimeIdentities(TArray<UQD_GurrowIdentityRuntimeData*>& Out) const;
  // A client has received everything the server declared.
  bool HasReceivedAllIdentities() const;

  bool IsLibraryLoaded() const { return bLibraryLoaded; }
  bool HasAdoptionSucceeded() const { return bAdoptionSucceeded; }
  // A fresh library spawned empty on the server is complete from the start.
  void MarkLoadedFresh();

  TObjectPtr<UQD_ObjectReplicationManager> ObjectReplicationManager;
  TArray<TObjectPtr<UQD_GurrowIdentityRuntimeData>> RuntimeIdentities;
  FQD_IdentityLibraryReadiness ReplicatedReadiness;

 private:
  void RegisterWithSubsystem();
  void UpdateReadinessCount();

  bool bAdoptionSucceeded = true;
  bool bLibraryLoaded = false;
};
