#include "KestruneGame/PCG/QD_WorldMapBlueprintFunctionLibrary.h"

#include "Framework/AssetManager.h"
#include "KestruneGame/PCG/QD_MicroBiomeData.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_WorldMapBlueprintFunctionLibrary, KestruneGame) {}

TArray<UPCGMicroBiomeDataCollection*> UQD_WorldMapBlueprintFunctionLibrary::GetMicroBiomeCollections() {
  TArray<UPCGMicroBiomeDataCollection*> Out;
  UAssetManager* Manager = UAssetManager::GetIfInitialized();
  TArray<FPrimaryAssetId> Ids;
  if (!Manager || !Manager->GetPrimaryAssetIdList(FPrimaryAssetType("MicroBiome"), Ids)) return Out;
  for (const FPrimaryAssetId& Id : Ids) {
    auto* Collection = Manager->GetPrimaryAssetObject<UPCGMicroBiomeDataCollection>(Id);
    if (Collection && IsValid(Collection)) Out.push_back(Collection);
  }
  return Out;
}
