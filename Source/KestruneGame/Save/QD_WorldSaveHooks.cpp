// Gives the save system the folder of the world being played, so that every save of a world
// lives inside that world's folder.
#include "QD_GameSaveLoadObject.h"
#include "World/GameInstance.h"
#include "World/QD_WorldLifecycleSubsystem.h"
#include "World/World.h"

namespace {
FString GetCurrentWorldFolder(const UObject* WorldContextObject) {
  if (!IsValid(WorldContextObject)) return FString();
  const UGameInstance* GameInstance = Cast<UGameInstance>(WorldContextObject);
  if (!GameInstance) {
    const UWorld* World = WorldContextObject->GetWorld();
    GameInstance = World ? World->GetGameInstance() : nullptr;
  }
  const UQD_WorldLifecycleSubsystem* Lifecycle = GameInstance ? UQD_WorldLifecycleSubsystem::Get(GameInstance) : nullptr;
  return Lifecycle ? Lifecycle->GetWorldInfo().Name : FString();
}

struct FInstallWorldSaveHooks {
  FInstallWorldSaveHooks() { QD_SaveLoad::GetWorldSaveHooks().GetWorldFolder = &GetCurrentWorldFolder; }
  ~FInstallWorldSaveHooks() { QD_SaveLoad::GetWorldSaveHooks().GetWorldFolder = nullptr; }
} GInstallWorldSaveHooks;
}  // namespace
