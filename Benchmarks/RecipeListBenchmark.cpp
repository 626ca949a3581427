// Recipe lists: the per-connection choice of the entries of one update, the rebuild of the
// recipe id registry for catalogues of growing size, and 1,000 entries written and read back
// compactly, by name, and as a plain array of names through the bit writer (the anchor).
#include <benchmark/benchmark.h>

#include "KestruneGame/Crafting/QD_ReplicatedRecipeList.h"
#include "Framework/AssetManager.h"
#include "Net/BitArchive.h"
#include "Object/UObjectGlobals.h"
#include "World/Engine.h"

namespace {

// Measures recipe replication in separate stages, all fed with the same predictable ids, such as
// Recipe_00000 to Recipe_00099 for a count of 100. Where the catalogue matters, a benchmark
// initialises an engine, registers the ids with the asset manager and only then asks for the
// shared id registry, so the registry sees them and its first use falls outside the timed loop.
// The rebuild and the plain name array need no engine, since they work directly on the ids.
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
    // The list does not change between iterations, so each one repeats the same choice over all
    // entries, with no connection given.
    List.ChooseUpdate(nullptr);
    benchmark::DoNotOptimize(List.GetUpdateSet().size());
  }
  // Counting entries rather than calls makes the rates for 100, 1,000 and 10,000 entries directly
  // comparable.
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
    // The same registry object is rebuilt each time, so iterations after the first replace
    // existing contents.
    Registry.Rebuild(Ids);
    benchmark::DoNotOptimize(Registry.Digest[0]);
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_RecipeRegistryRebuild)->Arg(100)->Arg(1000)->Arg(10000);

// Entries whose ids the catalogue holds travel as hashes; the others by their names.
void EncodeDecodeEntries(benchmark::State& State, bool bInCatalogue) {
  UEngine* Engine = NewObject<UEngine>(GetTransientPackage());
  Engine->Init();
  TArray<FPrimaryAssetId> Ids = MakeIds(1000);
  for (const FPrimaryAssetId& Id : Ids) UAssetManager::Get().AddDynamicAsset(Id, FSoftObjectPath("/Game/R/" + Id.PrimaryAssetName.ToString()));
  // The renaming comes after the registration on purpose: the catalogue holds Recipe_00000 while
  // the entry asks for Other_Recipe_00000, so no entry is found there.
  if (!bInCatalogue) {
    for (FPrimaryAssetId& Id : Ids) Id.PrimaryAssetName = FName("Other_" + Id.PrimaryAssetName.ToString());
  }
  QD_RecipeList::GetRecipeIdRegistry();
  TArray<FQD_ReplicatedRecipeEntry> Entries(Ids.size());
  for (std::size_t I = 0; I < Ids.size(); ++I) Entries[I].Recipe = Ids[I];
  int64 Bits = 0;
  for (auto _ : State) {
    // A new writer for each iteration starts at bit 0, so Bits ends up as the size of one full set
    // of entries.
    FBitWriter Writer;
    bool bOk = true;
    for (FQD_ReplicatedRecipeEntry& Entry : Entries) Entry.NetSerialize(Writer, nullptr, bOk);
    FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
    FQD_ReplicatedRecipeEntry Read;
    // One entry is overwritten again and again; the reads must match the writes in number, because
    // the stream carries no count.
    for (std::size_t I = 0; I < Entries.size(); ++I) Read.NetSerialize(Reader, nullptr, bOk);
    benchmark::DoNotOptimize(bOk);
    Bits = Writer.GetNumBits();
  }
  // Rounds up to whole bytes: 17 bits give 24 / 8 = 3 bytes.
  State.counters["bytes"] = static_cast<double>((Bits + 7) / 8);
  State.SetItemsProcessed(State.iterations() * 1000);
  Engine->PreExit();
  Engine->MarkAsGarbage();
  CollectGarbage();
}

void BM_RecipeEntriesCompact(benchmark::State& State) { EncodeDecodeEntries(State, true); }
BENCHMARK(BM_RecipeEntriesCompact);
void BM_RecipeEntriesByName(benchmark::State& State) { EncodeDecodeEntries(State, false); }
BENCHMARK(BM_RecipeEntriesByName);

// The anchor: the same ids as two names each, written and read back.
void BM_PlainNameArray(benchmark::State& State) {
  const TArray<FPrimaryAssetId> Ids = MakeIds(1000);
  std::vector<FName> Names;
  for (const FPrimaryAssetId& Id : Ids) {
    // Each id adds its type name and then its own name, so 1,000 ids become 2,000 names.
    Names.push_back(Id.PrimaryAssetType.GetName());
    Names.push_back(Id.PrimaryAssetName);
  }
  int64 Bits = 0;
  for (auto _ : State) {
    FBitWriter Writer;
    for (FName& Name : Names) Writer << Name;
    FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
    FName Read;
    for (std::size_t I = 0; I < Names.size(); ++I) Reader << Read;
    benchmark::DoNotOptimize(Read);
    Bits = Writer.GetNumBits();
  }
  State.counters["bytes"] = static_cast<double>((Bits + 7) / 8);
  // Counts ids, not names, to stay comparable with the entry benchmarks.
  State.SetItemsProcessed(State.iterations() * 1000);
}
BENCHMARK(BM_PlainNameArray);

}  // namespace
