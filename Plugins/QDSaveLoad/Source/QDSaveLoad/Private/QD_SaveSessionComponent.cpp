/*
 * Holds a session ID on a component that replicates by default and broadcasts each update, from
 * the setter where it is assigned and from the rep notify where a replicated value arrives.
 */
#include "QD_SaveSessionComponent.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_SaveSessionComponent, QDSaveLoad) {
  QD_PROPERTY(R, SessionID).RepNotify(&UQD_SaveSessionComponent::OnRep_SessionID);
  QD_FUNCTION(R, OnRep_SessionID);
  QD_FUNCTION(R, GetSessionID,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const);
}

UQD_SaveSessionComponent::UQD_SaveSessionComponent() { SetIsReplicatedByDefault(true); }

void UQD_SaveSessionComponent::SetSessionID(const FString& NewSessionID) {
  SessionID = NewSessionID;
  OnSessionIDChanged.Broadcast(SessionID);
}

void UQD_SaveSessionComponent::OnRep_SessionID() { OnSessionIDChanged.Broadcast(SessionID); }
