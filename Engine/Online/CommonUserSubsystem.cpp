/*
 * Runs local logins and keeps each machine user's lasting id on disk. A login request only marks
 * the user and queues its index; a one-shot ticker on the core ticker later answers the whole
 * queue through OnUserInitializeComplete. User objects are made on demand and shared by the
 * lookup, login and reset methods. The stored id is separate from all this: free functions read or
 * create a small file and do not touch the subsystem, and InitializeLocalUser makes an id without
 * that file.
 */
#include "Online/CommonUserSubsystem.h"

#include <algorithm>
#include <random>


#include "Core/FileManager.h"
#include "Core/Guid.h"
#include "Core/Hash.h"
#include "Core/Paths.h"
#include "Object/Reflection.h"
#include "Online/CommonUserTypes.h"
#include "Online/OnlineLogs.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/Ticker.h"
#include "Object/ReferenceCollector.h"
#include "Object/UObjectGlobals.h"

DEFINE_LOG_CATEGORY(LogOnline)

UE_DEFINE_GAMEPLAY_TAG(TAG_SystemMessage_Error, "SystemMessage.Error")
UE_DEFINE_GAMEPLAY_TAG(TAG_SystemMessage_Warning, "SystemMessage.Warning")
UE_DEFINE_GAMEPLAY_TAG(TAG_SystemMessage_Display, "SystemMessage.Display")

QD_IMPLEMENT_STRUCT(FOnlineResultInformation, QDOnline) {
  QD_PROPERTY(R, bWasSuccessful, CPF_BlueprintVisible);
  QD_PROPERTY(R, ErrorId, CPF_BlueprintVisible);
  QD_PROPERTY(R, ErrorText, CPF_BlueprintVisible);
}

QD_IMPLEMENT_CLASS(UCommonUserSubsystem, QDOnline) {}
QD_IMPLEMENT_ENUM(ECommonUserPrivilege, QDOnline) {
  E.Value("CanPlay", static_cast<int64>(ECommonUserPrivilege::CanPlay));
  E.Value("CanPlayOnline", static_cast<int64>(ECommonUserPrivilege::CanPlayOnline));
}
QD_IMPLEMENT_ENUM(ECommonUserOnlineContext, QDOnline) {
  E.Value("Game", static_cast<int64>(ECommonUserOnlineContext::Game));
  E.Value("Default", static_cast<int64>(ECommonUserOnlineContext::Default));
}
QD_IMPLEMENT_CLASS(UCommonUserInfo, QDOnline) {
  QD_PROPERTY(R, LocalPlayerIndex, CPF_BlueprintVisible);
}

void UCommonUserSubsystem::Deinitialize() {
  // The ticker calls back into this object, so it goes before the base class tears down. Queued
  // logins get no answer.
  FTSTicker::GetCoreTicker().RemoveTicker(LoginTicker);
  LoginTicker.Reset();
  PendingLogins.clear();
  Super::Deinitialize();
}

void UCommonUserSubsystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // Users holds plain pointers; this report keeps the user objects alive between collections.
  Collector.AddReferencedObjects(Users);
}

// Works on const objects because Users is mutable. The player index is not the position in Users:
// asking for 3 and then 0 stores them at positions 0 and 1, hence the search. Valid indexes run
// from 0 to 7; 8 gives null.
UCommonUserInfo* UCommonUserSubsystem::FindOrCreateUser(int32 LocalPlayerIndex) const {
  if (LocalPlayerIndex < 0 || LocalPlayerIndex >= MaxLocalUsers) return nullptr;
  for (UCommonUserInfo* User : Users) {
    if (User && User->LocalPlayerIndex == LocalPlayerIndex) return User;
  }
  auto* User = NewObject<UCommonUserInfo>(const_cast<UCommonUserSubsystem*>(this));
  User->LocalPlayerIndex = LocalPlayerIndex;
  Users.push_back(User);
  return User;
}

const UCommonUserInfo* UCommonUserSubsystem::GetUserInfoForLocalPlayerIndex(int32 LocalPlayerIndex) const {
  return FindOrCreateUser(LocalPlayerIndex);
}

bool UCommonUserSubsystem::TryToInitializeForLocalPlay(int32 LocalPlayerIndex, int32 PrimaryInputDevice,
                                                       bool bCanUseGuestLogin) {
  UCommonUserInfo* User = FindOrCreateUser(LocalPlayerIndex);
  // A second request for an index still in the queue is refused before the counter or the state
  // changes, so each accepted request gets one entry.
  if (!User || Contains(PendingLogins, LocalPlayerIndex)) return false;
  ++NumLoginRequests;
  User->InitializationState = ECommonUserInitializationState::DoingInitialLogin;
  PendingLogins.push_back(LocalPlayerIndex);
  // One ticker serves the whole queue: if players 0 and 1 ask before it fires, the second request
  // only adds its index.
  if (!LoginTicker.IsValid()) {
    LoginTicker = FTSTicker::GetCoreTicker().AddTicker(
        FTickerDelegate::CreateUObject(this, &UCommonUserSubsystem::FinishPendingLogins), 0.f);
  }
  return true;
}

bool UCommonUserSubsystem::FinishPendingLogins(float DeltaTime) {
  // Handle and queue are emptied before any listener runs. A listener that starts another login
  // then fills a fresh queue and registers a new ticker, and the loop below walks a list that
  // nobody else changes.
  LoginTicker.Reset();
  TArray<int32> Logins = std::move(PendingLogins);
  PendingLogins.clear();
  for (const int32 Index : Logins) {
    // Never null here, since only indexes that passed the range check are queued.
    UCommonUserInfo* User = FindOrCreateUser(Index);
    const bool bSuccess = !bInjectLoginFailure;
    const FText Error = bSuccess ? FText() : InjectedLoginError;
    // An injected failure is used up by one login: with players 0 and 1 queued, 0 fails and 1
    // succeeds. Clearing it before the broadcast lets a listener inject another.
    bInjectLoginFailure = false;
    // Set before the broadcast so that listeners already read the final state from the user.
    User->InitializationState =
        bSuccess ? ECommonUserInitializationState::LoggedInLocalOnly : ECommonUserInitializationState::FailedtoLogin;
    OnUserInitializeComplete.Broadcast(User, bSuccess, Error, ECommonUserPrivilege::CanPlay, ECommonUserOnlineContext::Game);
  }
  // Ends this ticker; a later login registers its own.
  return false;
}

// The user objects stay, so pointers handed out earlier remain good. The handle must be reset with
// the queue, or the next login would take the ticker for a running one and never be answered. The
// request count and an injected failure are kept.
void UCommonUserSubsystem::ResetUserState() {
  PendingLogins.clear();
  FTSTicker::GetCoreTicker().RemoveTicker(LoginTicker);
  LoginTicker.Reset();
  for (UCommonUserInfo* User : Users) {
    if (User) User->InitializationState = ECommonUserInitializationState::Unknown;
  }
}

void UCommonUserSubsystem::SendSystemMessage(FGameplayTag MessageType, FText TitleText, FText BodyText) {
  // Logged first, so the message leaves a trace even when nothing is bound to the delegate.
  UE_LOG(LogOnline, Log, "System message %s: %s: %s", *MessageType.ToString(), *TitleText.ToString(), *BodyText.ToString());
  OnHandleSystemMessage.Broadcast(MessageType, TitleText, BodyText);
}

FUniqueNetIdRepl UCommonUserSubsystem::InitializeLocalUser(ULocalPlayer* LocalPlayer) {
  if (!LocalPlayer) return FUniqueNetIdRepl();
  if (!LocalPlayer->GetPreferredUniqueNetId().IsValid()) {
    // Cached on the player, so a second call returns the same id.
    LocalPlayer->SetCachedUniqueNetId(FUniqueNetIdRepl(FGuid::NewGuid().ToString()));
  }
  return LocalPlayer->GetPreferredUniqueNetId();
}

FUniqueNetIdRepl UCommonUserSubsystem::GetLocalUserNetId(int32 LocalPlayerIndex) const {
  const UGameInstance* GameInstance = GetGameInstance();
  const ULocalPlayer* Player = GameInstance ? GameInstance->GetLocalPlayerByIndex(LocalPlayerIndex) : nullptr;
  return Player ? Player->GetPreferredUniqueNetId() : FUniqueNetIdRepl();
}

namespace {
// A user key as part of a file name: plain keys as they are, others by their checksum.
FString UserIdFileName(const FString& UserKey) {
  // The short list of plain characters keeps separators and dots out, so a key cannot lead to
  // another folder. "Player_1" becomes "User_Player_1.id"; "a/b", or a key of 65 characters,
  // becomes "User_", eight hexadecimal digits and ".id".
  if (UserKey.IsEmpty()) return "User.id";
  bool bPlain = UserKey.Len() <= 64;
  for (const char C : UserKey) {
    bPlain = bPlain && ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-' || C == '_');
  }
  if (bPlain) return "User_" + UserKey + ".id";
  return FString::Printf("User_%08X.id", FCrc::MemCrc32(UserKey.data(), UserKey.Len()));
}
}  // namespace

namespace QD::Online {
namespace {
// 128 bits from the system's random source: the id generator's stream is not secret (ids are
// told to every client) and must not predict a secret.
FString MakeUserSecret() {
  std::random_device Device;
  FString Text;
  // Each draw is padded to eight digits (0x1A gives "0000001A"), so the text is always 32
  // characters, the form IsUserSecret demands.
  for (int32 Word = 0; Word < 4; ++Word) Text += FString::Printf("%08X", static_cast<uint32>(Device()));
  return Text;
}

bool IsUserSecret(const FString& Text) {
  if (Text.Len() != 32) return false;
  return std::all_of(Text.begin(), Text.end(), [](char C) { return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F'); });
}
}  // namespace

FUniqueNetIdRepl LoadOrCreateStoredUserId(const FString& UserKey) { return LoadOrCreateStoredUser(UserKey).Id; }

// Ends in one of three ways. A file with a valid id and secret is returned without writing; a
// valid id with a missing or malformed secret is kept and the file rewritten with a new secret;
// otherwise both are made anew.
FStoredUser LoadOrCreateStoredUser(const FString& UserKey) {
  // Room for the id and the secret (32 digits each) and their line breaks; anything larger is
  // no id of ours.
  constexpr int64 MaxIdFileBytes = 128;
  const FString Path = FPaths::Combine(FPaths::ProjectSavedDir(), "Online", UserIdFileName(UserKey));
  // Links are not followed: neither the id nor a new one goes anywhere outside the saved folder.
  IFileManager& Files = IFileManager::Get();
  const FFileStatData Folder = Files.GetLinkStatData(FPaths::GetPath(Path));
  const FFileStatData File = Files.GetLinkStatData(Path);
  FString Text;
  FGuid Id;
  FStoredUser User;
  FString IdLine, SecretLine;
  // The order matters: links, odd file kinds and oversized files are ruled out before anything is
  // loaded. A file written below has 32 + 1 + 32 + 1 = 66 characters, well inside the limit.
  const bool bRead = !Folder.bIsSymbolicLink && File.bIsRegularFile && File.FileSize <= MaxIdFileBytes &&
                     FFileHelper::LoadFileToString(Text, Path);
  if (bRead) {
    // For such a file Break is 32: the id is the first 32 characters, and the rest from 33 on
    // loses its line break by trimming. Text after the secret makes it too long, so a new one is
    // made.
    const int32 Break = Text.Find("\n");
    IdLine = Break == INDEX_NONE ? Text : Text.Left(Break);
    SecretLine = Break == INDEX_NONE ? FString() : Text.Mid(Break + 1).TrimStartAndEnd();
  }
  // The validity check also turns down an id that parses but is all zeros.
  if (bRead && FGuid::ParseExact(IdLine.TrimStartAndEnd(), EGuidFormats::Digits, Id) && Id.IsValid()) {
    User.Id = FUniqueNetIdRepl(Id.ToString(EGuidFormats::Digits));
    if (IsUserSecret(SecretLine)) {
      User.Secret = SecretLine;
      return User;
    }
    // A file from before secrets keeps its id and gets one.
  } else {
    // A missing file is the normal first run and gets no warning.
    if (!File.bIsMissing) UE_LOG(LogOnline, Warning, "The stored user id in '%s' is not valid; making a new one.", *Path);
    User.Id = FUniqueNetIdRepl(FGuid::NewGuid().ToString(EGuidFormats::Digits));
  }
  User.Secret = MakeUserSecret();
  // Removed before saving, since a write through the link would land in its target.
  if (File.bIsSymbolicLink) Files.Delete(Path, false, true, true);
  const bool bStored = !Folder.bIsSymbolicLink && Files.MakeDirectory(FPaths::GetPath(Path), /*Tree=*/true) &&
                       FFileHelper::SaveStringToFile(User.Id.ToString() + "\n" + User.Secret + "\n", Path);
  if (!bStored) UE_LOG(LogOnline, Warning, "Could not store the user id in '%s'; it lasts this run only.", *Path);
  return User;
}
}  // namespace QD::Online
