#pragma once
// UCommonGameInstance: the game instance of games built on the common UI. Local players reach
// the UI manager's policy as they are added and removed (each gets its root layout), they are
// known to the user subsystem (a unique net id each), and the user subsystem's system messages
// are shown to the first local player as dialogs.

#include "Core/CoreMinimal.h"
#include "Core/Text.h"
#include "Tags/GameplayTag.h"
#include "World/GameInstance.h"

class UCommonSession_SearchResult;

class UCommonGameInstance : public UGameInstance {
  QD_CLASS(UCommonGameInstance, UGameInstance)

  void Init() override;
  void Shutdown() override;
  int32 AddLocalPlayer(ULocalPlayer* NewPlayer, int32 ControllerId) override;
  bool RemoveLocalPlayer(ULocalPlayer* ExistingPlayer) override;

  // Shows a system message to the first local player: errors and warnings as error dialogs,
  // other types as confirmations; nothing without a local player.
  virtual void HandleSystemMessage(FGameplayTag MessageType, FText Title, FText Message);

  // A session the game was asked to join (an invitation, a command line), kept until joined.
  void SetRequestedSession(UCommonSession_SearchResult* InRequestedSession);
  UCommonSession_SearchResult* GetRequestedSession() const;
  // A requested session is joinable once the first local player exists.
  virtual bool CanJoinRequestedSession() const;
  virtual void JoinRequestedSession();
  void AddReferencedObjects(FReferenceCollector& Collector) override;

 private:
  TObjectPtr<UObject> RequestedSession;  // a UCommonSession_SearchResult
};
