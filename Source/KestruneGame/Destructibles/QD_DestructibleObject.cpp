#include "KestruneGame/Destructibles/QD_DestructibleObject.h"

#include "Net/NetDriver.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AQD_DestructibleObject, KestruneGame) {
  QD_PROPERTY(R, OnObjectDestroyed, CPF_BlueprintAssignable);
  QD_PROPERTY(R, IsDestroyed, CPF_SaveGame).RepNotify(&AQD_DestructibleObject::OnRep_IsDestroyed);
  QD_FUNCTION(R, OnRep_IsDestroyed, FUNC_Native);
  QD_FUNCTION(R, GetIsDestroyed, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
  QD_FUNCTION(R, SetIsDestroyed, FUNC_Native | FUNC_BlueprintCallable, {"InIsDestroyed"});
}

AQD_DestructibleObject::AQD_DestructibleObject() {
  SetReplicates(true);
  // Every machine has the object from its map and shows it from any distance: a state sent
  // only to players near it would leave the others' copies as the map made them.
  bAlwaysRelevant = true;
  PrimaryActorTick.bCanEverTick = false;
}

void AQD_DestructibleObject::PostInitializeComponents() {
  Super::PostInitializeComponents();
  ReceivePostInitializeComponents();
}

void AQD_DestructibleObject::SetIsDestroyed(bool InIsDestroyed) {
  if (InIsDestroyed == IsDestroyed || !HasAuthority()) return;
  QD::Net::ForceNetUpdate(this);
  IsDestroyed = InIsDestroyed;
  OnObjectDestroyed.Broadcast(this, IsDestroyed);
}

void AQD_DestructibleObject::OnRep_IsDestroyed() { OnObjectDestroyed.Broadcast(this, IsDestroyed); }
