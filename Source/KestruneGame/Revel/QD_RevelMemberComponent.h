#pragma once
// UQD_RevelMemberComponent: lets its actor join the world's revel roster. Joining and leaving
// happen on the server only; the id replicates where the owner's content makes the component
// replicate.

#include "KestruneGame/Revel/QD_RevelTypes.h"
#include "Object/SubclassOf.h"
#include "Object/WeakObjectPtr.h"
#include "World/ActorComponent.h"

class UQD_RevelMemberDataObject;
class UQD_RevelMemberListComponent;

class UQD_RevelMemberComponent : public UActorComponent {
  QD_CLASS(UQD_RevelMemberComponent, UActorComponent)

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  void RegisterToRevel();
  void UnregisterFromRevel();
  bool IsRegisteredToRevel() const { return RevelId.Id >= 0; }
  FRevelId GetRevelId() const { return RevelId; }
  UQD_RevelMemberDataObject* GetRevelMemberDataObject() const;
  UQD_RevelMemberListComponent* GetRevelMemberListComponent() const;
  // Finds and keeps the world's roster; logs and answers false when there is none.
  bool TryInitialize();

  // Script events.
  virtual void ReceiveRevelMemberRegistered() {}
  virtual void ReceiveRevelMemberUnregistered() {}

  TSubclassOf<UQD_RevelMemberDataObject> RevelMemberObjectTypeClass;
  FRevelId RevelId;
  bool RegisterToRevelOnBeginPlay = false;

 private:
  // Server, with a data class and a roster.
  bool CanChangeMembership() const;

  TWeakObjectPtr<UQD_RevelMemberListComponent> ListComponent;
};
