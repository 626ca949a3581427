// Location assets (level mode, fragments) and the names a location and its level instances get.

#include <gtest/gtest.h>

#include <algorithm>

#include "Framework/AssetManager.h"
#include "LocationsTestFixture.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "QD_LocationsConsoleVariables.h"

namespace {
// Records the locations it is initialised for, in call order. The array belongs to the fragment
// object, so a test reads it straight from the fragment it put into the asset.
class UTestFragment : public UQD_LocationFragment {
  QD_CLASS(UTestFragment, UQD_LocationFragment)
  void InitializeForLocation(UQD_Location* Location) override { Initialized.push_back(Location); }
  TArray<UQD_Location*> Initialized;
};
// Adds nothing to its parent except a class of its own, which lets the tests tell a lookup by
// exact class from one that also accepts subclasses.
class UTestFragmentChild : public UTestFragment {
  QD_CLASS(UTestFragmentChild, UTestFragment)
};
}  // namespace

QD_IMPLEMENT_CLASS(UTestFragment, QDLocationsTests) {}
QD_IMPLEMENT_CLASS(UTestFragmentChild, QDLocationsTests) {}

namespace {

using LocationAsset = FLocationsTest;

TEST_F(LocationAsset, LevelModeFollowsTheLevelsSetAndTheLegacyVariables) {
  UQD_LocationPrimaryDataAsset* Legacy = MakeAsset("LA_Camp", /*bSplit=*/false);
  EXPECT_TRUE(Legacy->HasAnyLevel());
  EXPECT_FALSE(Legacy->IsMigrated());
  EXPECT_FALSE(Legacy->UsesSplitLevels());
  UQD_LocationPrimaryDataAsset* None = MakeAsset("LA_Empty", /*bSplit=*/false);
  // MakeAsset has given the asset a level, so that reference is cleared to reach the state without
  // any.
  None->Level = TSoftObjectPtr<UWorld>();
  EXPECT_FALSE(None->HasAnyLevel());

  UQD_LocationPrimaryDataAsset* Split = MakeAsset("LA_Tower");
  struct FCase {
    const char* LegacyAssets;
    bool bUseLegacy;
    bool bSplit;
  };
  // The list is split at semicolons, and its entries are trimmed and compared whole, ignoring
  // case: " la_TOWER " names LA_Tower, "LA_Towers" does not, and empty or blank entries match
  // nothing. The last row has an empty list but the switch on, which alone turns split levels off.
  const FCase Cases[] = {
      {"", false, true},         {" la_TOWER ;LA_Other", false, false}, {"LA_Other;;  la_tower", false, false},
      {";", false, true},        {" ; ;", false, true},                 {"LA_Towers", false, true},
      {"", true, false},
  };
  // One asset goes through every row, so its answer has to follow the variables as they stand at
  // the call; a mode remembered from the first row would fail the second.
  for (const FCase& Case : Cases) {
    QD_Locations::CVarLegacyLevelAssets->Set(Case.LegacyAssets);
    QD_Locations::CVarUseLegacyLevels->Set(Case.bUseLegacy);
    EXPECT_EQ(Split->UsesSplitLevels(), Case.bSplit) << "'" << Case.LegacyAssets << "' legacy " << Case.bUseLegacy;
  }
  EXPECT_EQ(Split->GetPrimaryAssetId(), FPrimaryAssetId("LocationAsset", "LA_Tower"));
}

TEST_F(LocationAsset, FragmentsAreInitialisedPerLocationAndFoundByExactClass) {
  UQD_LocationPrimaryDataAsset* Asset = MakeAsset("LA_Tower");
  auto* Child = NewObject<UTestFragmentChild>(Asset);
  auto* Base = NewObject<UTestFragment>(Asset);
  // The null entry must be skipped both by initialisation and by lookup. Child stands before Base
  // on purpose: a lookup that accepted subclasses would return Child for UTestFragment.
  Asset->Fragments = {nullptr, Child, Base};
  UQD_Location* Location = Create(Asset, FVector::ZeroVector);
  EXPECT_EQ(Child->Initialized, TArray<UQD_Location*>{Location});
  EXPECT_EQ(Base->Initialized, TArray<UQD_Location*>{Location});
  EXPECT_EQ(Location->GetFragment<UTestFragment>(), Base) << "the child's class is not the base class";
  EXPECT_EQ(Location->GetFragment<UTestFragmentChild>(), Child);
  Asset->Fragments = {Child};
  EXPECT_EQ(Location->GetFragment<UTestFragment>(), nullptr);
  EXPECT_EQ(Location->GetFragment(UQD_Location::StaticClass()), nullptr) << "not a fragment class";
}

TEST_F(LocationAsset, NamesRoundAndTruncateAndRepeatsGetASuffixInCreationOrder) {
  UQD_LocationPrimaryDataAsset* Asset = MakeAsset("LA_Tower");
  // Rounding is to the nearest integer with halves going up: -0.5 becomes 0 and 2.5 becomes 3. Z
  // takes no part in this name.
  UQD_Location* Half = Create(Asset, FVector(-0.5, 2.5, 7));
  EXPECT_EQ(Half->GetLocationName(), "LA_Tower_0_3") << "halves go up, also below zero";
  // The two names differ for one position: truncation towards zero gives 1234, -56 and 8, rounding
  // gives 1235 and -57.
  UQD_Location* Odd = Create(Asset, FVector(1234.9, -56.7, 8.2));
  EXPECT_EQ(Odd->GetName(), "LA_Tower_1234_-56_8") << "the object name truncates";
  EXPECT_EQ(Odd->GetLocationName(), "LA_Tower_1235_-57");

  // Same integers: the object name and the level-instance names keep apart.
  UQD_Location* Twin = Create(Asset, FVector(1234.6, -56.6, 8.9));
  // 1234.6, -56.6 and 8.9 truncate to the integers Odd already holds, so the object name takes the
  // suffix.
  EXPECT_EQ(Twin->GetName(), "LA_Tower_1234_-56_8_2");
  EXPECT_EQ(Twin->GetLocationName(), "LA_Tower_1235_-57") << "log texts keep the plain name";
  EXPECT_EQ(Twin->GetLevelInstanceBaseName(), "LA_Tower_1235_-57_2");
  // Here only one of the names repeats. Truncation gives the unused 1235_-56_100, which needs no
  // suffix, while rounding gives 1235_-57 for the third time.
  UQD_Location* Third = Create(Asset, FVector(1235.1, -56.9, 100));
  EXPECT_EQ(Third->GetName(), "LA_Tower_1235_-56_100");
  EXPECT_EQ(Third->GetLevelInstanceBaseName(), "LA_Tower_1235_-57_3");
  // Nobody calls Load here: creating a location is enough to bring in its generation level within
  // a frame. All three come from one map, so each needs an instance name of its own.
  TickFrames(1);
  for (UQD_Location* Location : {Odd, Twin, Third}) {
    ASSERT_NE(Location->GetGenStreamingDynamic(), nullptr);
    EXPECT_TRUE(Location->IsGenLoaded()) << *Location->GetName();
  }
  EXPECT_EQ(Third->GetGenStreamingDynamic()->PackageNameToLoad, FName("/Temp/Game/Maps/LA_Tower_1235_-57_3_Gen"));

  // Taken out (as a cleaned-up placement) and made again: the same names as the first time.
  Subsystem->RemoveLocation(Twin);
  // RemoveLocation only frees the names and the grid entry; releasing is left to the caller.
  // Suffix 2 is then free although Third still holds 3, and the next location takes that gap
  // instead of going on to 4.
  Twin->Release();
  UQD_Location* Again = Create(Asset, FVector(1234.6, -56.6, 8.9));
  EXPECT_EQ(Again->GetName(), "LA_Tower_1234_-56_8_2");
  EXPECT_EQ(Again->GetLevelInstanceBaseName(), "LA_Tower_1235_-57_2");
  TickFrames(1);
  EXPECT_TRUE(Again->IsGenLoaded());
}

TEST_F(LocationAsset, TheContentAssetsLoadWithTheirLevelsAndTheAssetManagerListsThemAndTheBiomes) {
  ULevelStreaming::SetLevelLoader(nullptr);  // the levels' documents in the content folder
  auto* Tower = Cast<UQD_LocationPrimaryDataAsset>(FDataAssetLoader::LoadAsset("/Game/Locations/LA_Watchtower.LA_Watchtower"));
  auto* Camp = Cast<UQD_LocationPrimaryDataAsset>(FDataAssetLoader::LoadAsset("/Game/Locations/LA_OldCamp.LA_OldCamp"));
  // Both pointers are dereferenced from here on, so a failed load or cast has to end the test.
  ASSERT_TRUE(Tower && Camp);
  EXPECT_TRUE(Tower->UsesSplitLevels());
  EXPECT_FALSE(Camp->UsesSplitLevels());
  EXPECT_EQ(Tower->DisplayName.ToString(), "Watchtower");
  EXPECT_TRUE(Tower->LevelBounds.IsValid);

  UQD_Location* Placed = Create(Tower, FVector(5000, 0, 300), FRotator(0, 90, 0));
  UQD_Location* Legacy = Create(Camp, FVector(-5000, 0, 0));
  // No generation source exists in this test, so the content levels are requested by hand.
  Placed->Load();
  Legacy->Load();
  TickFrames(1);
  ASSERT_TRUE(Placed->IsGenLoaded() && Placed->IsLoaded() && Legacy->IsLoaded());
  // The level is passed as the outer, so only an actor inside this location's own instance is
  // found; the null class leaves the type open and the cast checks it.
  const AActor* Lookout = Cast<AActor>(StaticFindObjectFast(nullptr, Placed->GetLevel(), FName("Lookout")));
  ASSERT_NE(Lookout, nullptr);
  EXPECT_EQ(Num(Legacy->GetLevel()->Actors), 2);
  EXPECT_EQ(Subsystem->GetPendingGenerationLoadCount(), 0);

  UAssetManager& Manager = UAssetManager::Get();
  // The scan has to come before the list queries, which read what it registered.
  Manager.ScanPrimaryAssetTypesFromConfig();
  TArray<FPrimaryAssetId> Ids;
  ASSERT_TRUE(Manager.GetPrimaryAssetIdList("LocationAsset", Ids));
  EXPECT_NE(std::find(Ids.begin(), Ids.end(), Tower->GetPrimaryAssetId()), Ids.end());
  EXPECT_NE(std::find(Ids.begin(), Ids.end(), Camp->GetPrimaryAssetId()), Ids.end());
  TArray<FPrimaryAssetId> Biomes;
  ASSERT_TRUE(Manager.GetPrimaryAssetIdList("VoxelFloatMetadata", Biomes));
  EXPECT_NE(std::find(Biomes.begin(), Biomes.end(), FPrimaryAssetId("VoxelFloatMetadata", "VM_Forest")), Biomes.end());
}

}  // namespace
