// Player structures through a world save and load, with a client watching: what stands again,
// what a damaged record becomes, and that the next save still holds every good structure.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "KestruneGame/Construction/KestruneConstructionSubsystem.h"
#include "KestruneGame/Construction/QD_StructureInstanceSubsystem.h"
#include "KestruneGame/Construction/QD_StructureSaveLoadHandlers.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "Object/UObjectGlobals.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "StructureTestTypes.h"
#include "Testing/NetTestFixture.h"
#include "Testing/TemporaryDirectory.h"
#include "World/ActorIterator.h"
#include "World/World.h"

using namespace StructureTest;

namespace {

// Every player record of the world's chunks, by asset name.
TArray<FString> StandingAssets(UWorld* World) {
  TArray<FString> Names;
  for (TActorIterator<AQD_StructureGridActor> It(World); It; ++It) {
    if (!It->bIsRuntimeChunk) continue;
    for (const FStructureRecord& Record : It->StructureRecords.Items) {
      Names.push_back(Record.AssetId.PrimaryAssetName.ToString());
    }
  }
  std::sort(Names.begin(), Names.end());
  return Names;
}

class StructureSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SavedDir = std::make_unique<FScopedTemporarySavedDir>();
    UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
    Settings->ClassesToSave.clear();
    FSaveLoadHandlerInfo Subsystem;
    Subsystem.Class = TSoftClassPtr<UObject>(UQD_StructureInstanceSubsystem::StaticClass());
    Subsystem.Handler = TSoftClassPtr<UQD_SaveLoadHandler>(UQD_StructureInstanceSubsystem_SaveLoadHandler::StaticClass());
    Settings->ClassesToSave.insert(Subsystem);
    FSaveLoadHandlerInfo Grids;
    Grids.Class = TSoftClassPtr<UObject>(AQD_StructureGridActor::StaticClass());
    Grids.Handler = TSoftClassPtr<UQD_SaveLoadHandler>(UQD_StructureGridActor_SaveLoadHandler::StaticClass());
    Settings->ClassesToSave.insert(Grids);
    Settings->RebuildHandlerCache();
  }
  void TearDown() override {
    UQD_SaveSubsystem::Get()->SetOutermostSaveObject(nullptr);
    Net.reset();
    UQD_SaveSettings::Get()->ClassesToSave.clear();
    UQD_SaveSettings::Get()->RebuildHandlerCache();
    SavedDir.reset();
  }
  void StartNet() {
    Net.reset();
    Net = std::make_unique<FNetTestFixture>(FNetTestOptions{.NumClients = 1, .SpawnLevelActors = [](UWorld& World) {
      FActorSpawnParameters Params;
      Params.Name = FName("PrimaryGrid");
      Params.bPlacedInLevel = true;
      Params.bDeferConstruction = true;
      auto* Grid = World.SpawnActor<AStructureTestGrid>(Params);
      Grid->bIsPrimaryGridActor = true;
      Grid->FinishSpawning(FTransform::Identity);
    }});
    ASSERT_TRUE(Net->Start());
  }
  UWorld* Server() const { return Net->GetServerWorld(); }
  AQD_StructureGridActor* Primary() const {
    for (TActorIterator<AQD_StructureGridActor> It(Server()); It; ++It) {
      if (It->bIsPrimaryGridActor) return *It;
    }
    return nullptr;
  }
  FStructureId Build(const char* Asset, const FVector& Location, int32 Parent = -1) {
    return Primary()->AddStructureRecord(FPrimaryAssetId("Structure", Asset),
                                         FTransform(FQuat::Identity, Location, FVector::OneVector), {}, {}, true, false,
                                         FStructureId(Parent), {});
  }
  UQD_GameSaveLoadObject* Save() {
    auto* Object = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
    Object->Initialize(Server(), "W", nullptr, FString());
    Object->Save();
    Net->TickUntilBackgroundDone(
        [&] { return Object->GetLastSaveFuture().IsReady() && UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0; },
        120.0, 0.f);
    return Object;
  }
  bool Load() {
    auto* Object = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
    Object->Initialize(Server(), "W", nullptr, FString());
    Object->Load();
    return Object->DidLoadSucceed();
  }
  // The saved document that holds Text, and its contents.
  std::filesystem::path FindSaved(const std::string& Text, std::string& OutContents) const {
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(std::string(SavedDir->GetPath())))) {
      if (!Entry.is_regular_file()) continue;
      std::ifstream In(Entry.path());
      std::stringstream Buffer;
      Buffer << In.rdbuf();
      if (Buffer.str().find(Text) != std::string::npos) {
        OutContents = Buffer.str();
        return Entry.path();
      }
    }
    return {};
  }

  FScopedGridClass GridClass;
  std::unique_ptr<FScopedTemporarySavedDir> SavedDir;
  std::unique_ptr<FNetTestFixture> Net;
};

TEST_F(StructureSaveTest, GoodPlayerStructuresStandAgainAndADamagedOneIsQuarantinedNotLost) {
  StartNet();
  const FStructureId Floor = Build("SD_Floor", FVector(0, 0, 0));
  ASSERT_TRUE(Build("SD_Wall", FVector(0, 0, 100), Floor.Id).IsValid());
  ASSERT_TRUE(Build("SD_Damaged", FVector(400, 0, 0)).IsValid());
  ASSERT_TRUE(Save()->DidSaveSucceed());

  // Damage the third record in the saved document: its definition loses its name.
  std::string Contents;
  const std::filesystem::path File = FindSaved("SD_Damaged", Contents);
  ASSERT_FALSE(File.empty()) << [&] {
    std::string All;
    FindSaved("{", All);
    return All.substr(0, 3000);
  }();
  const std::size_t At = Contents.find("\"SD_Damaged\"");
  Contents.replace(At, std::string("\"SD_Damaged\"").size(), "\"\"");
  std::ofstream(File) << Contents;
  (void)0;

  StartNet();
  ASSERT_TRUE(Load());
  EXPECT_EQ(StandingAssets(Server()), (TArray<FString>{"SD_Floor", "SD_Wall"}));
  auto* Instances = Server()->GetSubsystem<UQD_StructureInstanceSubsystem>();
  ASSERT_EQ(Instances->QuarantinedPlayerRecords.size(), 1u);
  EXPECT_EQ(Instances->QuarantinedPlayerRecords[0].Transform.GetLocation(), FVector(400, 0, 0));
  // The wall still hangs on the floor under their new ids, on the client as well.
  FStructureRecord Wall;
  for (TActorIterator<AQD_StructureGridActor> It(Server()); It; ++It) {
    for (const FStructureRecord& Record : It->StructureRecords.Items) {
      if (Record.AssetId.PrimaryAssetName == FName("SD_Wall")) Wall = Record;
    }
  }
  FStructureRecord WallParent;
  ASSERT_TRUE(Server()->GetSubsystem<UKestruneConstructionSubsystem>()->FindGridRecord(Wall.ParentStructureId, WallParent));
  EXPECT_EQ(WallParent.AssetId.PrimaryAssetName, FName("SD_Floor"));
  ASSERT_TRUE(Net->TickUntil([&] { return StandingAssets(Net->GetClientWorld(0)).size() == 2; }, 60));

  // The next save keeps both good structures and the quarantined one.
  ASSERT_TRUE(Save()->DidSaveSucceed());
  StartNet();
  ASSERT_TRUE(Load());
  EXPECT_EQ(StandingAssets(Server()), (TArray<FString>{"SD_Floor", "SD_Wall"}));
  EXPECT_EQ(Server()->GetSubsystem<UQD_StructureInstanceSubsystem>()->QuarantinedPlayerRecords.size(), 1u);
}

}  // namespace
