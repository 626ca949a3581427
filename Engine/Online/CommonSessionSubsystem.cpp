/*
 * Hosts, finds and joins sessions through a process-wide list of records, and uses travel URLs to
 * hand the work to the engine. HostSession adds a record and sets the travel; when the new world
 * has loaded, the travel hook makes it listen and NotifyWorldLoadedForPlay fills in the record's
 * world and address, without which searches and joins pass the record over. JoinSession turns a
 * found record into a client URL, and the same hook connects the world loaded from it. Both clear
 * the instance's earlier session and unmade travel before they set up their own.
 */
#include "Online/CommonSessionSubsystem.h"

#include <algorithm>
#include <utility>

#include "Framework/GameModeBase.h"
#include "Framework/GameSession.h"
#include "Framework/PlayerController.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Online/CommonUserSubsystem.h"
#include "Online/OnlineLogs.h"
#include "Online/OnlineNetTransport.h"
#include "World/Engine.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/URL.h"
#include "World/World.h"

QD_IMPLEMENT_ENUM(ECommonSessionOnlineMode, QDOnline) {
  E.Value("Offline", static_cast<int64>(ECommonSessionOnlineMode::Offline));
  E.Value("LAN", static_cast<int64>(ECommonSessionOnlineMode::LAN));
  E.Value("Online", static_cast<int64>(ECommonSessionOnlineMode::Online));
}

QD_IMPLEMENT_CLASS(UCommonSession_HostSessionRequest, QDOnline) {
  constexpr EPropertyFlags Visible = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, OnlineMode, Visible);
  QD_PROPERTY(R, bUseLobbies, Visible);
  QD_PROPERTY(R, bUseVoiceChat, Visible);
  QD_PROPERTY(R, bUsePresence, Visible);
  QD_PROPERTY(R, ModeNameForAdvertisement, Visible);
  QD_PROPERTY(R, MapID, Visible);
  QD_PROPERTY(R, ExtraArgs, Visible);
  QD_PROPERTY(R, MaxPlayerCount, Visible);
}
QD_IMPLEMENT_CLASS(UCommonSession_SearchSessionRequest, QDOnline) {}
QD_IMPLEMENT_CLASS(UCommonSession_SearchResult, QDOnline) {}
QD_IMPLEMENT_CLASS(UCommonSessionSubsystem, QDOnline) {}

namespace {
// The sessions hosted in this process: what a session search finds.
struct FHostedSession {
  int32 Id = INDEX_NONE;
  // Weak, so a record does not keep its game instance alive; CleanUpSessions drops records whose
  // host has gone.
  TWeakObjectPtr<UGameInstance> Host;
  // Unset until the host's new world has loaded. Once that world goes away, the record stays in
  // the list but is no longer offered or joinable.
  TWeakObjectPtr<UWorld> World;
  FString MapName;
  FString ModeName;
  FString Address;
  int32 MaxPlayers = 0;
  ECommonSessionOnlineMode OnlineMode = ECommonSessionOnlineMode::Online;
  FUniqueNetIdRepl OwningUserId;
};
// The list is a function-local static, built on first use, so it does not depend on the
// initialization order of file-scope objects.
TArray<FHostedSession>& HostedSessions() {
  static TArray<FHostedSession> Sessions;
  return Sessions;
}
int32 NextSessionId = 1;

// The result points into the array, so adding or erasing a record can invalidate it. Keep the id
// and look it up again after such a change.
FHostedSession* FindHostedSession(int32 Id) {
  for (FHostedSession& Session : HostedSessions()) {
    if (Session.Id == Id) return &Session;
  }
  return nullptr;
}

// A null world, or one without a game mode, counts as 0 players.
int32 CountPlayers(const UWorld* World) {
  const AGameModeBase* GameMode = World ? World->GetAuthGameMode<AGameModeBase>() : nullptr;
  return GameMode ? GameMode->GetNumPlayers() : 0;
}

// Text that stays one travel option: no option or portal separator, no control characters.
bool IsPlainArgText(const FString& Text, bool bIsKey) {
  for (char C : Text) {
    // The unsigned byte matters where char is signed: bytes of 0x80 and above, as in UTF-8 text,
    // would otherwise be negative and be rejected as control characters.
    const auto Byte = static_cast<unsigned char>(C);
    if (Byte < 0x20 || Byte == 0x7F || C == '?' || C == '#' || (bIsKey && C == '=')) return false;
  }
  // An empty value is allowed but an empty key is not. Likewise "a=b" passes as a value and fails
  // as a key.
  return !bIsKey || !Text.IsEmpty();
}

// Listening, connecting and telling the session subsystem follow every travel.
struct FOnlineTravelHooks {
  FOnlineTravelHooks() {
    FWorldDelegates::OnWorldLoadedForPlay.AddLambda([](UWorld* World, const FURL& URL) {
      if (!World) return;
      FString Error;
      if (World->GetNetMode() == NM_Client) {
        if (!QD::Online::ConnectWorld(World, URL, Error)) UE_LOG(LogOnline, Warning, "Could not join %s: %s", *URL.ToString(), *Error);
      } else if (URL.HasOption("listen")) {
        if (!QD::Online::ListenWorld(World, URL, Error)) UE_LOG(LogOnline, Warning, "Could not listen for %s: %s", *URL.ToString(), *Error);
      }
      // Comes after listening or connecting, because the subsystem then reads the world's listen
      // address. A failure above is only logged, so the subsystem is told in that case too.
      if (UCommonSessionSubsystem* Sessions = UGameInstance::GetSubsystem<UCommonSessionSubsystem>(World->GetGameInstance())) {
        Sessions->NotifyWorldLoadedForPlay(World, URL);
      }
    });
  }
};
// Constructing this object during static initialization is what registers the hook.
FOnlineTravelHooks GOnlineTravelHooks;
}  // namespace

// ---- Requests -------------------------------------------------------------------------------

FString UCommonSession_HostSessionRequest::GetMapName() const {
  return MapID.PrimaryAssetName.IsNone() ? FString() : "/Game/Maps/" + MapID.PrimaryAssetName.ToString();
}

// For a LAN request with the map asset Main and the arguments mode=fast and debug with an empty
// value, the result is "/Game/Maps/Main?bIsLanMatch?listen?mode=fast?debug", with the extra
// arguments in the map's iteration order. An offline request gets neither of the two fixed
// options.
FString UCommonSession_HostSessionRequest::ConstructTravelURL() const {
  FString CombinedExtraArgs;
  if (OnlineMode == ECommonSessionOnlineMode::LAN) CombinedExtraArgs += "?bIsLanMatch";
  if (OnlineMode != ECommonSessionOnlineMode::Offline) CombinedExtraArgs += "?listen";
  for (const auto& [Key, Value] : ExtraArgs) {
    if (!IsPlainArgText(Key, true) || !IsPlainArgText(Value, false)) {
      UE_LOG(LogOnline, Warning, "ConstructTravelURL: the travel argument '%s' is left out: it is not plain text", *Key);
      continue;
    }
    CombinedExtraArgs += Value.IsEmpty() ? "?" + Key : "?" + Key + "=" + Value;
  }
  return GetMapName() + CombinedExtraArgs;
}

// Stops at the first problem, and writes OutError only on failure. It parses the output of the
// same ConstructTravelURL that HostSession travels with, so an override of that method is checked
// as well.
bool UCommonSession_HostSessionRequest::ValidateAndLogErrors(FText& OutError) const {
  FString Error;
  FURL URL;
  if (GetMapName().IsEmpty()) {
    Error = "The session request names no map.";
  } else if (!FURL::Parse(ConstructTravelURL(), URL, &Error)) {
    Error = "The session's travel address is not valid: " + Error;
  } else if (MaxPlayerCount < 1) {
    Error = "A session needs room for at least one player.";
  }
  if (Error.IsEmpty()) return true;
  UE_LOG(LogOnline, Error, "%s", *Error);
  OutError = FText::FromString(Error);
  return false;
}

void UCommonSession_SearchSessionRequest::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // Results holds raw pointers and is not registered as a property above, so reporting it here is
  // what lets the request keep its results alive through a collection.
  Collector.AddReferencedObjects(Results);
}

// ---- Subsystem ------------------------------------------------------------------------------

void UCommonSessionSubsystem::Deinitialize() {
  CleanUpSessions();
  Super::Deinitialize();
}

UCommonSession_HostSessionRequest* UCommonSessionSubsystem::CreateOnlineHostSessionRequest() {
  auto* Request = NewObject<UCommonSession_HostSessionRequest>(this);
  Request->OnlineMode = ECommonSessionOnlineMode::Online;
  return Request;
}

UCommonSession_SearchSessionRequest* UCommonSessionSubsystem::CreateOnlineSearchSessionRequest() {
  return NewObject<UCommonSession_SearchSessionRequest>(this);
}

// With a controller, the answer is whatever it reports, null included; the fallback to the first
// player applies only when no controller is given.
ULocalPlayer* UCommonSessionSubsystem::ResolveLocalPlayer(APlayerController* Player) const {
  if (Player) return Player->GetLocalPlayer();
  UGameInstance* GameInstance = GetGameInstance();
  return GameInstance ? GameInstance->GetFirstGamePlayer() : nullptr;
}

void UCommonSessionSubsystem::InjectCreateSessionFailure(const FString& ErrorId, const FText& ErrorText) {
  bInjectedFailure = true;
  InjectedFailure = FOnlineResultInformation::Failure(ErrorId, ErrorText);
}

void UCommonSessionSubsystem::HostSession(APlayerController* HostingPlayer, UCommonSession_HostSessionRequest* Request) {
  if (!Request) {
    NotifyCreateSessionComplete(FOnlineResultInformation::Failure("InvalidRequest", FText::FromString("No session request was given.")));
    return;
  }
  FText Error;
  if (!Request->ValidateAndLogErrors(Error)) {
    NotifyCreateSessionComplete(FOnlineResultInformation::Failure("InvalidRequest", Error));
    return;
  }
  if (HostingPlayer && !HostingPlayer->IsLocalController()) {
    NotifyCreateSessionComplete(
        FOnlineResultInformation::Failure("InvalidPlayer", FText::FromString("Only a player on this machine can host.")));
    return;
  }
  UGameInstance* GameInstance = GetGameInstance();
  FWorldContext* Context = GameInstance ? GameInstance->GetWorldContext() : nullptr;
  if (!Context) {
    NotifyCreateSessionComplete(FOnlineResultInformation::Failure("NoWorld", FText::FromString("The game has no world to host in.")));
    return;
  }
  // Tested after the checks above, so a request they reject leaves the injected failure waiting
  // for a later call. It also returns before CleanUpSessions, so the current session and travel
  // stay as they were.
  if (bInjectedFailure) {
    bInjectedFailure = false;
    NotifyCreateSessionComplete(std::exchange(InjectedFailure, FOnlineResultInformation()));
    return;
  }
  // Has to run before the new id and URL are stored, since it clears both. It also keeps each game
  // instance to one record at a time.
  CleanUpSessions();
  const bool bOnline = Request->OnlineMode != ECommonSessionOnlineMode::Offline;
  // An offline game gets no record: HostedSessionId stays INDEX_NONE and no search finds it, but
  // the travel is still made.
  if (bOnline) {
    FHostedSession Session;
    Session.Id = NextSessionId++;
    Session.Host = GameInstance;
    Session.MapName = Request->GetMapName();
    Session.ModeName = Request->ModeNameForAdvertisement;
    Session.MaxPlayers = Request->MaxPlayerCount;
    Session.OnlineMode = Request->OnlineMode;
    if (UCommonUserSubsystem* Users = GameInstance->GetSubsystem<UCommonUserSubsystem>()) {
      Session.OwningUserId = Users->InitializeLocalUser(ResolveLocalPlayer(HostingPlayer));
    }
    HostedSessionId = Session.Id;
    HostedSessions().push_back(std::move(Session));
  }
  PendingTravelURL = Request->ConstructTravelURL();
  UE_LOG(LogOnline, Log, "HostSession: %s for up to %d players, travelling to %s", *Request->ModeNameForAdvertisement,
         Request->MaxPlayerCount, *PendingTravelURL);
  // Listeners run while PendingTravelURL is set but not yet given to the context. One that calls
  // CleanUpSessions empties it, and the assignment below then sets an empty travel.
  NotifyCreateSessionComplete(FOnlineResultInformation::Success());
  // The travel happens at the start of the engine's next frame.
  Context->TravelURL = PendingTravelURL;
}

// Completes before returning, so OnSearchFinished must be bound before the call. Finding nothing
// still reports success, with empty Results; a null request raises no event.
void UCommonSessionSubsystem::FindSessions(APlayerController* SearchingPlayer, UCommonSession_SearchSessionRequest* Request) {
  if (!Request) return;
  Request->Results.clear();
  for (const FHostedSession& Session : HostedSessions()) {
    // Skips hosts that have not finished travelling or whose world is gone. The mode must match
    // exactly, so a LAN search does not return Online sessions.
    if (!Session.World.IsValid() || Session.Address.IsEmpty() || Session.OnlineMode != Request->OnlineMode) continue;
    auto* Result = NewObject<UCommonSession_SearchResult>(Request);
    Result->SessionId = Session.Id;
    Result->MapName = Session.MapName;
    Result->ModeName = Session.ModeName;
    Result->Address = Session.Address;
    Result->MaxPlayerCount = Session.MaxPlayers;
    // With room for 16 and 5 players present this gives 11; the clamp turns 4 places with 6
    // players into 0 and not -2.
    Result->NumOpenPublicConnections = std::max(0, Session.MaxPlayers - CountPlayers(Session.World.Get()));
    Result->OwningUserId = Session.OwningUserId;
    Request->Results.push_back(Result);
  }
  Request->OnSearchFinished.Broadcast(true, FText());
}

void UCommonSessionSubsystem::JoinSession(APlayerController* JoiningPlayer, UCommonSession_SearchResult* Request) {
  // The search result is a snapshot, so the record is looked up again by id: the session may have
  // ended or filled up since the search.
  const FHostedSession* Session = Request ? FindHostedSession(Request->SessionId) : nullptr;
  if (!Session || !Session->World.IsValid() || Session->Address.IsEmpty()) {
    NotifyJoinSessionComplete(FOnlineResultInformation::Failure("SessionNotFound", FText::FromString("The session no longer exists.")));
    return;
  }
  if (CountPlayers(Session->World.Get()) >= Session->MaxPlayers) {
    NotifyJoinSessionComplete(FOnlineResultInformation::Failure("SessionFull", FText::FromString("The session is full.")));
    return;
  }
  UGameInstance* GameInstance = GetGameInstance();
  FWorldContext* Context = GameInstance ? GameInstance->GetWorldContext() : nullptr;
  // A game instance cannot join its own session, since joining would replace the very world that
  // hosts it.
  if (!Context || Session->Host.Get() == GameInstance) {
    NotifyJoinSessionComplete(FOnlineResultInformation::Failure("InvalidPlayer", FText::FromString("This game cannot join the session.")));
    return;
  }
  FURL URL;
  FString Error;
  if (!FURL::Parse(Session->Address + Session->MapName, URL, &Error) || URL.IsLocalInternal()) {
    NotifyJoinSessionComplete(FOnlineResultInformation::Failure("InvalidAddress", FText::FromString(Error)));
    return;
  }
  ULocalPlayer* Player = ResolveLocalPlayer(JoiningPlayer);
  if (UCommonUserSubsystem* Users = GameInstance->GetSubsystem<UCommonUserSubsystem>(); Users && Player) {
    URL.AddOption("Id=" + Users->InitializeLocalUser(Player).ToString());
  }
  if (Player && !Player->GetNickname().IsEmpty()) URL.AddOption("Name=" + Player->GetNickname());
  // Must follow the last use of Session, because erasing records can move or destroy the one it
  // points to. It must also precede the assignment of PendingTravelURL, which it clears.
  CleanUpSessions();
  PendingTravelURL = URL.ToString();
  UE_LOG(LogOnline, Log, "JoinSession: travelling to %s", *PendingTravelURL);
  NotifyJoinSessionComplete(FOnlineResultInformation::Success());
  Context->TravelURL = PendingTravelURL;
}

void UCommonSessionSubsystem::CleanUpSessions() {
  UGameInstance* GameInstance = GetGameInstance();
  // Removes this instance's records and also those whose host no longer exists, whichever instance
  // that was.
  std::erase_if(HostedSessions(), [GameInstance](const FHostedSession& Session) {
    return !Session.Host.IsValid() || Session.Host.Get() == GameInstance;
  });
  // Cancels the travel only while the context still holds the URL set from here, so a different
  // travel requested since then is left alone.
  if (FWorldContext* Context = GameInstance ? GameInstance->GetWorldContext() : nullptr;
      Context && !PendingTravelURL.IsEmpty() && Context->TravelURL == PendingTravelURL) {
    Context->TravelURL.clear();
  }
  HostedSessionId = INDEX_NONE;
  PendingTravelURL.clear();
}

void UCommonSessionSubsystem::NotifyWorldLoadedForPlay(UWorld* World, const FURL& URL) {
  // The hook sees every world loaded for play in the process, so worlds of other game instances
  // are ignored.
  if (!World || World->GetGameInstance() != GetGameInstance()) return;
  if (URL.ToString() == PendingTravelURL) PendingTravelURL.clear();
  FHostedSession* Session = FindHostedSession(HostedSessionId);
  // A client world belongs to a session hosted elsewhere and must not be recorded as the world of
  // this instance's own.
  if (!Session || World->GetNetMode() == NM_Client) return;
  Session->World = World;
  Session->Address = QD::Online::GetListenAddress(World);
  if (AGameModeBase* GameMode = World->GetAuthGameMode<AGameModeBase>()) {
    // Carries the requested size into the world's game session, so it holds the same limit that
    // JoinSession tests against.
    if (AGameSession* GameSession = GameMode->GetGameSession()) GameSession->MaxPlayers = Session->MaxPlayers;
  }
}

// Failures are logged before listeners run; success is only broadcast.
void UCommonSessionSubsystem::NotifyCreateSessionComplete(const FOnlineResultInformation& Result) {
  if (!Result.bWasSuccessful) {
    UE_LOG(LogOnline, Warning, "Creating the session failed: %s %s", *Result.ErrorId, *Result.ErrorText.ToString());
  }
  OnCreateSessionCompleteEvent.Broadcast(Result);
}

void UCommonSessionSubsystem::NotifyJoinSessionComplete(const FOnlineResultInformation& Result) {
  if (!Result.bWasSuccessful) {
    UE_LOG(LogOnline, Warning, "Joining the session failed: %s %s", *Result.ErrorId, *Result.ErrorText.ToString());
  }
  OnJoinSessionCompleteEvent.Broadcast(Result);
}
