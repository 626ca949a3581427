#include "KestruneTestHelpers.h"

#include "Compendium/QD_LoreDataAsset.h"
#include "Framework/AssetManager.h"
#include "Object/DataAssetLoader.h"

UQD_LoreDataAsset* KestruneTest::MakeLoreAsset(const FString& Name) {
  const FString Path = "/Game/Lore/" + Name + "." + Name;
  auto* Asset = Cast<UQD_LoreDataAsset>(
      FDataAssetLoader::LoadAssetFromText(Path, R"({"Class": "/Script/KestruneGame.QD_LoreDataAsset"})"));
  if (Asset && UAssetManager::IsInitialized()) UAssetManager::Get().AddDynamicAsset(Asset->GetPrimaryAssetId(), Path);
  return Asset;
}
