#pragma once
// UQD_RevelMemberListComponent: the world's revel roster, on the revel actor. The server
// registers members, gives each a data object and an id, and replicates the data objects as
// its sub-objects; every machine keeps the id map (clients fill it from the replicated array).

#include "KestruneGame/Revel/QD_RevelTypes.h"
#include "Object/SubclassOf.h"
#include "QD_ObjectReplicationManager.h"

class UQD_RevelMemberComponent;
class UQD_RevelMemberDataObject;

class UQD_RevelMemberListComponent : public UQD_ObjectReplicationManager {
  QD_CLASS(UQD_RevelMemberListComponent, UQD_ObjectReplicationManager)

  // Server. A member that holds a registration already is refused (-1): its first data
  // object stays the one that replicates and unregisters.
  FRevelId RegisterRevelMember(UQD_RevelMemberComponent* InRevelMemberComponent,
                               TSubclassOf<UQD_RevelMemberDataObject> InRevelMemberDataClass);
  void UnregisterRevelMember(UQD_RevelMemberComponent* InRevelMemberComponent);

  int32 GetCount() const { return Num(RevelIdToObjectMap); }
  const TArray<TObjectPtr<UQD_RevelMemberDataObject>>& GetRevelMemberDataObjects() const {
    return RevelMemberDataObjects;
  }
  UQD_RevelMemberDataObject* GetRevelMemberDataObjectByRevelId(FRevelId InRevelId) const;
  // By the component's replicated id, so it answers on clients too.
  UQD_RevelMemberDataObject* GetRevelMemberDataObjectByComponent(const UQD_RevelMemberComponent* InComponent) const;

  // Script events.
  virtual void ReceiveRevelMemberRegistered(UQD_RevelMemberDataObject* DataObject) {}
  virtual void OnRevelMemberUnregistered(UQD_RevelMemberDataObject* DataObject) {}
  virtual void ReceiveRevelMemberUnregistered(UQD_RevelMemberDataObject* DataObject) {}

  TMap<FRevelId, TObjectPtr<UQD_RevelMemberDataObject>> RevelIdToObjectMap;

 protected:
  void OnRep_RevelMemberDataObjects(const TArray<TObjectPtr<UQD_RevelMemberDataObject>>& PreviousArray);

  TArray<TObjectPtr<UQD_RevelMemberDataObject>> RevelMemberDataObjects;
  TMap<TObjectPtr<UQD_RevelMemberComponent>, TObjectPtr<UQD_RevelMemberDataObject>> RevelMemberObjectMap;

 private:
  int32 LastId = -1;
};
