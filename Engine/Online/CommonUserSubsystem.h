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

class UCommonUserSubsystem : public UGameInstanceSubsystem {
  QD_CLASS(UCommonUserSubsystem, UGameInstanceSubsystem)

  // Raises OnHandleSystemMessage; the message type is a "SystemMessage" tag.
  virtual void SendSystemMessage(FGameplayTag MessageType, FText TitleText, FText BodyText);
  FCommonUserHandleSystemMessageDelegate OnHandleSystemMessage;

  // Gives the local player a unique net id when it has none (one this machine made: 32
  // hexadecimal digits), and returns it.
  FUniqueNetIdRepl InitializeLocalUser(ULocalPlayer* LocalPlayer);
  // The id of the game instance's local player of that index; none without one.
  FUniqueNetIdRepl GetLocalUserNetId(int32 LocalPlayerIndex) const;
};

namespace QD::Online {
// The unique net id of the user of this machine named UserKey (empty: the machine's one user),
// the same from run to run, so that a server knows a returning player (and keeps its data):
// made at random on first use and kept in the saved folder, "Online/User[_<key>].id". A file
// that does not hold an id is replaced; when it cannot be written the id lasts this run only.
FUniqueNetIdRepl LoadOrCreateStoredUserId(const FString& UserKey);
}  // namespace QD::Online
