/*
 * Prepares game state for tests: lore assets made from text, saved player locations, network
 * options and a server with its own save directory. FSavedServer changes process-wide state,
 * namely the save settings and the save subsystem's outermost object, so a Start needs a matching
 * Stop before other tests run.
 */
#include "KestruneTestHelpers.h"

#include "KestruneGame/Compendium/QD_LoreDataAsset.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityRuntimeData.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentitySubsystem.h"
#include "KestruneGame/Game/KestruneGameMode.h"
#include "Framework/PlayerState.h"
#include "Framework/AssetManager.h"
#include "Object/DataAssetLoader.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "World/World.h"

UQD_LoreDataAsset* KestruneTest::MakeLoreAsset(const FString& Name, const FString& Category,
                                               const FString& MoreProperties) {
  const FString Path = "/Game/Lore/" + Name + "." + Name;
  // MoreProperties must be bare JSON members without braces or a leading comma, such as "Order":
  // 2; the comma is added here when the text is not empty.
  const FString Text = FString(R"({"Class": "/Script/KestruneGame.QD_KestruneLoreDataAsset", "Properties": {"Category": ")") +
                       Category + "\"" + (MoreProperties.IsEmpty() ? FString() : ", " + MoreProperties) + "}}";
  auto* Asset = Cast<UQD_LoreDataAsset>(FDataAssetLoader::LoadAssetFromText(Path, Text));
  // Lets the asset be found by its primary id, but only if an asset manager exists. The asset is
  // returned either way.
  if (Asset && UAssetManager::IsInitialized()) UAssetManager::Get().AddDynamicAsset(Asset->GetPrimaryAssetId(), Path);
  return Asset;
}

UQD_GurrowIdentityRuntimeData* KestruneTest::SavePlayerLocation(APlayerState* PlayerState, const FTransform& Transform,
                                                                const FString& Level) {
  UQD_GurrowIdentitySubsystem* Identities = PlayerState ? UQD_GurrowIdentitySubsystem::Get(PlayerState->GetWorld()) : nullptr;
  // The library is finalized before an identity is requested; a null player state or a failure
  // here gives null.
  if (!Identities || !Identities->FinalizeIdentityLibrary()) return nullptr;
  UQD_GurrowIdentityRuntimeData* Identity =
      Identities->GetOrCreatePlayer(PlayerState, UQD_GurrowIdentityRuntimeData::StaticClass());
  if (Identity) Identity->SavedWorldLocation.Value = FQD_IdentityWorldLocation{Transform, FName(Level)};
  return Identity;
}

FNetTestOptions KestruneTest::GameNetOptions(int32 NumClients) {
  FNetTestOptions Options;
  Options.NumClients = NumClients;
  Options.GameModeClass = AKestruneGameMode::StaticClass();
  return Options;
}

void KestruneTest::SetClassesToSave(std::initializer_list<UClass*> Classes) {
  UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
  // Replaces the list instead of extending it, so an empty argument clears it.
  Settings->ClassesToSave.clear();
  for (UClass* Class : Classes) {
    FSaveLoadHandlerInfo Info;
    Info.Class = TSoftClassPtr<UObject>(Class);
    Settings->ClassesToSave.insert(Info);
  }
  // The handler cache is built from the list, so it has to be rebuilt after each change.
  Settings->RebuildHandlerCache();
}

bool KestruneTest::FSavedServer::Start(std::initializer_list<UClass*> Classes, const FNetTestOptions& Options) {
  SavedDir = std::make_unique<FScopedTemporarySavedDir>();
  SetClassesToSave(Classes);
  Net = std::make_unique<FNetTestFixture>(Options);
  // A failed start leaves the directory and class list in place; Stop still cleans them up.
  if (!Net->Start()) return false;
  WorldSave = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
  WorldSave->Initialize(Net->GetServerWorld(), "W1", nullptr, FString());
  UQD_SaveSubsystem::Get()->SetOutermostSaveObject(WorldSave);
  return true;
}

void KestruneTest::FSavedServer::Stop() {
  // SavedDir is the first thing Start sets, so this covers a partial start and makes a second Stop
  // harmless.
  if (!SavedDir) return;
  // The save object was initialized with the server world, so it is detached before Net goes. The
  // directory goes last, after everything that might write to it.
  UQD_SaveSubsystem::Get()->SetOutermostSaveObject(nullptr);
  WorldSave = nullptr;
  Net.reset();
  SetClassesToSave({});
  SavedDir.reset();
}
