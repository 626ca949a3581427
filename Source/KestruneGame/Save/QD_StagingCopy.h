#pragma once
// The staging copy of a loaded game ("Staging" below the save root): the session's saves go
// there so that the selected save is never written over. Every start empties it; before that,
// a copy that holds a document no save of its world holds (a player who left after the last
// autosave, a session killed before its stop save) is installed into its world as a slot of
// its own, so that no player's only document is lost.

#include "Core/CoreMinimal.h"

namespace QD_StagingCopy {
// "<save root>/<this>": the world the staging copy belongs to, and its documents as they stood
// when the last written world save took them over (name, size and time of each); beside the
// staging folder rather than in it, as everything in a save's folder travels into the saves
// made from it.
inline constexpr const char* WorldFileName = "Staging.world";
// The staging copy's own document name ("StagingSave").
inline constexpr const char* DocumentName = "StagingSave";

// The staging folder's path below the save root.
FString GetFolderPath();
// Records the staging copy's world (may be none) with no documents held; false when it could not.
bool RecordWorld(const FString& WorldName);
// A world save that took the staging copy's documents over is written: every document now in
// the copy is held. Call it when that save's result arrives, before the next write starts
// (writes run one after the other), so that what the disk shows was queued before its capture.
void RecordHeld();
// A slot name of the world that does not exist yet: "Session-<UTC date and time>", with a
// number added when that is taken.
FString MakeDatedSlotName(const FString& WorldName);
// The same with another prefix.
FString MakeDatedFolderName(const FString& WorldName, const FString& Prefix);
// "PlayerDocuments-<UTC date and time>": a folder of a world's saves that keeps player
// documents a staging copy held without a world document. It is no slot.
inline constexpr const char* PlayerDocumentsPrefix = "PlayerDocuments-";
// Copies the documents of the world's kept player-document folders into the staging folder,
// each unless SelectedFolder (the loaded slot; may be empty) holds a newer one, and removes
// the folders taken whole. Returns how many documents came back.
int32 BringBackPlayerDocuments(const FString& WorldName, const FString& SelectedFolder, const FString& StagingFolder);

struct FRescueResult {
  bool bSucceeded = true;  // false: the staging copy must not be emptied
  FString World;           // the world it went into
  FString Slot;            // empty: nothing needed keeping
  bool bLoadable = false;  // the slot has a world document ("host --load World/Slot")
  FString Error;
};
// Installs the staging copy into its recorded world (else FallbackWorld) as a dated slot when
// it holds a document that changed since the record and that no slot of that world holds byte
// for byte. Its own document, when a save wrote one, becomes the slot's document; without one
// the copy goes to a kept player-document folder instead. Logs what it kept and what to do.
FRescueResult RescueBeforeEmptying(const FString& FallbackWorld);
}  // namespace QD_StagingCopy
