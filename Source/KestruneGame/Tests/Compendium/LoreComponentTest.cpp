// The lore component in one world: categories, default entries, triggers on the callback bus,
// slots, queries and widgets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Framework/AssetManager.h"
#include "Framework/GameStateBase.h"
#include "KestruneGame/Compendium/QD_LoreCompendiumPluginSettings.h"
#include "KestruneGame/Compendium/QD_LoreComponent.h"
#include "KestruneGame/Compendium/QD_LoreDataAsset.h"
#include "KestruneGame/Compendium/QD_LoreWidgets.h"
#include "KestruneGame/Quests/QD_QuestVerbs.h"
#include "KestruneTestHelpers.h"
#include "LoreTestUtil.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_CallbackSubsystem.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"

using ::testing::ElementsAre;

namespace {
// Drives a lore component in a ticking world and reads back what it did. A test describes its lore
// entries as pieces of JSON, then AddLore sets the categories, puts the component on the game
// state and ticks until the loads are through; entries that are to be loaded must exist by then.
// LoreTest::Finish then reports quests as finished, and the test compares the component's lists,
// the order of events in this log and the number of bindings on the callback subsystem. The widget
// classes record what they are handed, so a widget that was filled can be told from one merely
// made.
class ULoreEventLog : public UObject {
  QD_CLASS(ULoreEventLog, UObject)
 public:
  // The three handlers write into one array, each with its own prefix, so a single comparison
  // checks both which events came and in what order. bDefault is not recorded.
  void OnEntry(UQD_LoreDataAsset* Asset, bool bDefault) { Heard.push_back("entry " + Asset->GetName()); }
  void OnSlot(UQD_LoreDataAsset* Asset, bool bDefault) { Heard.push_back("slot " + Asset->GetName()); }
  void OnFirstTime() { Heard.push_back("first-time"); }
  TArray<FString> Heard;
};

// Keeps the pointer it was given, so a test can tell that the widget was applied to the very entry
// it asked for.
class UTestLoreWidget : public UQD_LoreDataAssetWidget {
  QD_CLASS(UTestLoreWidget, UQD_LoreDataAssetWidget)
 public:
  void ApplyDataAsset(UQD_LoreDataAsset* DataAsset) override { Applied = DataAsset; }
  UQD_LoreDataAsset* Applied = nullptr;
};

// bUnlocked starts as false, so a false value proves nothing by itself; Calls shows that ApplyInfo
// really ran and passed it.
class UTestLoreSlotWidget : public UQD_LoreAdditionalInfoSlotWidget {
  QD_CLASS(UTestLoreSlotWidget, UQD_LoreAdditionalInfoSlotWidget)
 public:
  void ApplyInfo(UQD_LoreAdditionalSlotData* Info, bool bInUnlocked) override { bUnlocked = bInUnlocked; ++Calls; }
  bool bUnlocked = false;
  int32 Calls = 0;
};

// A native entry that forgot the four operations.
class UForgetfulLoreEntry : public UQD_LoreDataAsset {
  QD_CLASS(UForgetfulLoreEntry, UQD_LoreDataAsset)
};
}  // namespace

// The handlers that AddLore binds with AddDynamic are registered here under their method names,
// with the parameter names in signature order.
QD_IMPLEMENT_CLASS(ULoreEventLog, KestruneGameTests) {
  QD_FUNCTION(R, OnEntry, FUNC_Native, {"Asset", "bDefault"});
  QD_FUNCTION(R, OnSlot, FUNC_Native, {"Asset", "bDefault"});
  QD_FUNCTION(R, OnFirstTime, FUNC_Native);
}
// No functions to register, but the class has to be known to reflection: the widget test names it
// by path, as /Script/KestruneGameTests.TestLoreWidget, without the leading U.
QD_IMPLEMENT_CLASS(UTestLoreWidget, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTestLoreSlotWidget, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UForgetfulLoreEntry, KestruneGameTests) {}

class LoreComponent : public FEngineTestFixture {
 protected:
  void TearDown() override {
    // Comes before the base teardown, so the entries are forgotten while what the base fixture set
    // up still stands.
    LoreTest::ForgetLoreAssets();
    FEngineTestFixture::TearDown();
  }
  // A lore component on the game state that loads Types; its events go to Events from the start.
  UQD_LoreComponent* AddLore(TArray<FPrimaryAssetType> Types) {
    // Must precede the component, which loads the categories it finds set. The scope is held in a
    // member, so it outlasts this function and TearDown.
    Categories.emplace(std::move(Types));
    TickFrames(2);  // the world's quests load and listen
    // Taken after the quests have begun to listen and before the component exists, so that the
    // difference is the component's alone. With 4 quest bindings and 3 lore triggers, Listeners()
    // gives 7 - 4 = 3.
    Baseline = UQD_CallbackSubsystem::Get(World)->GetBindingCount(TAG_Triggers_FinishedQuest.GetTag());
    auto* Lore = Cast<UQD_LoreComponent>(World->GetGameState()->AddComponentByClass(
        UQD_LoreComponent::StaticClass(), false, FTransform::Identity, false));
    Events = NewObject<ULoreEventLog>(GetTransientPackage());
    // Bound before the ticks below, because default entries unlock as their category loads and
    // their events would otherwise pass unheard.
    Lore->OnLoreEntryUnlocked.AddDynamic(Events, &ULoreEventLog::OnEntry);
    Lore->OnLoreEntryChildSlotUnlocked.AddDynamic(Events, &ULoreEventLog::OnSlot);
    Lore->OnFirstTimeUnlockedEntriesChanged.AddDynamic(Events, &ULoreEventLog::OnFirstTime);
    TickFrames(2);  // the category loads complete
    return Lore;
  }
  // Counts bindings on the finished-quest tag alone; a trigger on another tag would not show here.
  int32 Listeners() const {
    return UQD_CallbackSubsystem::Get(World)->GetBindingCount(TAG_Triggers_FinishedQuest.GetTag()) - Baseline;
  }
  int32 Baseline = 0;  // the quests' own listeners

  std::optional<LoreTest::FScopedLoreCategories> Categories;
  ULoreEventLog* Events = nullptr;
};

TEST_F(LoreComponent, ADefaultEntryUnlocksWithItsSlotsOnceItsCategoryLoads) {
  KestruneTest::MakeLoreAsset("LE_Home", "LoreUnit", LoreTest::Default() + ", " + LoreTest::Slot("Lore.Test.HomeSlot"));
  KestruneTest::MakeLoreAsset("LE_Far", "LoreUnit", LoreTest::FinishTrigger("Quest.Test.LoreFar"));
  UQD_LoreComponent* Lore = AddLore({"LoreUnit"});
  EXPECT_THAT(Lore->UnlockedLoreAssets, ElementsAre(FPrimaryAssetId("LoreUnit", "LE_Home")));
  EXPECT_TRUE(Lore->IsAdditionalSlotUnlockedByTag(LoreTest::Tag("Lore.Test.HomeSlot")));
  // The order is part of the check: the first-time list changes first, then the entry is
  // announced, then its slot. The slot has no trigger of its own and so opens together with the
  // entry.
  EXPECT_EQ(Events->Heard, TArray<FString>({"first-time", "entry LE_Home", "slot LE_Home"}));
  EXPECT_EQ(Num(Lore->GetLockedLoreEntries("LoreUnit")), 1);
  EXPECT_EQ(Listeners(), 1) << "only the locked entry listens";
}

TEST_F(LoreComponent, TriggersUnlockOnceAndStopListening) {
  KestruneTest::MakeLoreAsset("LE_Gather", "LoreUnit", LoreTest::FinishTrigger("Quest.Test.LoreGather"));
  KestruneTest::MakeLoreAsset(
      "LE_Axe", "LoreUnit",
      LoreTest::FinishTrigger("Quest.Test.LoreAxe") + ", " + LoreTest::Slot("Lore.Test.AxeSlot", "Quest.Test.LoreAxeSlot"));
  UQD_LoreComponent* Lore = AddLore({"LoreUnit"});
  // LE_Gather has one trigger, LE_Axe one for the entry and one for its slot: 1 + 2 = 3.
  EXPECT_EQ(Listeners(), 3);

  LoreTest::Finish(World, "Quest.Test.LoreGather");
  // The repeat must add neither a second list element nor a second event, as the two checks below
  // show.
  LoreTest::Finish(World, "Quest.Test.LoreGather");
  EXPECT_THAT(Lore->UnlockedLoreAssets, ElementsAre(FPrimaryAssetId("LoreUnit", "LE_Gather")));
  EXPECT_EQ(Events->Heard, TArray<FString>({"first-time", "entry LE_Gather"}));
  EXPECT_EQ(Listeners(), 2);

  // A slot of a locked entry unlocks the entry too, after the slot's events.
  Events->Heard.clear();
  // LE_Axe is still locked here and its own quest is unfinished, so the slot's trigger has to do
  // both unlocks. Both bindings go with it, which takes the count from 2 to 0.
  LoreTest::Finish(World, "Quest.Test.LoreAxeSlot");
  EXPECT_EQ(Events->Heard, TArray<FString>({"slot LE_Axe", "first-time", "entry LE_Axe"}));
  EXPECT_TRUE(Lore->IsLoreUnlocked(FPrimaryAssetId("LoreUnit", "LE_Axe")));
  EXPECT_EQ(Listeners(), 0) << "the slot unlocked the entry, so neither trigger listens";

  Events->Heard.clear();
  LoreTest::Finish(World, "Quest.Test.LoreAxe");
  // Calls the component directly, past the callback bus, so here it is the component's own check
  // for an unlocked slot that keeps the log empty, not the absence of a listener.
  Lore->UnlockAdditionalSlot(FPrimaryAssetId("LoreUnit", "LE_Axe"), LoreTest::Tag("Lore.Test.AxeSlot"));
  EXPECT_TRUE(Events->Heard.empty()) << "what is unlocked stays as it is";
  EXPECT_EQ(Listeners(), 0);
  EXPECT_THAT(Lore->FirstTimeUnlockedLoreAssets,
              ElementsAre(FPrimaryAssetId("LoreUnit", "LE_Gather"), FPrimaryAssetId("LoreUnit", "LE_Axe")));

  // Nothing is bound any more at this point; ending the component must leave the count at zero and
  // not take away a quest's listener.
  Lore->DestroyComponent();
  EXPECT_EQ(Listeners(), 0);
}

TEST_F(LoreComponent, ACategoryListedTwiceListsItsEntriesTwiceButListensOnce) {
  KestruneTest::MakeLoreAsset("LE_Twice", "LoreUnit",
                              LoreTest::FinishTrigger("Quest.Test.LoreTwice") + ", " +
                                  LoreTest::Slot("Lore.Test.TwiceSlot", "Quest.Test.LoreTwiceSlot"));
  UQD_LoreComponent* Lore = AddLore({"LoreUnit", "LoreUnit"});
  // The entry list is not freed of duplicates: one asset in a category named twice counts as 2,
  // while its triggers are still bound once each.
  EXPECT_EQ(Num(Lore->GetAllLoreEntries("LoreUnit")), 2);
  EXPECT_EQ(Listeners(), 2) << "one for the entry, one for its slot";
  LoreTest::Finish(World, "Quest.Test.LoreTwice");
  // The entry's unlock releases the entry's trigger and leaves the slot's, since a slot with its
  // own trigger does not open with its entry.
  EXPECT_EQ(Listeners(), 1);
  EXPECT_EQ(Events->Heard, TArray<FString>({"first-time", "entry LE_Twice"}));
  // Here one trigger is still bound, so the end of the component itself has to release it.
  Lore->DestroyComponent();
  EXPECT_EQ(Listeners(), 0) << "nothing is left listening for a component that ended";
}

// The game's own lore: the place of the default world is known from the start, the stories
// follow its quest chain.
TEST_F(LoreComponent, TheDefaultWorldsLoreFollowsItsQuestChain) {
  // Takes the category list from the plugin's default settings and makes no entries of its own, so
  // a change to the game's lore or its settings can fail this test.
  UQD_LoreComponent* Lore = AddLore(UQD_LoreCompendiumPluginSettings::GetDefaultSettings()->LoreAssetTypes);
  ASSERT_EQ(Num(Lore->LorePrimaryAssetTypes), 2);
  EXPECT_THAT(Lore->UnlockedLoreAssets, ElementsAre(FPrimaryAssetId("LorePlace", "LE_Skarnvik")));
  EXPECT_TRUE(Lore->IsAdditionalSlotUnlockedByTag(LoreTest::Tag("Lore.Slot.Skarnvik.Founding")));
  EXPECT_EQ(Num(Lore->GetLockedLoreEntries("LoreStory")), 3);
  LoreTest::Finish(World, "Quest.Default.GatherResources");
  LoreTest::Finish(World, "Quest.Default.CraftTool");
  // The lashing slot is checked on both sides of the third quest: CraftTool has not opened it,
  // FindLostDruvel does.
  EXPECT_FALSE(Lore->IsAdditionalSlotUnlockedByTag(LoreTest::Tag("Lore.Slot.StoneAxe.Lashing")));
  LoreTest::Finish(World, "Quest.Default.FindLostDruvel");
  EXPECT_THAT(Lore->UnlockedLoreAssets,
              ElementsAre(FPrimaryAssetId("LorePlace", "LE_Skarnvik"), FPrimaryAssetId("LoreStory", "LE_FirstGathering"),
                          FPrimaryAssetId("LoreStory", "LE_StoneAxe"), FPrimaryAssetId("LoreStory", "LE_LostDruvel")));
  EXPECT_TRUE(Lore->IsAdditionalSlotUnlockedByTag(LoreTest::Tag("Lore.Slot.StoneAxe.Lashing")));
  // Asks the component for its own count, where Listeners() would look at one tag on the bus.
  EXPECT_EQ(Lore->GetRegisteredTriggerCount(), 0) << "every trigger let go once its unlock came";
}

TEST_F(LoreComponent, QueriesByCategoryAndSubCategory) {
  // A JSON field without outer braces; such pieces are joined with a comma into the entry's field
  // list.
  const FString Sub = R"("SubCategory": {"TagName": "Lore.Test.Sub"})";
  KestruneTest::MakeLoreAsset("LE_Sub", "LoreUnit", Sub + ", " + LoreTest::FinishTrigger("Quest.Test.LoreSub"));
  KestruneTest::MakeLoreAsset("LE_NoSub", "LoreUnit", LoreTest::FinishTrigger("Quest.Test.LoreNoSub"));
  KestruneTest::MakeLoreAsset("LE_Other", "LoreOther", LoreTest::Default());
  UQD_LoreComponent* Lore = AddLore({"LoreUnit", "LoreOther"});
  const FGameplayTag SubTag = LoreTest::Tag("Lore.Test.Sub");
  EXPECT_TRUE(Lore->HasSubCategoryAnyLoreAssets("LoreUnit", SubTag));
  EXPECT_FALSE(Lore->HasSubCategoryAnyUnlockedLoreAssets("LoreUnit", SubTag));
  // LoreUnit holds LE_NoSub, which has no sub-category, so a query that simply compared tags would
  // match it against the empty tag and answer true.
  for (const bool bAny : {Lore->HasSubCategoryAnyLoreAssets("LoreUnit", FGameplayTag()),
                          Lore->HasSubCategoryAnyUnlockedLoreAssets("LoreUnit", FGameplayTag()),
                          Lore->HasSubCategoryAnyFirstTimeDiscoveries("LoreUnit", FGameplayTag())}) {
    EXPECT_FALSE(bAny) << "an empty sub-category answers false though entries without one exist";
  }
  // LE_Other unlocked by default when its category loaded, and a default unlock counts as a
  // discovery too.
  EXPECT_TRUE(Lore->HasCategoryAnyFirstTimeDiscoveries("LoreOther"));
  EXPECT_FALSE(Lore->HasCategoryAnyUnlockedLoreAssets("LoreUnit"));

  LoreTest::Finish(World, "Quest.Test.LoreSub");
  EXPECT_TRUE(Lore->HasSubCategoryAnyFirstTimeDiscoveries("LoreUnit", SubTag));
  // LE_Other by default and LE_Sub by its quest; LE_NoSub stays locked.
  EXPECT_EQ(Num(Lore->GetAllUnlockedLoreDataAssets()), 2);
  EXPECT_EQ(Lore->GetFirstTimeUnlockedCount(), 2);
  Lore->RemoveFirstTimeUnlockedState(FPrimaryAssetId("LoreUnit", "LE_Sub"));
  EXPECT_FALSE(Lore->WasLoreEntryFirstTimeUnlocked(FPrimaryAssetId("LoreUnit", "LE_Sub")));
  Events->Heard.clear();
  Lore->RemoveFirstTimeUnlockedState(FPrimaryAssetId("LoreUnit", "LE_Sub"));
  EXPECT_EQ(Events->Heard, TArray<FString>({"first-time"})) << "raised also when nothing was removed";

  // Ids that name nothing, or no lore entry, unlock nothing.
  EXPECT_FALSE(Lore->UnlockLoreAsset(FPrimaryAssetId("LoreUnit", "LE_Missing")));
  // Still LE_Other and LE_Sub: taking away the first-time mark did not lock LE_Sub again.
  EXPECT_EQ(Num(Lore->UnlockedLoreAssets), 2);
}

TEST_F(LoreComponent, EntriesAnswerTheirFieldsAndNativeOnesWithoutOperationsReport) {
  UQD_LoreDataAsset* Entry = KestruneTest::MakeLoreAsset("LE_Named", "LoreUnit", R"("Name": "Named")");
  ASSERT_NE(Entry, nullptr);
  // The Swedish name is optional and stays unset when the entry's data gives none.
  EXPECT_FALSE(Entry->GetSwedishLoreAssetName().has_value());
  EXPECT_EQ(Entry->GetLoreAssetName().ToString(), "Named");
  EXPECT_EQ(Entry->GetPrimaryAssetId(), FPrimaryAssetId("LoreUnit", "LE_Named"));

  // Made directly with a valid name, so what its id lacks is the type. The base operation that
  // should supply it writes to the log and the id comes out invalid, without halting the run.
  auto* Forgetful = NewObject<UForgetfulLoreEntry>(GetTransientPackage(), FName("LE_Forgetful"));
  EXPECT_FALSE(Forgetful->GetPrimaryAssetId().IsValid());
  EXPECT_TRUE(Log.Contains("Pure virtual not implemented (UQD_LoreDataAsset::GetLorePrimaryAssetType)"));
}

TEST_F(LoreComponent, WidgetsAreMadeForEntriesAndSlotsThatNameAWidgetClass) {
  UQD_LoreDataAsset* Shown = KestruneTest::MakeLoreAsset(
      "LE_Shown", "LoreUnit",
      R"("WidgetClass": "/Script/KestruneGameTests.TestLoreWidget", "AdditionalSlots": [{"Class": "/Script/KestruneGame.QD_KestruneLoreAdditionalSlotData", "Properties": {"AdditionalSlotTag": {"TagName": "Lore.Test.ShownSlot"}, "WidgetClass": "/Script/KestruneGameTests.TestLoreSlotWidget"}}])");
  UQD_LoreDataAsset* Plain = KestruneTest::MakeLoreAsset("LE_Plain", "LoreUnit");
  UQD_LoreDataAsset* WrongKind = KestruneTest::MakeLoreAsset(
      "LE_WrongKind", "LoreUnit", R"("WidgetClass": "/Script/KestruneGameTests.TestLoreSlotWidget")");
  // No categories are loaded: the widget calls below work from the asset they are given, not from
  // the component's lists.
  UQD_LoreComponent* Lore = AddLore({});
  auto* Widget = Cast<UTestLoreWidget>(Lore->GetLoreDataAssetWidget(Shown));
  ASSERT_NE(Widget, nullptr);
  EXPECT_EQ(Widget->Applied, Shown);
  EXPECT_EQ(Lore->GetLoreDataAssetWidget(Plain), nullptr);
  // LE_WrongKind names a slot widget class where an entry widget is wanted, and gets null just
  // like an entry that names none.
  EXPECT_EQ(Lore->GetLoreDataAssetWidget(WrongKind), nullptr);
  EXPECT_EQ(Lore->GetLoreDataAssetWidget(nullptr), nullptr);

  // Guards the index [0] below.
  ASSERT_EQ(Num(Shown->GetAdditionalInfoSlots()), 1);
  auto* SlotWidget = Cast<UTestLoreSlotWidget>(Lore->GetAdditionalInfoAssetWidget(Shown->GetAdditionalInfoSlots()[0]));
  ASSERT_NE(SlotWidget, nullptr);
  // Applied exactly once, and as locked, because nothing has unlocked the slot.
  EXPECT_EQ(SlotWidget->Calls, 1);
  EXPECT_FALSE(SlotWidget->bUnlocked);
}
