#pragma once
// Save games: an object whose SaveGame properties are written to a slot of the saved folder
// ("SaveGames/<Slot>.sav" for the first user, "<Slot>_<user>.sav" for others) as key=value text.
// A local-player save game belongs to one local player and carries a data version; a slot that
// is missing, damaged, larger than 1 MiB or of a newer version loads as a fresh object.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class ULocalPlayer;

class USaveGame : public UObject {
  QD_CLASS(USaveGame, UObject)
};

class ULocalPlayerSaveGame : public USaveGame {
  QD_CLASS(ULocalPlayerSaveGame, USaveGame)

  // Reads the slot for the player synchronously; a fresh object of the class when the slot holds
  // nothing usable; null without a valid player or a save-game class.
  static ULocalPlayerSaveGame* LoadOrCreateSaveGameForLocalPlayer(UClass* SaveGameClass, ULocalPlayer* LocalPlayer,
                                                                   const FString& SlotName);
  // Writes the object to its slot. Headless the write finishes before this returns; the result
  // still arrives through HandlePostSave, as a platform's asynchronous save reports it.
  bool AsyncSaveGameToSlotForLocalPlayer();
  bool SaveGameToSlotForLocalPlayer() { return AsyncSaveGameToSlotForLocalPlayer(); }

  ULocalPlayer* GetLocalPlayer() const { return OwningPlayer.Get(); }
  const FString& GetSaveSlotName() const { return SaveSlotName; }
  int32 GetSavedDataVersion() const { return SavedDataVersion; }
  virtual int32 GetLatestDataVersion() const { return 0; }
  // Whether the last load read the slot (false: made fresh).
  bool WasLoaded() const { return bWasLoaded; }

  static FString GetSlotFilename(const FString& SlotName, int32 UserIndex);
  // Larger slots are refused as damaged.
  static constexpr int64 MaxSlotBytes = 1024 * 1024;

 protected:
  virtual void HandlePostLoad() {}
  virtual void HandlePostSave(bool bSuccess) {}

 private:
  bool ReadSlot();

  TWeakObjectPtr<ULocalPlayer> OwningPlayer;
  FString SaveSlotName;
  int32 SavedDataVersion = -1;
  bool bWasLoaded = false;
};
