#pragma once
// UQD_RevelMemberDataObject: one member's revel state, created by the roster on the server and
// replicated to every machine as a sub-object of the roster. Scripts subclass it and keep the
// member's revel state in it; the events below are theirs.

#include "KestruneGame/Revel/QD_RevelTypes.h"
#include "Object/WeakObjectPtr.h"
#include "QD_ReplicatedObject.h"

class APawn;
class APlayerState;
class AQD_CharacterBase;
class UQD_CallbackSubsystem;
class UQD_RevelMemberComponent;

class UQD_RevelMemberDataObject : public UQD_ReplicatedObject {
  QD_CLASS(UQD_RevelMemberDataObject, UQD_ReplicatedObject)

  FRevelId GetRevelId() const { return RevelId; }
  // None where it was not set (on clients, or once the member went).
  UQD_RevelMemberComponent* GetRevelMemberComponent() const { return MemberComponent.Get(); }

  // Server: takes the id and the member, raises the script events and follows the member
  // character's player state.
  void InitializeMember(UWorld* World, FRevelId InRevelId, UQD_RevelMemberComponent* InMemberComponent);
  void OnPlayerStateChanged_Response(AQD_CharacterBase* InPawn, APlayerState* InNewPlayerState);

  // Script events.
  virtual void ReceiveInitialize(UObject* WorldContext, AActor* OwnerActor) {}
  virtual void ReceiveDeinitialize(UObject* WorldContext) {}
  virtual void ReceiveRegisterCallbacks(UQD_CallbackSubsystem* InCallbackSubsystem) {}
  virtual void ReceiveUnregisterCallbacks(UQD_CallbackSubsystem* InCallbackSubsystem) {}
  virtual void ReceiveOnPlayerStateChanged(bool IsPlayerController, APlayerState* InPlayerState) {}

 protected:
  FRevelId RevelId;

 private:
  TWeakObjectPtr<UQD_RevelMemberComponent> MemberComponent;
};
