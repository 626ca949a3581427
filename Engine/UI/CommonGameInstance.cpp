/*
 * Connects the game instance's local players to the user and UI manager subsystems, and shows
 * system messages as dialogs. Init binds HandleSystemMessage to the user subsystem's event and
 * Shutdown unbinds it. Adding or removing a player passes through the base class and is announced
 * to the UI manager. Separately, one requested session is held until JoinRequestedSession hands it
 * to the session subsystem.
 */
#include "UI/CommonGameInstance.h"

#include "Object/Reflection.h"
#include "Object/ReferenceCollector.h"
#include "Online/CommonSessionSubsystem.h"
#include "Online/CommonUserSubsystem.h"
#include "UI/CommonGameDialog.h"
#include "UI/CommonMessagingSubsystem.h"
#include "UI/GameUIManagerSubsystem.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UCommonGameInstance, QDUI) {
  QD_FUNCTION(R, HandleSystemMessage, FUNC_Native, {"MessageType", "Title", "Message"});
}

void UCommonGameInstance::Init() {
  Super::Init();
  if (UCommonUserSubsystem* Users = GetSubsystem<UCommonUserSubsystem>()) {
    Users->OnHandleSystemMessage.AddDynamic(this, &UCommonGameInstance::HandleSystemMessage);
  }
}

void UCommonGameInstance::Shutdown() {
  // Unbound before the base class shuts down, so no system message reaches this object from then
  // on.
  if (UCommonUserSubsystem* Users = GetSubsystem<UCommonUserSubsystem>()) Users->OnHandleSystemMessage.RemoveAll(this);
  Super::Shutdown();
}

int32 UCommonGameInstance::AddLocalPlayer(ULocalPlayer* NewPlayer, int32 ControllerId) {
  const int32 Index = Super::AddLocalPlayer(NewPlayer, ControllerId);
  // A refused player is announced to nobody, so the subsystems hear only of players the base class
  // accepted.
  if (Index == INDEX_NONE) return Index;
  // User setup comes before the UI notice, so code reacting to the new player in the UI manager
  // runs after InitializeLocalUser.
  if (UCommonUserSubsystem* Users = GetSubsystem<UCommonUserSubsystem>()) Users->InitializeLocalUser(NewPlayer);
  if (UGameUIManagerSubsystem* UIManager = UGameUIManagerSubsystem::Get(this)) UIManager->NotifyPlayerAdded(NewPlayer);
  return Index;
}

bool UCommonGameInstance::RemoveLocalPlayer(ULocalPlayer* ExistingPlayer) {
  // The UI manager hears of the removal first, while the base class has not yet taken the player
  // out.
  if (UGameUIManagerSubsystem* UIManager = UGameUIManagerSubsystem::Get(this); UIManager && ExistingPlayer) {
    UIManager->NotifyPlayerDestroyed(ExistingPlayer);
  }
  return Super::RemoveLocalPlayer(ExistingPlayer);
}

void UCommonGameInstance::HandleSystemMessage(FGameplayTag MessageType, FText Title, FText Message) {
  ULocalPlayer* FirstPlayer = GetFirstGamePlayer();
  UCommonMessagingSubsystem* Messaging = FirstPlayer ? FirstPlayer->GetSubsystem<UCommonMessagingSubsystem>() : nullptr;
  if (!Messaging) return;
  UCommonGameDialogDescriptor* Descriptor = UCommonGameDialogDescriptor::CreateConfirmationOk(Title, Message);
  // Errors and warnings share the error dialog. Neither call passes a callback, so the player's
  // answer goes unheard.
  if (MessageType.MatchesTag(TAG_SystemMessage_Error) || MessageType.MatchesTag(TAG_SystemMessage_Warning)) {
    Messaging->ShowError(Descriptor);
  } else {
    Messaging->ShowConfirmation(Descriptor);
  }
}

void UCommonGameInstance::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // Reports the pending session to the collector, as this member may be its only reference between
  // the request and the join.
  Collector.AddReferencedObject(RequestedSession);
}

void UCommonGameInstance::SetRequestedSession(UCommonSession_SearchResult* InRequestedSession) {
  RequestedSession = InRequestedSession;
}

UCommonSession_SearchResult* UCommonGameInstance::GetRequestedSession() const {
  return Cast<UCommonSession_SearchResult>(RequestedSession.Get());
}

bool UCommonGameInstance::CanJoinRequestedSession() const {
  // IsValid also turns down a session object that is already marked as garbage, not just null.
  return IsValid(RequestedSession.Get()) && GetFirstGamePlayer() != nullptr;
}

void UCommonGameInstance::JoinRequestedSession() {
  UCommonSession_SearchResult* Session = GetRequestedSession();
  UCommonSessionSubsystem* Sessions = GetSubsystem<UCommonSessionSubsystem>();
  if (!IsValid(Session) || !Sessions) return;
  // Cleared before the join, so one request is used once and a new one set during JoinSession is
  // not wiped. When the session or subsystem is missing, the early return above leaves the request
  // in place.
  RequestedSession = nullptr;
  Sessions->JoinSession(nullptr, Session);
}
