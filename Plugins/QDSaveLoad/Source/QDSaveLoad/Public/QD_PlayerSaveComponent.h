#pragma once
// UQD_PlayerSaveComponent: a player's saved data, on the player state. The server keeps each
// player's data as a child of the world save ("ServerPlayerData/<player id>"); each client keeps
// its local player's data on its own machine ("LocalPlayerData/<session id>"), named after the
// replicated save session id.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/SubclassOf.h"
#include "World/ActorComponent.h"
#include "World/TimerManager.h"
#include "QD_LocalPlayerSaveLoadObject.h"
#include "QD_ServerPlayerSaveLoadObject.h"

class APawn;
class APlayerController;
class APlayerState;
class UQD_LocalPlayerSaveLoadObject;
class UQD_SaveLoadObject;
class UQD_ServerPlayerSaveLoadObject;

class UQD_PlayerSaveComponent : public UActorComponent {
  QD_CLASS(UQD_PlayerSaveComponent, UActorComponent)

  UQD_PlayerSaveComponent();

  // On each machine for its local controller: sets up the local save once the session id is
  // known.
  void InitializeFrom(APlayerController* PlayerController);
  // The player's server data below ParentSlot (made when needed); none without a parent or
  // without a usable player id.
  UQD_SaveLoadObject* GetServerPlayerData(UQD_SaveLoadObject* ParentSlot);
  // Restores the player's server data into its state, controller and pawn, when it has some.
  void LoadPlayerData(UQD_SaveLoadObject* ParentSlot, APawn* Pawn);
  // Saves the player's server data (during a world save it joins the world's batch) and asks
  // the owning client to save its local data.
  void SaveServerPlayerData(UQD_SaveLoadObject* ParentSlot);
  // Saves the player's server data now when it may be saved, else tries again every
  // RetrySeconds until it is written, the parent goes or the data can never be saved (a failed
  // restore): a new player's first document must not wait for the next world save.
  void SaveServerPlayerDataWhenReady(UQD_SaveLoadObject* ParentSlot);
  bool IsServerPlayerDataSavePending() const { return PendingSaveHandle.IsValid(); }
  static constexpr float RetrySeconds = 0.25f;
  // Runs on the owning client.
  void ClientTriggerLocalSave();

  static void LoadAllPlayerData(UQD_SaveLoadObject* SaveObject);
  static void SaveAllServerPlayerData(UQD_SaveLoadObject* SaveObject);
  // The pawn is saved and no load of the player's data failed.
  bool IsPlayerDataReady() const;

  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // The file name of the player's server data: its unique id, or a safe stand-in for an id
  // that would not stay a plain file name. Empty when the player has no valid id.
  FString GetPlayerKey() const;
  UQD_LocalPlayerSaveLoadObject* GetLocalPlayerData() const { return LocalPlayerData.Get(); }
  UQD_ServerPlayerSaveLoadObject* GetServerPlayerDataObject() const { return ServerPlayerData.Get(); }

  TSubclassOf<UQD_LocalPlayerSaveLoadObject> LocalPlayerSaveLoadObjectClass;

 private:
  APlayerState* GetPlayerState() const;
  APawn* GetPlayerPawn() const;
  bool IsSavingAllowed() const;
  bool HasFailedLoad(const UQD_SaveLoadObject* Object) const;
  // The player's server data was looked up by a load (it may be none for a player without an
  // id) and did not fail to restore.
  bool IsServerDataUsable() const;
  bool IsLocalPlayerController() const;
  // SaveServerPlayerData's work; false when nothing was saved.
  bool TrySaveServerPlayerData(UQD_SaveLoadObject* ParentSlot);
  void RetryPendingSave();
  void SetupLocalSaveFile();
  void WaitForGameState();
  void OnSessionIDReceived(const FString& SessionID);
  void OnPlayerSaveReady(APlayerState* PlayerState);

  FDelegateHandle PlayerSaveReadyHandle;
  FDelegateHandle SessionIDHandle;
  FTimerHandle GameStateWaitHandle;
  FTimerHandle PendingSaveHandle;
  TWeakObjectPtr<UQD_SaveLoadObject> PendingSaveParent;
  TWeakObjectPtr<APlayerController> LocalController;
  TObjectPtr<UQD_LocalPlayerSaveLoadObject> LocalPlayerData;
  TObjectPtr<UQD_ServerPlayerSaveLoadObject> ServerPlayerData;
  // A load ran while the player had no id, so no server data could be made then; saves made
  // once the id is valid write the player's document.
  bool bLoadedWithoutKey = false;
};

namespace QD_SaveLoad {
// A text from a peer made into one plain file or folder name: kept as it is when it already is
// one (letters, digits, "-", "_", "." and not only dots); otherwise its unsafe characters become
// "_" and a hash of the whole text keeps distinct texts apart. Empty stays empty.
FString MakeSafeFileName(const FString& Text);
// "DamagedSaves": the folder of the saved folder (beside "SaveGames", so no save replaces it)
// that keeps copies of documents that could not be restored.
inline constexpr const char* DamagedDocumentsFolderName = "DamagedSaves";
// Copies a damaged document (a regular file only) there under a dated name and returns the
// copy's path; empty when it could not.
FString KeepDamagedDocumentAside(const FString& Document);
}  // namespace QD_SaveLoad
