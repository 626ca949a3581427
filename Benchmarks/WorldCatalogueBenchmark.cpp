// The world catalogue: the start-up scan of every metadata document below the save root, and
// the menu's listing of every world with its save slots, for save folders of growing size.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "Core/FileManager.h"
#include "Core/Paths.h"
#include "Object/UObjectGlobals.h"
#include "QD_SaveTypes.h"
#include "KestruneGame/World/QD_WorldLifecycleSubsystem.h"

namespace {

// Times two calls of the world lifecycle subsystem against a throwaway save tree on disk.
// FCatalogueFolder writes the tree and redirects the saved directory to it for as long as it
// lives, so each case creates it before the subsystem and lets it go after the collection. The
// scan case repeats the metadata search, while the listing case searches once up front and times
// only the listing.
constexpr int32 SlotsPerWorld = 3;

// A saved folder with Worlds worlds of SlotsPerWorld slots each, removed at the end.
class FCatalogueFolder {
 public:
  explicit FCatalogueFolder(int32 Worlds) {
    // The world count is part of the path, so each size has its own folder; anything an earlier
    // run left there is cleared first.
    Path = (std::filesystem::temp_directory_path() / ("qd_catalogue_bench_" + std::to_string(Worlds))).string();
    std::filesystem::remove_all(Path);
    FPaths::SetProjectSavedDirOverride(FString(Path + "/"));
    const FString Root = QD_SaveLoad::GetSaveGamesDirectory();
    for (int32 World = 0; World < Worlds; ++World) {
      const FString Name = FString::Printf("World%05d", World);
      FFileHelper::SaveStringToFile(
          FString::Printf(R"({"WorldName":"%s","WorldSeed":%d,"CreationTime":"2025.01.01-00.00.00"})", *Name, World),
          FPaths::Combine(Root, Name, "World_Metadata.json"));
      for (int32 Slot = 0; Slot < SlotsPerWorld; ++Slot) {
        const FString SlotName = FString::Printf("World_%d", Slot);
        // With three slots a world, 1,000 worlds come to 1,000 metadata files and 3,000 slot
        // files.
        FFileHelper::SaveStringToFile("{}", FPaths::Combine(Root, Name, SlotName, SlotName + ".json"));
      }
    }
  }
  ~FCatalogueFolder() {
    FPaths::SetProjectSavedDirOverride(FString());
    // The error_code overload reports a failed removal instead of throwing, and an exception
    // leaving a destructor would end the process.
    std::error_code Error;
    std::filesystem::remove_all(Path, Error);
  }

 private:
  std::string Path;
};

void BM_CatalogueScan(benchmark::State& State) {
  const FCatalogueFolder Folder(static_cast<int32>(State.range(0)));
  auto* Subsystem = NewObject<UQD_WorldLifecycleSubsystem>(GetTransientPackage());
  for (auto _ : State) {
    Subsystem->GetAllExistingMetadataFiles();
    benchmark::DoNotOptimize(Subsystem->GetMetaDataFiles().size());
  }
  // Items are worlds, not files.
  State.SetItemsProcessed(State.iterations() * State.range(0));
  Subsystem->MarkAsGarbage();
  CollectGarbage();
}
BENCHMARK(BM_CatalogueScan)->Arg(10)->Arg(100)->Arg(1000);

void BM_WorldListing(benchmark::State& State) {
  const FCatalogueFolder Folder(static_cast<int32>(State.range(0)));
  auto* Subsystem = NewObject<UQD_WorldLifecycleSubsystem>(GetTransientPackage());
  Subsystem->GetAllExistingMetadataFiles();
  TArray<FQD_WorldSaveData> Worlds;
  for (auto _ : State) {
    Subsystem->GetAllWorldSaves(Worlds, /*bSortByDate=*/true);
    benchmark::DoNotOptimize(Worlds.size());
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
  Subsystem->MarkAsGarbage();
  CollectGarbage();
}
BENCHMARK(BM_WorldListing)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
