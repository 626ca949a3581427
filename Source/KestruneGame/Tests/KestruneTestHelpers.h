#pragma once
// Shared set-up of the game module's tests.

#include <initializer_list>
#include <memory>

#include "Core/CoreMinimal.h"
#include "Framework/PrimaryDataAsset.h"
#include "Testing/NetTestFixture.h"
#include "Testing/TemporaryDirectory.h"

class APlayerState;
class UQD_GurrowIdentityRuntimeData;
class UClass;
class UQD_GameSaveLoadObject;
class UQD_LoreDataAsset;
class UWorld;
struct FTransform;

namespace KestruneTest {
// A lore data asset in memory at /Game/Lore/<Name>, known to the engine's asset manager as an
// entry of Category; MoreProperties are further JSON members of its "Properties".
UQD_LoreDataAsset* MakeLoreAsset(const FString& Name, const FString& Category = "QD_LoreDataAsset",
                                 const FString& MoreProperties = FString());
// The server's identity library made ready, and the player's identity remembering Transform as
// its last location in Level.
UQD_GurrowIdentityRuntimeData* SavePlayerLocation(APlayerState* PlayerState, const FTransform& Transform,
                                                  const FString& Level);
// Net options of a server world running the game's own game mode, with NumClients clients.
FNetTestOptions GameNetOptions(int32 NumClients = 1);
// The save settings save exactly these classes, without handlers; an empty list saves none.
void SetClassesToSave(std::initializer_list<UClass*> Classes);

// A server world in a temporary saved folder that saves exactly the given classes through the
// world save "W1", the save subsystem's outermost save object. Stopping (or destruction) undoes
// all of it.
struct FSavedServer {
  bool Start(std::initializer_list<UClass*> Classes, const FNetTestOptions& Options);
  void Stop();
  ~FSavedServer() { Stop(); }

  std::unique_ptr<FScopedTemporarySavedDir> SavedDir;
  std::unique_ptr<FNetTestFixture> Net;
  UQD_GameSaveLoadObject* WorldSave = nullptr;
};
}  // namespace KestruneTest
