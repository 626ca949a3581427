#include "Online/CommonUserSubsystem.h"

#include "Core/Guid.h"
#include "Object/Reflection.h"
#include "Online/CommonUserTypes.h"
#include "Online/OnlineLogs.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"

DEFINE_LOG_CATEGORY(LogOnline)

UE_DEFINE_GAMEPLAY_TAG(TAG_SystemMessage_Error, "SystemMessage.Error")
UE_DEFINE_GAMEPLAY_TAG(TAG_SystemMessage_Warning, "SystemMessage.Warning")
UE_DEFINE_GAMEPLAY_TAG(TAG_SystemMessage_Display, "SystemMessage.Display")

QD_IMPLEMENT_STRUCT(FOnlineResultInformation, QDOnline) {
  R.Property("bWasSuccessful", &FOnlineResultInformation::bWasSuccessful, CPF_BlueprintVisible);
  R.Property("ErrorId", &FOnlineResultInformation::ErrorId, CPF_BlueprintVisible);
  R.Property("ErrorText", &FOnlineResultInformation::ErrorText, CPF_BlueprintVisible);
}

QD_IMPLEMENT_CLASS(UCommonUserSubsystem, QDOnline) {}

void UCommonUserSubsystem::SendSystemMessage(FGameplayTag MessageType, FText TitleText, FText BodyText) {
  UE_LOG(LogOnline, Log, "System message %s: %s: %s", *MessageType.ToString(), *TitleText.ToString(), *BodyText.ToString());
  OnHandleSystemMessage.Broadcast(MessageType, TitleText, BodyText);
}

FUniqueNetIdRepl UCommonUserSubsystem::InitializeLocalUser(ULocalPlayer* LocalPlayer) {
  if (!LocalPlayer) return FUniqueNetIdRepl();
  if (!LocalPlayer->GetPreferredUniqueNetId().IsValid()) {
    LocalPlayer->SetCachedUniqueNetId(FUniqueNetIdRepl(FGuid::NewGuid().ToString()));
  }
  return LocalPlayer->GetPreferredUniqueNetId();
}

FUniqueNetIdRepl UCommonUserSubsystem::GetLocalUserNetId(int32 LocalPlayerIndex) const {
  const UGameInstance* GameInstance = GetGameInstance();
  const ULocalPlayer* Player = GameInstance ? GameInstance->GetLocalPlayerByIndex(LocalPlayerIndex) : nullptr;
  return Player ? Player->GetPreferredUniqueNetId() : FUniqueNetIdRepl();
}
