/*
 * Keeps the roster: registering creates a data object for a member component, gives it a fresh id
 * and replicates it, and unregistering takes it out again. The same objects sit in three
 * containers that must stay in step, an array for replication, a map by component and a map by id.
 * Where the array arrives by replication, its notify compares old and new contents, updates the id
 * map and raises the script events.
 */
#include "KestruneGame/Revel/QD_RevelMemberListComponent.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Revel/QD_RevelMemberComponent.h"
#include "KestruneGame/Revel/QD_RevelMemberDataObject.h"
#include "Object/Reflection.h"
#include "QD_CallbackSubsystem.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_RevelMemberListComponent, KestruneGame) {
  QD_PROPERTY(R, RevelMemberDataObjects, 0).RepNotify(&UQD_RevelMemberListComponent::OnRep_RevelMemberDataObjects);
  QD_PROPERTY(R, RevelMemberObjectMap, 0);
  QD_PROPERTY(R, RevelIdToObjectMap, CPF_Transient | CPF_BlueprintVisible);
  QD_FUNCTION(R, OnRep_RevelMemberDataObjects, FUNC_Native, {"PreviousArray"});
  QD_FUNCTION(R, GetCount, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
}

namespace {
UQD_CallbackSubsystem* LiveCallbacks(UWorld* World) {
  UQD_CallbackSubsystem* Callbacks = UQD_CallbackSubsystem::Get(World);
  // Treats a subsystem whose destruction has begun as absent, so callers need only a null check.
  return IsValid(Callbacks) && !Callbacks->HasAnyFlags(RF_BeginDestroyed) ? Callbacks : nullptr;
}
}  // namespace

FRevelId UQD_RevelMemberListComponent::RegisterRevelMember(
    UQD_RevelMemberComponent* InRevelMemberComponent, TSubclassOf<UQD_RevelMemberDataObject> InRevelMemberDataClass) {
  UClass* DataClass = InRevelMemberDataClass.Get();
  if (!DataClass || !DataClass->IsChildOf(UQD_RevelMemberDataObject::StaticClass())) {
    UE_LOG(LogKestrune, Error, "UQD_RevelMemberListComponent::RegisterRevelMember: InRevelMemberDataClass is not valid");
    return FRevelId();
  }
  // A second registration would orphan the first data object: it would keep replicating with
  // no way left to unregister it.
  if (RevelMemberObjectMap.find(InRevelMemberComponent) != RevelMemberObjectMap.end()) {
    UE_LOG(LogKestrune, Error,
           "UQD_RevelMemberListComponent::RegisterRevelMember: the member is registered already, hence, it was not "
           "registered again");
    return FRevelId();
  }
  auto* DataObject = NewObject<UQD_RevelMemberDataObject>(this, DataClass);
  // Leaving does not lower the counter, so a stale id cannot reach a newer member: if 4 was the
  // last id given, the next is 5 even when member 4 has left.
  const FRevelId Id(++LastId);
  RegisterReplicatedObject(DataObject);
  RevelMemberObjectMap.insert_or_assign(InRevelMemberComponent, DataObject);
  RevelIdToObjectMap.insert_or_assign(Id, DataObject);
  RevelMemberDataObjects.push_back(DataObject);
  // All three containers hold the object before this raises script events, so a handler can
  // already find it by its id.
  DataObject->InitializeMember(GetWorld(), Id, InRevelMemberComponent);
  ReceiveRevelMemberRegistered(DataObject);
  return Id;
}

void UQD_RevelMemberListComponent::UnregisterRevelMember(UQD_RevelMemberComponent* InRevelMemberComponent) {
  const auto Found = RevelMemberObjectMap.find(InRevelMemberComponent);
  if (Found == RevelMemberObjectMap.end()) {
    UE_LOG(LogKestrune, Error,
           "UQD_RevelMemberListComponent::UnregisterRevelMember: UQD_RevelMemberDataObject could not be found, hence, "
           "no object was removed when unregistering");
    return;
  }
  // Copied out because Found is no longer usable once the entry is erased below.
  UQD_RevelMemberDataObject* DataObject = Found->second.Get();
  UWorld* World = GetWorld();
  if (IsValid(DataObject)) {
    // Teardown mirrors InitializeMember in reverse: callbacks are dropped first, while the
    // script's state still stands, and deinitialisation follows.
    if (UQD_CallbackSubsystem* Callbacks = LiveCallbacks(World)) DataObject->ReceiveUnregisterCallbacks(Callbacks);
    DataObject->ReceiveDeinitialize(World);
  }
  // This event sees the object still in the containers; ReceiveRevelMemberUnregistered at the end
  // runs once it is out of them.
  OnRevelMemberUnregistered(DataObject);
  // The object is not destroyed here, because the steps below still read its id and hand it to an
  // event.
  UnregisterReplicatedObject(DataObject, /*bDestroyObject=*/false);
  RevelMemberObjectMap.erase(Found);
  if (IsValid(DataObject)) RevelIdToObjectMap.erase(DataObject->GetRevelId());
  std::erase(RevelMemberDataObjects, TObjectPtr<UQD_RevelMemberDataObject>(DataObject));
  ReceiveRevelMemberUnregistered(DataObject);
}

UQD_RevelMemberDataObject* UQD_RevelMemberListComponent::GetRevelMemberDataObjectByRevelId(FRevelId InRevelId) const {
  const auto Found = RevelIdToObjectMap.find(InRevelId);
  return Found != RevelIdToObjectMap.end() ? Found->second.Get() : nullptr;
}

UQD_RevelMemberDataObject* UQD_RevelMemberListComponent::GetRevelMemberDataObjectByComponent(
    const UQD_RevelMemberComponent* InComponent) const {
  // Goes through the component's stored id. RegisterToRevel stores that id only after
  // RegisterRevelMember returns, so events raised during registration have to look up by id
  // instead.
  return InComponent ? GetRevelMemberDataObjectByRevelId(InComponent->GetRevelId()) : nullptr;
}

void UQD_RevelMemberListComponent::OnRep_RevelMemberDataObjects(
    const TArray<TObjectPtr<UQD_RevelMemberDataObject>>& PreviousArray) {
  // Going from {A, B} to {B, C}, this loop registers C, the second one unregisters A, and B raises
  // nothing. Null entries are skipped in both.
  for (UQD_RevelMemberDataObject* DataObject : RevelMemberDataObjects) {
    if (!DataObject || Contains(PreviousArray, TObjectPtr<UQD_RevelMemberDataObject>(DataObject))) continue;
    // In the map before the event, so that lookups by id work inside it.
    RevelIdToObjectMap.insert_or_assign(DataObject->GetRevelId(), DataObject);
    ReceiveRevelMemberRegistered(DataObject);
  }
  for (UQD_RevelMemberDataObject* DataObject : PreviousArray) {
    if (!DataObject || Contains(RevelMemberDataObjects, TObjectPtr<UQD_RevelMemberDataObject>(DataObject))) continue;
    // Unlike in UnregisterRevelMember, the id is gone before either event runs, so handlers should
    // use the object they are given rather than look it up.
    RevelIdToObjectMap.erase(DataObject->GetRevelId());
    OnRevelMemberUnregistered(DataObject);
    ReceiveRevelMemberUnregistered(DataObject);
  }
}
