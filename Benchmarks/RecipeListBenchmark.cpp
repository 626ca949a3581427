// Recipe lists: the per-connection choice of the entries of one update, and the rebuild of the
// recipe id registry, for catalogues of growing size.
#include <benchmark/benchmark.h>

#include "KestruneGame/Crafting/QD_ReplicatedRecipeList.h"
#include "Framework/AssetManager.h"
#include "Object/UObjectGlobals.h"
#include "World/Engine.h"

namespace {

TArray<FPrimaryAssetId> MakeIds(int32 Count) {
  TArray<FPrimaryAssetId> Ids;
  for (int32 I = 0; I < Count; ++I) Ids.emplace_back(FPrimaryAssetType("CraftingRecipe"), FName(FString::Printf("Recipe_%05d", I)));
  return Ids;
}

void BM_RecipeUpdateChoice(benchmark::State& State) {
  UEngine* Engine = NewObject<UEngine>(GetTransientPackage());
  Engine->Init();
  const TArray<FPrimaryAssetId> Ids = MakeIds(static_cast<int32>(State.range(0)));
  for (const FPrimaryAssetId& Id : Ids) UAssetManager::Get().AddDynamicAsset(Id, FSoftObjectPath("/Game/R/" + Id.PrimaryAssetName.ToString()));
  FQD_ReplicatedRecipeList List;
  for (const FPrimaryAssetId& Id : Ids) List.Add(Id);
  QD_RecipeList::GetRecipeIdRegistry();
  for (auto _ : State) {
    List.ChooseUpdate(nullptr);
    benchmark::DoNotOptimize(List.GetUpdateSet().size());
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
  Engine->PreExit();
  Engine->MarkAsGarbage();
  CollectGarbage();
}
BENCHMARK(BM_RecipeUpdateChoice)->Arg(100)->Arg(1000)->Arg(10000);

void BM_RecipeRegistryRebuild(benchmark::State& State) {
  const TArray<FPrimaryAssetId> Ids = MakeIds(static_cast<int32>(State.range(0)));
  FQD_RecipeIdRegistry Registry;
  for (auto _ : State) {
    Registry.Rebuild(Ids);
    benchmark::DoNotOptimize(Registry.Digest[0]);
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_RecipeRegistryRebuild)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
