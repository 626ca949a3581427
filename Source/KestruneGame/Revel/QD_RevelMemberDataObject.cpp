/*
 * Ties a data object to its member and passes the member character's player state on to a script
 * event. InitializeMember raises the script events in a fixed order: initialisation, callback
 * registration, then the current player state if there is one. Later changes arrive through the
 * character's delegate.
 */
#include "KestruneGame/Revel/QD_RevelMemberDataObject.h"

#include "Framework/PlayerState.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Revel/QD_RevelMemberComponent.h"
#include "Object/Reflection.h"
#include "QD_CallbackSubsystem.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FRevelId, KestruneGame) { QD_PROPERTY(R, Id, CPF_Edit | CPF_BlueprintVisible); }
QD_IMPLEMENT_STRUCT(FTriggerPayload_RevelHopeUpdated, KestruneGame) {
  QD_PROPERTY(R, HopeAbsolute, CPF_BlueprintVisible);
}

QD_IMPLEMENT_CLASS(UQD_RevelMemberDataObject, KestruneGame) {
  QD_PROPERTY(R, RevelId, 0).Replicated();
  QD_FUNCTION(R, OnPlayerStateChanged_Response, FUNC_Native, {"InPawn", "InNewPlayerState"});
}

void UQD_RevelMemberDataObject::InitializeMember(UWorld* World, FRevelId InRevelId,
                                                 UQD_RevelMemberComponent* InMemberComponent) {
  if (!IsValid(InMemberComponent) || InMemberComponent->IsBeingDestroyed()) return;
  // Id and member are set before the first event, so that scripts can read both from inside it.
  RevelId = InRevelId;
  MemberComponent = InMemberComponent;
  AActor* Owner = InMemberComponent->GetOwner();
  ReceiveInitialize(World, Owner);
  UQD_CallbackSubsystem* Callbacks = UQD_CallbackSubsystem::Get(World);
  if (IsValid(Callbacks) && !Callbacks->HasAnyFlags(RF_BeginDestroyed)) ReceiveRegisterCallbacks(Callbacks);
  auto* Character = Cast<AQD_CharacterBase>(Owner);
  if (!IsValid(Character)) return;
  Character->OnPlayerStateChange.AddUniqueDynamic(this, &UQD_RevelMemberDataObject::OnPlayerStateChanged_Response);
  // The delegate reports only changes made after binding, so a player state that is already
  // present has to be passed on by hand.
  if (APlayerState* PlayerState = Character->GetPlayerState()) {
    ReceiveOnPlayerStateChanged(Character->IsPlayerControlled(), PlayerState);
  }
}

void UQD_RevelMemberDataObject::OnPlayerStateChanged_Response(AQD_CharacterBase* InPawn,
                                                              APlayerState* InNewPlayerState) {
  // An invalid pawn counts as not player controlled. The new player state is forwarded unchecked,
  // so a null reaches the script as null.
  ReceiveOnPlayerStateChanged(IsValid(InPawn) && InPawn->IsPlayerControlled(), InNewPlayerState);
}
