// Gives the save system the folder of the world being played, so that every save of a world
// lives inside that world's folder; the game's readiness test for world saves (the autosave's);
// and, before each world save, every player's location recorded in their identity.
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "Framework/GameModeBase.h"
#include "QD_GameSaveLoadObject.h"
#include "KestruneGame/Save/QD_AutoSaveComponent.h"
#include "World/GameInstance.h"
#include "KestruneGame/World/QD_WorldLifecycleSubsystem.h"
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

// A world played under the game's own game mode (the one carrying the autosave) is saved only
// when the autosave would be; any other world keeps the save system's own test.
std::optional<bool> IsGameWorldReadyForSave(const UWorld* World) {
  const AGameModeBase* GameMode = World ? World->GetAuthGameMode() : nullptr;
  if (!GameMode || !GameMode->FindComponentByClass<UQD_AutoSaveComponent>()) return std::nullopt;
  return UQD_AutoSaveComponent::IsWorldReadyForSave(World);
}

void CapturePlayerLocations(UWorld* World) {
  if (UQD_GurrowIdentitySubsystem* Identities = UQD_GurrowIdentitySubsystem::Get(World)) {
    Identities->CapturePlayerWorldLocations();
  }
}

struct FInstallWorldSaveHooks {
  FInstallWorldSaveHooks() {
    QD_SaveLoad::FQD_WorldSaveHooks& Hooks = QD_SaveLoad::GetWorldSaveHooks();
    Hooks.GetWorldFolder = &GetCurrentWorldFolder;
    Hooks.IsWorldReadyForSave = &IsGameWorldReadyForSave;
    Hooks.BeforeWorldSave = &CapturePlayerLocations;
  }
  ~FInstallWorldSaveHooks() { QD_SaveLoad::GetWorldSaveHooks() = {}; }
} GInstallWorldSaveHooks;
}  // namespace
