// The game module's console commands, run through the console as a developer types them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KestruneGame/Compendium/QD_LoreComponent.h"
#include "KestruneGame/Compendium/QD_LoreDataAsset.h"
#include "Core/Console.h"
#include "KestruneGame/Compendium/QD_LoreConsoleCommands.h"
#include "KestruneGame/Voxel/QD_TerrainProbeConsoleCommand.h"
#include "Framework/AssetManager.h"
#include "Framework/GameStateBase.h"
#include "Framework/PlayerController.h"
#include "KestruneTestHelpers.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "KestruneGame/Player/QD_UIVisibilityComponent.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "Voxel/VoxelWorld.h"

namespace {

class KestruneConsoleCommands_ : public FEngineTestFixture {
 protected:
  // Passes the line to the console with the fixture's world and returns whether the console took
  // it. The captured output is dropped, so the tests read Log and the changed objects instead.
  bool Run(const char* Line) {
    FOutputDeviceCapture Output;
    return IConsoleManager::Get().ProcessUserConsoleInput(Line, Output, World);
  }
  // Gives null when the world has no game state or the cast fails, so callers assert on the result
  // before they use it.
  UQD_LoreComponent* AddLoreComponent() {
    AGameStateBase* GameState = World->GetGameState();
    if (!GameState) return nullptr;
    return Cast<UQD_LoreComponent>(
        GameState->AddComponentByClass(UQD_LoreComponent::StaticClass(), false, FTransform::Identity, false));
  }
  void TearDown() override {
    // RevealAllLore works on the lore assets found in memory, so one left alive here would show up
    // in a later test. The assets are marked before the fixture takes the world down.
    for (UQD_LoreDataAsset* Asset : TObjectRange<UQD_LoreDataAsset>(false)) Asset->MarkAsGarbage();
    FEngineTestFixture::TearDown();
  }
};

TEST_F(KestruneConsoleCommands_, WrongArgumentCountsAreRefusedWithTheirLines) {
  UQD_LoreComponent* Lore = AddLoreComponent();
  ASSERT_NE(Lore, nullptr);
  KestruneTest::MakeLoreAsset("LA_Hut");
  struct FCase {
    const char* Line;
    const char* Message;
  };
  const FCase Cases[] = {{"RevealLore a", "RevealLore takes 2 arguments not 1"},
                         {"RevealLore", "RevealLore takes 2 arguments not 0"},
                         {"RevealLore QD_LoreDataAsset LA_Hut x", "RevealLore takes 2 arguments not 3"},
                         {"RevealAllLore x", "RevealAllLore does not take any arguments"}};
  // The log is cleared for each line, so the count of one error belongs to that line alone. Run
  // still returns true for a refused line: the result says that the console knew the command, not
  // that the command did its work.
  for (const FCase& Case : Cases) {
    Log.Clear();
    EXPECT_TRUE(Run(Case.Line));
    EXPECT_TRUE(Log.Contains(Case.Message)) << Case.Line;
    EXPECT_EQ(Log.CountAtVerbosity(ELogVerbosity::Error), 1) << Case.Line;
  }
  // LA_Hut exists and is named in the three-argument line, so an empty list shows that the count
  // is checked before anything is unlocked.
  EXPECT_TRUE(Lore->UnlockedLoreAssets.empty());
  EXPECT_TRUE(IConsoleManager::Get().FindConsoleObject("RevealLore")->TestFlags(ECVF_Cheat));
}

TEST_F(KestruneConsoleCommands_, RevealLoreUnlocksOneEntryOnce) {
  UQD_LoreComponent* Lore = AddLoreComponent();
  ASSERT_NE(Lore, nullptr);
  KestruneTest::MakeLoreAsset("LA_Hut");
  EXPECT_TRUE(Run("RevealLore QD_LoreDataAsset LA_Hut"));
  // The repeat and the unknown name below both return true, yet neither adds an entry: after three
  // commands each list holds LA_Hut once.
  EXPECT_TRUE(Run("RevealLore QD_LoreDataAsset LA_Hut"));
  EXPECT_TRUE(Run("RevealLore QD_LoreDataAsset LA_NotThere"));
  EXPECT_THAT(Lore->UnlockedLoreAssets, ::testing::ElementsAre(FPrimaryAssetId("QD_LoreDataAsset", "LA_Hut")));
  EXPECT_THAT(Lore->FirstTimeUnlockedLoreAssets, ::testing::ElementsAre(FPrimaryAssetId("QD_LoreDataAsset", "LA_Hut")));
}

TEST_F(KestruneConsoleCommands_, RevealAllLoreUnlocksOnlyWhatIsInMemory) {
  UQD_LoreComponent* Lore = AddLoreComponent();
  ASSERT_NE(Lore, nullptr);
  Run("RevealAllLore");
  // Holds only while no lore asset is in memory, so this run has to come before the assets are
  // made.
  EXPECT_FALSE(Log.ContainsSubstring("CmdDiscoverAllLore")) << "no lore in memory, nothing logged";

  KestruneTest::MakeLoreAsset("LA_Hut");
  KestruneTest::MakeLoreAsset("LA_Well");
  // Known to the asset manager but not loaded: stays locked.
  UAssetManager::Get().AddDynamicAsset(FPrimaryAssetId("QD_LoreDataAsset", "LA_OnDisk"),
                                       FSoftObjectPath("/Game/Lore/LA_OnDisk.LA_OnDisk"));
  Run("RevealAllLore");
  EXPECT_TRUE(Log.Contains("CmdDiscoverAllLore: PrimaryAssetType QD_LoreDataAsset PrimaryAssetName LA_Hut"));
  EXPECT_TRUE(Log.Contains("CmdDiscoverAllLore: PrimaryAssetType QD_LoreDataAsset PrimaryAssetName LA_Well"));
  // The order in which objects in memory are visited is not part of the contract, hence the
  // unordered match. LA_OnDisk would make a third element and fail it.
  EXPECT_THAT(Lore->UnlockedLoreAssets, ::testing::UnorderedElementsAre(FPrimaryAssetId("QD_LoreDataAsset", "LA_Hut"),
                                                                         FPrimaryAssetId("QD_LoreDataAsset", "LA_Well")));
}

TEST_F(KestruneConsoleCommands_, RevealAllLoreWithoutALoreComponentLogsAndUnlocksNothing) {
  UQD_LoreDataAsset* Hut = KestruneTest::MakeLoreAsset("LA_Hut");
  ASSERT_NE(Hut, nullptr);
  // Cleared after the asset is made, so the counts below cover the command alone.
  Log.Clear();
  Run("RevealAllLore");
  // The log line appears even though there is no component to unlock the entry in, and the missing
  // component is not reported as an error.
  EXPECT_EQ(Log.Count("CmdDiscoverAllLore: PrimaryAssetType QD_LoreDataAsset PrimaryAssetName LA_Hut"), 1);
  EXPECT_EQ(Log.CountAtVerbosity(ELogVerbosity::Error), 0);
}

TEST_F(KestruneConsoleCommands_, UIVisibilityCommandsChangeTheFirstPlayersTags) {
  APlayerController* Controller = World->SpawnActor<APlayerController>();
  ASSERT_NE(Controller, nullptr);
  Run("QD.UI.VisibilitySubsystem.Add UI.HUD.Shortcut.Inventory");  // no game player state yet: nothing
  AKestrunePlayerState* PlayerState = World->SpawnActor<AKestrunePlayerState>();
  ASSERT_NE(PlayerState, nullptr);
  // The controller and the player state are spawned separately, so the test links them by hand.
  // The commands reach the visibility component through the first player's controller.
  Controller->PlayerState = PlayerState;
  UQD_UIVisibilityComponent* Visibility = PlayerState->GetUIVisibilityComponent();
  ASSERT_NE(Visibility, nullptr);
  // Shows that the command sent before the player state existed was dropped and not kept for
  // later.
  EXPECT_TRUE(Visibility->GetVisibleUIGameplayTags().IsEmpty());
  const FGameplayTag Inventory = UGameplayTagsManager::Get().RequestGameplayTag("UI.HUD.Shortcut.Inventory");
  Run("QD.UI.VisibilitySubsystem.Add UI.HUD.Shortcut.Inventory");
  EXPECT_TRUE(Visibility->HasVisibleUIGameplayTag(Inventory));
  Run("QD.UI.VisibilitySubsystem.Remove UI.HUD.Shortcut.Inventory");
  EXPECT_FALSE(Visibility->HasVisibleUIGameplayTag(Inventory));

  // Without an argument, or with a name no tag has, nothing changes.
  for (const char* Line : {"QD.UI.VisibilitySubsystem.Add", "QD.UI.VisibilitySubsystem.Add UI.HUD.NoSuchTag"}) {
    // The set is empty at this point because Inventory was removed above, so any tag left by a bad
    // line shows up as a non-empty set.
    Run(Line);
    EXPECT_TRUE(Visibility->GetVisibleUIGameplayTags().IsEmpty()) << Line;
  }
  Run("QD.UI.VisibilitySubsystem.Add UI.HUD.EquipmentHotbar");
  EXPECT_TRUE(Visibility->HasVisibleUIGameplayTag(UGameplayTagsManager::Get().RequestGameplayTag("UI.HUD.EquipmentHotbar")));
  // Adding UI.HUD.EquipmentHotbar does not make its parent UI.HUD count as visible, so a caller
  // has to ask for the exact tag.
  EXPECT_FALSE(Visibility->HasVisibleUIGameplayTag(UGameplayTagsManager::Get().RequestGameplayTag("UI.HUD")))
      << "only the tag itself is in the set";
}

TEST_F(KestruneConsoleCommands_, TerrainProbeRunsUnderTheJoinedLabel) {
  // With no arguments the label falls back to "console"; otherwise the arguments are joined with
  // one space, so "a" and "b" give "a b".
  EXPECT_EQ(KestruneConsoleCommands::MakeTerrainProbeLabel({}), "console");
  EXPECT_EQ(KestruneConsoleCommands::MakeTerrainProbeLabel({"a", "b"}), "a b");
  World->SpawnActor<AVoxelWorld>();
  Run("ks.Voxel.TerrainProbe.Run a b");
  EXPECT_EQ(UQD_WorldCreationSubsystem::Get(World)->GetLastProbeLabel(), "a b");
  // A run without arguments replaces the stored label with the fallback and does not keep "a b"
  // from the run before.
  Run("ks.Voxel.TerrainProbe.Run");
  EXPECT_EQ(UQD_WorldCreationSubsystem::Get(World)->GetLastProbeLabel(), "console");
}

TEST(QD_TerrainProbe, ADumpFileNeverLeavesItsDirectory) {
  struct FCase {
    const char* Label;
    const char* File;
  };
  // Slashes, backslashes, colons and the dots of ".." are dropped from the label, while a space
  // stays. "../../etc/passwd" shrinks to "etcpasswd" and then gets the "_Height.txt" ending. A
  // label with nothing left, such as "..", becomes "probe", so the name never starts with the bare
  // underscore.
  const FCase Cases[] = {{"stage End", "Dumps/stage End_Height.txt"},
                         {"../../etc/passwd", "Dumps/etcpasswd_Height.txt"},
                         {"/abs/path", "Dumps/abspath_Height.txt"},
                         {"a\\..\\b", "Dumps/ab_Height.txt"},
                         {"..", "Dumps/probe_Height.txt"},
                         {"C:x", "Dumps/Cx_Height.txt"}};
  for (const FCase& Case : Cases) {
    EXPECT_EQ(QD_TerrainProbe::MakeDumpFilename("Dumps", Case.Label, "Height"), Case.File) << Case.Label;
  }
  // An empty directory gives an empty name, not a path relative to wherever the process runs.
  EXPECT_EQ(QD_TerrainProbe::MakeDumpFilename("", "a", "Height"), "");
}

}  // namespace
