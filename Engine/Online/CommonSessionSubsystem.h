#pragma once
// UCommonSessionSubsystem: hosting, finding and joining sessions for a game instance.
//
// A hosted session is a record in this process's session list (its map, mode, size and, once
// the host listens, its address) and a travel: the host's world is replaced by a new one of the
// session's map ("<map>?listen?<extra args>"), which listens through the online transport. A
// join travels the joining game instance to a client world of that map, connected to the
// host's address with the player's name and unique net id.
//
// Completion events are raised before the travel is made: the create-complete event from
// HostSession itself, the join-complete event from JoinSession. Tests make the next session
// creation fail with InjectCreateSessionFailure.

#include "Core/CoreMinimal.h"
#include "Core/Text.h"
#include "Framework/PrimaryDataAsset.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "Online/CommonUserTypes.h"
#include "World/GameInstanceSubsystem.h"
#include "World/OnlineReplStructs.h"

class APlayerController;
class ULocalPlayer;
class UCommonSession_SearchResult;
class UWorld;
struct FURL;

enum class ECommonSessionOnlineMode : uint8 { Offline, LAN, Online };
QD_DECLARE_ENUM(ECommonSessionOnlineMode)

// What to host: the map, the mode players see, the size, and extra travel options.
class UCommonSession_HostSessionRequest : public UObject {
  QD_CLASS(UCommonSession_HostSessionRequest, UObject)

  ECommonSessionOnlineMode OnlineMode = ECommonSessionOnlineMode::Online;
  bool bUseLobbies = false;
  bool bUseVoiceChat = true;
  bool bUsePresence = true;
  // Advertised to players looking for a session ("Sandbox").
  FString ModeNameForAdvertisement;
  FPrimaryAssetId MapID;
  // Travel options added after "?listen": "?key=value", or "?key" for an empty value.
  TMap<FString, FString> ExtraArgs;
  int32 MaxPlayerCount = 16;

  // The map's package: "/Game/Maps/<name of MapID>"; empty without a map.
  virtual FString GetMapName() const;
  // "<map>[?bIsLanMatch][?listen]?<key>=<value>..."; arguments whose key or value would change
  // the address's shape ('?', '#', '=' in a key, control characters) are left out.
  virtual FString ConstructTravelURL() const;
  // False, with the reason, when the request cannot be hosted.
  virtual bool ValidateAndLogErrors(FText& OutError) const;
};

// What to look for.
class UCommonSession_SearchSessionRequest : public UObject {
  QD_CLASS(UCommonSession_SearchSessionRequest, UObject)

  ECommonSessionOnlineMode OnlineMode = ECommonSessionOnlineMode::Online;
  bool bUseLobbies = false;
  // Filled by FindSessions.
  TArray<UCommonSession_SearchResult*> Results;
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  DECLARE_MULTICAST_DELEGATE_TwoParams(FOnSearchFinished, bool /*bSucceeded*/, const FText& /*ErrorMessage*/);
  FOnSearchFinished OnSearchFinished;
};

// One session found.
class UCommonSession_SearchResult : public UObject {
  QD_CLASS(UCommonSession_SearchResult, UObject)

  int32 SessionId = INDEX_NONE;
  FString MapName;
  FString ModeName;
  // Where joining players connect.
  FString Address;
  int32 MaxPlayerCount = 0;
  int32 NumOpenPublicConnections = 0;
  FUniqueNetIdRepl OwningUserId;
};

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FCommonSessionOnCreateSessionComplete_Dynamic,
                                            const FOnlineResultInformation&, Result);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FCommonSessionOnJoinSessionComplete_Dynamic,
                                            const FOnlineResultInformation&, Result);

class UCommonSessionSubsystem : public UGameInstanceSubsystem {
  QD_CLASS(UCommonSessionSubsystem, UGameInstanceSubsystem)

  void Deinitialize() override;

  // A request the caller fills in.
  virtual UCommonSession_HostSessionRequest* CreateOnlineHostSessionRequest();
  virtual UCommonSession_SearchSessionRequest* CreateOnlineSearchSessionRequest();

  // Creates the session and travels the host there; HostingPlayer (a local controller, or
  // none for a host without players) joins it. The create-complete event tells the outcome.
  virtual void HostSession(APlayerController* HostingPlayer, UCommonSession_HostSessionRequest* Request);
  // Fills the request with the sessions that listen and match its online mode, then raises its
  // OnSearchFinished.
  virtual void FindSessions(APlayerController* SearchingPlayer, UCommonSession_SearchSessionRequest* Request);
  // Travels this game instance to a client world of the session's map, joined to its host.
  virtual void JoinSession(APlayerController* JoiningPlayer, UCommonSession_SearchResult* Request);
  // Ends the sessions this game instance hosts and any travel it has not made yet.
  virtual void CleanUpSessions();

  // Raised when a HostSession has created its session or failed to.
  FCommonSessionOnCreateSessionComplete_Dynamic OnCreateSessionCompleteEvent;
  FCommonSessionOnJoinSessionComplete_Dynamic OnJoinSessionCompleteEvent;

  // The next HostSession fails with this error instead of creating its session (tests).
  void InjectCreateSessionFailure(const FString& ErrorId, const FText& ErrorText);

  // The session this game instance hosts: its id (INDEX_NONE: none) and travel URL.
  int32 GetHostedSessionId() const { return HostedSessionId; }
  const FString& GetPendingTravelURL() const { return PendingTravelURL; }

  // After a travel of this game instance made its world (the online services call it once
  // the world listens or connects): a hosted session learns its world and address.
  void NotifyWorldLoadedForPlay(UWorld* World, const FURL& URL);

 protected:
  virtual void NotifyCreateSessionComplete(const FOnlineResultInformation& Result);
  virtual void NotifyJoinSessionComplete(const FOnlineResultInformation& Result);

 private:
  // The local player the controller belongs to, given an id; the game instance's first without one.
  ULocalPlayer* ResolveLocalPlayer(APlayerController* Player) const;

  int32 HostedSessionId = INDEX_NONE;
  FString PendingTravelURL;
  bool bInjectedFailure = false;
  FOnlineResultInformation InjectedFailure;
};
