#pragma once
// UCommonUserSubsystem: the local users of a game instance as the online services know them
// (each local player's unique net id) and the system messages raised for them. A message is only
// raised here; the game instance shows it (UCommonGameInstance turns it into a dialog).

#include "Core/CoreMinimal.h"
#include "Core/Text.h"
#include "Object/Delegates.h"
#include "Tags/GameplayTag.h"
#include "Tags/NativeGameplayTag.h"
#include "World/GameInstanceSubsystem.h"
#include "World/OnlineReplStructs.h"

class ULocalPlayer;

// "SystemMessage.Error", "SystemMessage.Warning", "SystemMessage.Display": message types.
UE_DECLARE_GAMEPLAY_TAG_EXTERN(TAG_SystemMessage_Error)
UE_DECLARE_GAMEPLAY_TAG_EXTERN(TAG_SystemMessage_Warning)
UE_DECLARE_GAMEPLAY_TAG_EXTERN(TAG_SystemMessage_Display)

DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(FCommonUserHandleSystemMessageDelegate, FGameplayTag, MessageType,
                                               FText, TitleText, FText, BodyText);

// Where a local user stands in logging in.
enum class ECommonUserInitializationState : uint8 {
  Unknown, DoingInitialLogin, DoingNetworkLogin, FailedtoLogin, LoggedInOnline, LoggedInLocalOnly, Invalid
};
enum class ECommonUserPrivilege : uint8 { CanPlay, CanPlayOnline, CanCommunicateViaTextOnline, CanCommunicateViaVoiceOnline, CanUseUserGeneratedContent, CanUseCrossPlay, Invalid_Count };
enum class ECommonUserOnlineContext : uint8 { Game, Default, Service, ServiceOrDefault, Platform, PlatformOrDefault, Invalid };
QD_DECLARE_ENUM(ECommonUserPrivilege)
QD_DECLARE_ENUM(ECommonUserOnlineContext)

// One local user: its player index and login state.
class UCommonUserInfo : public UObject {
  QD_CLASS(UCommonUserInfo, UObject)
  int32 LocalPlayerIndex = INDEX_NONE;
  ECommonUserInitializationState InitializationState = ECommonUserInitializationState::Unknown;
};

DECLARE_DYNAMIC_MULTICAST_DELEGATE_FiveParams(FCommonUserOnInitializeCompleteMulticast, const UCommonUserInfo*, UserInfo,
                                              bool, bSuccess, FText, Error, ECommonUserPrivilege, RequestedPrivilege,
                                              ECommonUserOnlineContext, OnlineContext);

class UCommonUserSubsystem : public UGameInstanceSubsystem {
  QD_CLASS(UCommonUserSubsystem, UGameInstanceSubsystem)
  void Deinitialize() override;
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // ---- Login ------------------------------------------------------------------------------
  // The user of a local player index (made on first ask); none for a negative index or one
  // past the most local players a game instance has.
  const UCommonUserInfo* GetUserInfoForLocalPlayerIndex(int32 LocalPlayerIndex) const;
  // Whether the platform wants a press-start screen before login (consoles do; set for tests).
  bool ShouldWaitForStartInput() const { return bShouldWaitForStartInput; }
  bool bShouldWaitForStartInput = false;
  // Starts a local login of the user; the answer comes on the next engine frame through
  // OnUserInitializeComplete. False when the index is out of range or a login is under way.
  bool TryToInitializeForLocalPlay(int32 LocalPlayerIndex, int32 PrimaryInputDevice = INDEX_NONE,
                                   bool bCanUseGuestLogin = false);
  // Every user back to Unknown; logins under way are dropped unanswered.
  void ResetUserState();
  FCommonUserOnInitializeCompleteMulticast OnUserInitializeComplete;
  // The next login fails (tests).
  void InjectLoginFailure(const FText& Error) { bInjectLoginFailure = true; InjectedLoginError = Error; }
  int32 GetNumLoginRequests() const { return NumLoginRequests; }
  static constexpr int32 MaxLocalUsers = 8;

  // Raises OnHandleSystemMessage; the message type is a "SystemMessage" tag.
  virtual void SendSystemMessage(FGameplayTag MessageType, FText TitleText, FText BodyText);
  FCommonUserHandleSystemMessageDelegate OnHandleSystemMessage;

  // Gives the local player a unique net id when it has none (one this machine made: 32
  // hexadecimal digits), and returns it.
  FUniqueNetIdRepl InitializeLocalUser(ULocalPlayer* LocalPlayer);
  // The id of the game instance's local player of that index; none without one.
  FUniqueNetIdRepl GetLocalUserNetId(int32 LocalPlayerIndex) const;

 private:
  UCommonUserInfo* FindOrCreateUser(int32 LocalPlayerIndex) const;
  bool FinishPendingLogins(float DeltaTime);

  mutable TArray<UCommonUserInfo*> Users;  // reported to the collector
  TArray<int32> PendingLogins;
  FDelegateHandle LoginTicker;
  FText InjectedLoginError;
  bool bInjectLoginFailure = false;
  int32 NumLoginRequests = 0;
};

namespace QD::Online {
// The unique net id of the user of this machine named UserKey (empty: the machine's one user),
// the same from run to run, so that a server knows a returning player (and keeps its data):
// made at random on first use and kept in the saved folder, "Online/User[_<key>].id". A file
// that does not hold an id is replaced; when it cannot be written the id lasts this run only.
FUniqueNetIdRepl LoadOrCreateStoredUserId(const FString& UserKey);
// The id with the user's secret, kept beside it on the file's second line (made at random,
// from the system's random source, when the file has none): a server lets a login take a
// playing player over only with it. The secret goes to the servers the user joins and nowhere else.
struct FStoredUser {
  FUniqueNetIdRepl Id;
  FString Secret;
};
FStoredUser LoadOrCreateStoredUser(const FString& UserKey);
}  // namespace QD::Online
