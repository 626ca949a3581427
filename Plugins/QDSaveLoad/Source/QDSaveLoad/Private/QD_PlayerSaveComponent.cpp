/*
 * Keeps one player's saved data in two documents, one on the server and one on the player's own
 * machine. On the server, LoadPlayerData restores the document keyed by the player's id, and
 * TrySaveServerPlayerData writes it and then asks the owning client to save its local document
 * too. On the client, InitializeFrom waits for the game state and its session id, which names the
 * local document. Saves are held back until UQD_RestoreBarrierSubsystem reports the world ready,
 * and a document whose load failed blocks saving for that player. The static functions at world
 * level run the same load or save for each player that has a pawn.
 */
#include "QD_PlayerSaveComponent.h"

#include <cstdio>

#include "Core/FileManager.h"
#include "Core/Hash.h"
#include "Core/Paths.h"
#include "Framework/GameStateBase.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "QD_LocalPlayerSaveLoadObject.h"
#include "QD_RestoreBarrierSubsystem.h"
#include "QD_SaveSessionComponent.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "QD_ServerPlayerSaveLoadObject.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_PlayerSaveComponent, QDSaveLoad) {
  QD_PROPERTY(R, LocalPlayerSaveLoadObjectClass,
             CPF_Edit | CPF_DisableEditOnInstance);
  // Both data objects are transient: the player's state goes to disk through their own documents,
  // not through this component's properties.
  QD_PROPERTY(R, LocalPlayerData, CPF_Transient);
  QD_PROPERTY(R, ServerPlayerData, CPF_Transient);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, InitializeFrom, Callable, {"PlayerController"});
  QD_FUNCTION(R, GetServerPlayerData, Callable, {"ParentSlot"});
  QD_FUNCTION(R, LoadPlayerData, Callable, {"ParentSlot", "Pawn"});
  QD_FUNCTION(R, SaveServerPlayerData, Callable, {"ParentSlot"});
  QD_FUNCTION(R, ClientTriggerLocalSave,
             Callable | FUNC_Net | FUNC_NetClient | FUNC_NetReliable);
}

namespace QD_SaveLoad {
// Copies the document to a time-stamped name in a folder below the saved directory and returns the
// path of the copy. An empty result means that no copy was made, either because the source is not
// a regular file or because reading or writing failed. The source itself is left where it is.
FString KeepDamagedDocumentAside(const FString& Document) {
  IFileManager& FM = IFileManager::Get();
  const FFileStatData Stat = FM.GetLinkStatData(Document);
  if (!Stat.bIsValid || !Stat.bIsRegularFile) return FString();
  const FString Folder = FPaths::Combine(FPaths::ProjectSavedDir(), DamagedDocumentsFolderName);
  const FString Stem = FPaths::GetBaseFilename(Document) + "-" + FDateTime::UtcNow().ToString("%Y%m%d-%H%M%S");
  FString Target = FPaths::Combine(Folder, Stem + ".json");
  // Two copies within the same second would get the same stem, so a taken name gets a counter:
  // "Stem.json", then "Stem-2.json", up to "Stem-999.json".
  for (int32 Index = 2; FM.GetLinkStatData(Target).bIsValid && Index < 1000; ++Index) {
    Target = FPaths::Combine(Folder, FString::Printf("%s-%d.json", *Stem, Index));
  }
  TArray<uint8> Bytes;
  // The loop can also end with its last candidate taken, so the target is checked once more before
  // writing; an earlier copy is not overwritten.
  if (FM.GetLinkStatData(Target).bIsValid || !FM.LoadFile(Document, Bytes) ||
      !FM.SaveFile(Target, Bytes.data(), static_cast<int64>(Bytes.size()))) {
    return FString();
  }
  return Target;
}

// Turns an outside text into a single file or folder name. Short text made of letters, digits,
// '-', '_' and '.' is returned unchanged; other text is cut to 64 characters, has its unsafe
// characters replaced by '_' and gets a checksum appended. "a/b" becomes "a_b-" followed by eight
// hex digits. Empty text stays empty, which callers use as the sign for "no id".
FString MakeSafeFileName(const FString& Text) {
  constexpr int32 MaxPlainLength = 64;
  bool bPlain = !Text.IsEmpty() && Text.Len() <= MaxPlainLength;
  // A name such as ".." passes the character test but means a folder to the file system, so text
  // of dots alone is rewritten as well.
  bool bOnlyDots = true;
  for (const char C : Text) {
    const bool bSafe = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-' ||
                       C == '_' || C == '.';
    bPlain = bPlain && bSafe;
    bOnlyDots = bOnlyDots && C == '.';
  }
  if (Text.IsEmpty() || (bPlain && !bOnlyDots)) return Text;
  FString Safe;
  for (const char C : Text.Left(MaxPlainLength)) {
    // Dots are replaced here, unlike in the test above: ".." turns into "__" plus the checksum.
    const bool bSafe = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-' || C == '_';
    Safe += bSafe ? C : '_';
  }
  char Hash[16];
  // The checksum covers the whole original text, not the shortened one, so "a/b" and "a:b", or two
  // long ids with the same first 64 characters, normally still get different names.
  std::snprintf(Hash, sizeof(Hash), "-%08X", FCrc::MemCrc32(Text.data(), Text.Len()));
  return Safe + Hash;
}
}  // namespace QD_SaveLoad

UQD_PlayerSaveComponent::UQD_PlayerSaveComponent() {
  // The server asks the owning client to save through this component.
  SetIsReplicatedByDefault(true);
  LocalPlayerSaveLoadObjectClass = UQD_LocalPlayerSaveLoadObject::StaticClass();
}

// ---- Helpers ----------------------------------------------------------------------------------

APlayerState* UQD_PlayerSaveComponent::GetPlayerState() const { return Cast<APlayerState>(GetOwner()); }

APawn* UQD_PlayerSaveComponent::GetPlayerPawn() const {
  const APlayerState* State = GetPlayerState();
  const APlayerController* Controller = State ? State->GetPlayerController() : nullptr;
  return Controller ? Controller->GetPawn() : nullptr;
}

// Yields the file name of the server document. It is empty when the owner is no player state or
// the player has no id, and GetServerPlayerData then refuses to create data.
FString UQD_PlayerSaveComponent::GetPlayerKey() const {
  const APlayerState* State = GetPlayerState();
  return State ? QD_SaveLoad::MakeSafeFileName(State->GetUniqueId()) : FString();
}

// A world without a barrier subsystem has nothing to wait for, so saving is allowed there.
bool UQD_PlayerSaveComponent::IsSavingAllowed() const {
  const UQD_RestoreBarrierSubsystem* Barrier = UQD_RestoreBarrierSubsystem::Get(GetWorld());
  return !Barrier || Barrier->IsWorldReady();
}

// Missing data and a load that has not completed do not count as failed; callers that need the
// data to exist test for null themselves.
bool UQD_PlayerSaveComponent::HasFailedLoad(const UQD_SaveLoadObject* Object) const {
  return Object && Object->HasLoadCompleted() && !Object->DidLoadSucceed();
}

// Tells whether a save may replace what is on disk. Without a data object the answer is yes only
// if LoadPlayerData has already run and found no id; before that, the player's document may still
// be waiting to be restored. With an object, everything but a failed load is usable, including a
// new player who never had a document.
bool UQD_PlayerSaveComponent::IsServerDataUsable() const {
  if (!ServerPlayerData) return bLoadedWithoutKey;
  return !HasFailedLoad(ServerPlayerData.Get());
}

bool UQD_PlayerSaveComponent::IsLocalPlayerController() const {
  const APlayerState* State = GetPlayerState();
  const APlayerController* Controller = State ? State->GetPlayerController() : nullptr;
  // The controller handed to InitializeFrom stands in when the player state gives none.
  if (!Controller) Controller = LocalController.Get();
  return Controller && Controller->IsLocalController();
}

// ---- Server data ------------------------------------------------------------------------------

UQD_SaveLoadObject* UQD_PlayerSaveComponent::GetServerPlayerData(UQD_SaveLoadObject* ParentSlot) {
  if (!IsValid(ParentSlot) || ParentSlot->HasAnyFlags(RF_BeginDestroyed)) return nullptr;
  const FString Key = GetPlayerKey();
  // Every player without an id would otherwise share one document and overwrite the others.
  if (Key.IsEmpty()) {
    UE_LOG(LogQD_SaveLoad, Warning, "GetServerPlayerData: Player %s has no valid unique id; its server data is not kept.",
           *GetNameSafe(GetOwner()));
    return nullptr;
  }
  // The object is reused only while both parent slot and id match. A different slot or a changed
  // id gets a new object, which replaces the old one in ServerPlayerData.
  UQD_ServerPlayerSaveLoadObject* Existing = ServerPlayerData.Get();
  if (Existing && Existing->GetParentSaveLoadObject() == ParentSlot &&
      QD::Ascii::Equals(Existing->GetSaveFileName(), Key)) {
    return Existing;
  }
  auto* Created = NewObject<UQD_ServerPlayerSaveLoadObject>(UQD_SaveSubsystem::Get());
  Created->Initialize(this, Key, ParentSlot, "ServerPlayerData");
  ServerPlayerData = Created;
  return Created;
}

// Restores the player from the slot's document. It leaves a data object in ServerPlayerData even
// when there is nothing to load, and that object is what lets IsServerDataUsable accept later
// saves. If the settings reject the pawn, it returns before creating anything, so saving remains
// blocked until a later call gets through.
void UQD_PlayerSaveComponent::LoadPlayerData(UQD_SaveLoadObject* ParentSlot, APawn* Pawn) {
  if (!IsValid(ParentSlot) || ParentSlot->HasAnyFlags(RF_BeginDestroyed)) return;
  if (!UQD_SaveSettings::Get()->ShouldSaveObject(Pawn)) return;
  auto* Data = Cast<UQD_ServerPlayerSaveLoadObject>(GetServerPlayerData(ParentSlot));
  // Without an id there is nothing to look up; the player must still not hold up world saves.
  if (!Data) bLoadedWithoutKey = true;
  // A new player has no data yet; its first world save writes it.
  if (!Data || !Data->HasSaveData()) return;
  Data->InitializeFrom(GetPlayerState(), Pawn);
  Data->Load();
  if (!HasFailedLoad(Data)) return;
  // A damaged document must not hold every later world save up: the player starts fresh, and
  // a copy of the document is kept outside the saves, where no save ever writes.
  const FString Document = Data->GetSaveFilePath();
  const FString Kept = QD_SaveLoad::KeepDamagedDocumentAside(Document);
  const APlayerState* State = GetPlayerState();
  UE_LOG(LogQD_SaveLoad, Warning, "The player data of %s in %s could not be restored (%s); the player starts fresh. %s",
         *EscapeForLog(State ? State->GetPlayerName() : FString()), *EscapeForLog(Document),
         *EscapeForLog(Data->GetLoadError()),
         Kept.IsEmpty() ? "The document could not be copied aside; it stays until a world save replaces it."
                        : *FString::Printf("The document is kept at %s.", *EscapeForLog(Kept)));
  // The failed object still matches slot and id, so GetServerPlayerData would hand it out again;
  // clearing the pointer forces a new one that carries no failed load.
  ServerPlayerData = nullptr;
  auto* Fresh = Cast<UQD_ServerPlayerSaveLoadObject>(GetServerPlayerData(ParentSlot));
  if (Fresh) Fresh->InitializeFrom(GetPlayerState(), Pawn);
}

void UQD_PlayerSaveComponent::SaveServerPlayerData(UQD_SaveLoadObject* ParentSlot) { TrySaveServerPlayerData(ParentSlot); }

// Saves the server document if each condition holds, and otherwise returns false without writing.
// True means that Save was called and the client was asked to save; the result of Save itself is
// not part of the answer. The tests must stay ahead of GetServerPlayerData, because that call
// creates the data object, and its mere existence would make IsServerDataUsable accept a player
// whose document was not loaded yet.
bool UQD_PlayerSaveComponent::TrySaveServerPlayerData(UQD_SaveLoadObject* ParentSlot) {
  if (!IsSavingAllowed()) return false;
  const UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
  APawn* Pawn = GetPlayerPawn();
  if (!Settings->ShouldSaveObject(Pawn)) return false;
  // A failed restore is never overwritten: the old document stays until a load succeeds.
  if (!IsServerDataUsable()) return false;
  // When the player sits at this machine, as the host does, the local document must be set up and
  // not failed before the server one is written.
  if (IsLocalPlayerController() && (!LocalPlayerData || HasFailedLoad(LocalPlayerData.Get()))) return false;
  APlayerState* State = GetPlayerState();
  // A slot object from another world, for example one left from before a map change, is refused.
  if (!State || !State->HasAuthority() || !IsValid(ParentSlot) || GetWorld() != ParentSlot->GetWorld()) return false;
  auto* Data = Cast<UQD_ServerPlayerSaveLoadObject>(GetServerPlayerData(ParentSlot));
  if (!Data) return false;
  Data->InitializeFrom(State, Pawn);
  Data->Save();
  ClientTriggerLocalSave();
  return true;
}

// Tries at once and, if refused, repeats every RetrySeconds until RetryPendingSave finds the
// request done. One timer serves all requests: a further call while it runs only replaces the
// parent, so the latest slot wins. If that call succeeds directly, the parent is cleared and the
// next tick stops the timer.
void UQD_PlayerSaveComponent::SaveServerPlayerDataWhenReady(UQD_SaveLoadObject* ParentSlot) {
  PendingSaveParent = ParentSlot;
  if (TrySaveServerPlayerData(ParentSlot)) {
    PendingSaveParent = nullptr;
    return;
  }
  UWorld* World = GetWorld();
  if (!World || PendingSaveHandle.IsValid()) return;
  World->GetTimerManager().SetTimer(PendingSaveHandle, this, &UQD_PlayerSaveComponent::RetryPendingSave, RetrySeconds,
                                    /*InbLoop=*/true);
}

void UQD_PlayerSaveComponent::RetryPendingSave() {
  UQD_SaveLoadObject* Parent = PendingSaveParent.Get();
  const APlayerState* State = GetPlayerState();
  // A failed restore is never saved over; a parent that went has nothing to save into.
  const bool bDone = !IsValid(Parent) || Parent->HasAnyFlags(RF_BeginDestroyed) ||
                     (ServerPlayerData && !IsServerDataUsable()) || !State || !State->HasAuthority() ||
                     TrySaveServerPlayerData(Parent);
  // The save attempt is the last operand above, so it runs only if no reason to give up was found.
  // Absent server data is not such a reason, since LoadPlayerData may still come; the timer then
  // goes on.
  if (!bDone) return;
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(PendingSaveHandle);
  // SaveServerPlayerDataWhenReady starts a timer only when this handle is invalid, so it must be
  // reset for the next request.
  PendingSaveHandle.Invalidate();
  PendingSaveParent = nullptr;
}

// Answers whether the player's data would permit a save, using the same pawn and data tests as
// TrySaveServerPlayerData. It leaves out the barrier, authority and slot, and it creates nothing,
// so it can be polled freely.
bool UQD_PlayerSaveComponent::IsPlayerDataReady() const {
  if (!UQD_SaveSettings::Get()->ShouldSaveObject(GetPlayerPawn())) return false;
  if (!IsServerDataUsable()) return false;
  if (IsLocalPlayerController() && (!LocalPlayerData || HasFailedLoad(LocalPlayerData.Get()))) return false;
  return true;
}

namespace {
// Visits the save component of each valid player that has a controller and a pawn; the others are
// passed over silently.
template <typename F>
void ForEachPlayerWithPawn(UQD_SaveLoadObject* SaveObject, F&& Visit) {
  const UWorld* World = IsValid(SaveObject) ? SaveObject->GetWorld() : nullptr;
  const AGameStateBase* GameState = World ? World->GetGameState() : nullptr;
  if (!GameState) return;
  // The array is copied, so a visit that adds or removes players does not disturb the loop.
  const TArray<TObjectPtr<APlayerState>> Players = GameState->PlayerArray;
  for (const TObjectPtr<APlayerState>& Player : Players) {
    APlayerState* State = Player.Get();
    if (!IsValid(State)) continue;
    const APlayerController* Controller = State->GetPlayerController();
    APawn* Pawn = Controller ? Controller->GetPawn() : nullptr;
    if (!Pawn) continue;
    if (auto* Component = State->FindComponentByClass<UQD_PlayerSaveComponent>()) Visit(*Component, Pawn);
  }
}
}  // namespace

void UQD_PlayerSaveComponent::LoadAllPlayerData(UQD_SaveLoadObject* SaveObject) {
  ForEachPlayerWithPawn(SaveObject, [SaveObject](UQD_PlayerSaveComponent& Component, APawn* Pawn) {
    Component.LoadPlayerData(SaveObject, Pawn);
  });
}

// A player whose save is refused is skipped and not tried again; SaveServerPlayerDataWhenReady is
// the way that retries.
void UQD_PlayerSaveComponent::SaveAllServerPlayerData(UQD_SaveLoadObject* SaveObject) {
  ForEachPlayerWithPawn(SaveObject, [SaveObject](UQD_PlayerSaveComponent& Component, APawn*) {
    Component.SaveServerPlayerData(SaveObject);
  });
}

// ---- Local data -------------------------------------------------------------------------------

void UQD_PlayerSaveComponent::ClientTriggerLocalSave() {
  QD_RPC(ClientTriggerLocalSave);
  // A request that comes before the local document is set up or the world is ready is dropped, not
  // queued.
  if (LocalPlayerData && IsSavingAllowed()) LocalPlayerData->Save();
}

// Starts the local side and ignores controllers that are not local. Calling it again is harmless
// to the subscription, because the handle check keeps OnPlayerSaveReady from being bound twice.
void UQD_PlayerSaveComponent::InitializeFrom(APlayerController* PlayerController) {
  if (!IsValid(PlayerController) || !PlayerController->IsLocalController()) return;
  LocalController = PlayerController;
  if (!PlayerSaveReadyHandle.IsValid()) {
    if (UQD_SaveSubsystem* Subsystem = UQD_SaveSubsystem::Get()) {
      PlayerSaveReadyHandle = Subsystem->OnPlayerSaveReady.AddUObject(this, &UQD_PlayerSaveComponent::OnPlayerSaveReady);
    }
  }
  UWorld* World = GetWorld();
  if (World && World->GetGameState()) {
    SetupLocalSaveFile();
  } else if (World) {
    WaitForGameState();
  }
}

void UQD_PlayerSaveComponent::WaitForGameState() {
  // The platform announces no game state: look again each frame until the world has one.
  GetWorld()->GetTimerManager().SetTimer(
      GameStateWaitHandle,
      FTimerDelegate::CreateWeakLambda(this, [this]() {
        if (GetWorld() && GetWorld()->GetGameState()) {
          // The looping timer ends itself here, before the setup, so the setup runs once per wait.
          GetWorld()->GetTimerManager().ClearTimer(GameStateWaitHandle);
          SetupLocalSaveFile();
        }
      }),
      0.001f, /*InbLoop=*/true, 0.f);
}

// Connects to the session component and takes over an id that is already set, since the change
// event for that id may have fired before the subscription. If the component is not there yet,
// OnPlayerSaveReady looks for it again.
void UQD_PlayerSaveComponent::SetupLocalSaveFile() {
  const AGameStateBase* GameState = GetWorld() ? GetWorld()->GetGameState() : nullptr;
  UQD_SaveSessionComponent* Session = GameState ? GameState->FindComponentByClass<UQD_SaveSessionComponent>() : nullptr;
  if (Session) {
    if (!SessionIDHandle.IsValid()) {
      SessionIDHandle = Session->OnSessionIDChanged.AddUObject(this, &UQD_PlayerSaveComponent::OnSessionIDReceived);
    }
    if (!Session->GetSessionID().IsEmpty()) OnSessionIDReceived(Session->GetSessionID());
  }
  const APlayerState* State = GetPlayerState();
  UE_LOGFMT(LogQD_SaveLoad, Log, "SetupLocalSaveFile: Subscribed to session ID changes for player {0}",
            EscapeForLog(State ? State->GetPlayerName() : FString()));
}

// Creates and loads the local document for a session. The id "s1" gives the file name "s1" in the
// folder "LocalPlayerData/s1". The id can arrive by the change event, by the setup and by
// OnPlayerSaveReady.
void UQD_PlayerSaveComponent::OnSessionIDReceived(const FString& SessionID) {
  if (SessionID.IsEmpty()) return;
  // The id comes from the host: it names one folder below "LocalPlayerData" and nothing else.
  const FString SafeID = QD_SaveLoad::MakeSafeFileName(SessionID);
  const FString Folder = FPaths::Combine("LocalPlayerData", SafeID);
  // A repeated id keeps the present object; creating it again would drop unsaved local state and
  // reload the older document.
  if (LocalPlayerData && LocalPlayerData->GetSaveFileName() == SafeID && LocalPlayerData->GetFolderName() == Folder) {
    return;
  }
  UClass* Class = LocalPlayerSaveLoadObjectClass.Get();
  // The class is editable, so an empty or unrelated choice falls back to the base class.
  if (!Class || !Class->IsChildOf(UQD_LocalPlayerSaveLoadObject::StaticClass())) {
    Class = UQD_LocalPlayerSaveLoadObject::StaticClass();
  }
  auto* Data = NewObject<UQD_LocalPlayerSaveLoadObject>(UQD_SaveSubsystem::Get(), Class);
  Data->Initialize(this, SafeID, nullptr, Folder);
  const UWorld* World = GetWorld();
  UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
  Data->SetLocalPlayer(GameInstance ? GameInstance->GetFirstGamePlayer() : nullptr);
  LocalPlayerData = Data;
  // With no file yet, the object stays unloaded. That does not count as a failed load, so the
  // first save can create the file.
  if (Data->ExistsOnDisk()) {
    Data->Load();
    const APlayerState* State = GetPlayerState();
    UE_LOGFMT(LogQD_SaveLoad, Log, "OnClientSessionIDReceived: Local save loaded for player {0} with session ID {1}",
              EscapeForLog(State ? State->GetPlayerName() : FString()), EscapeForLog(SessionID));
  }
}

// The event is shared by all players, so each component reacts only to its own player state, and
// only on the machine that controls it.
void UQD_PlayerSaveComponent::OnPlayerSaveReady(APlayerState* PlayerState) {
  if (PlayerState != GetPlayerState() || !IsLocalPlayerController()) return;
  const AGameStateBase* GameState = GetWorld() ? GetWorld()->GetGameState() : nullptr;
  const UQD_SaveSessionComponent* Session =
      GameState ? GameState->FindComponentByClass<UQD_SaveSessionComponent>() : nullptr;
  if (Session && !Session->GetSessionID().IsEmpty()) OnSessionIDReceived(Session->GetSessionID());
}

void UQD_PlayerSaveComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (UQD_SaveSubsystem* Subsystem = UQD_SaveSubsystem::Get(); Subsystem && PlayerSaveReadyHandle.IsValid()) {
    Subsystem->OnPlayerSaveReady.Remove(PlayerSaveReadyHandle);
  }
  PlayerSaveReadyHandle = FDelegateHandle();
  if (GetWorld()) {
    GetWorld()->GetTimerManager().ClearTimer(GameStateWaitHandle);
    GetWorld()->GetTimerManager().ClearTimer(PendingSaveHandle);
  }
  PendingSaveHandle.Invalidate();
  // The last chance to keep local state, under the same barrier as other saves: a world that never
  // became ready writes nothing here.
  if (LocalPlayerData && IsSavingAllowed()) LocalPlayerData->Save();
  Super::EndPlay(EndPlayReason);
}
