#pragma once
// UQD_ObjectReplicationManager: the component through which an actor replicates plain objects.
// Actors that host one create it in their constructor as "ObjectReplicationManager".

#include "World/ActorComponent.h"

class UQD_ReplicatedObject;

class UQD_ObjectReplicationManager : public UActorComponent {
  QD_CLASS(UQD_ObjectReplicationManager, UActorComponent)

  UQD_ObjectReplicationManager();
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // False for none or garbage; otherwise the object replicates with the owner (no condition).
  virtual bool RegisterReplicatedObject(UQD_ReplicatedObject* ObjectToRegister);
  // False for none or garbage; otherwise it stops replicating and, when asked, is destroyed.
  virtual bool UnregisterReplicatedObject(UQD_ReplicatedObject* ObjectToUnregister, bool bDestroyObject);
};
