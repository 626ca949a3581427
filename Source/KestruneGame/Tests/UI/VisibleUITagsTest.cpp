// Visible-UI tags on the player state across a server and a client, and the widgets and
// screens that follow them.
#include <gtest/gtest.h>

#include "Framework/GameModeBase.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Compendium/QD_LoreComponent.h"
#include "KestruneGame/Game/KestruneGameState.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "KestruneGame/UI/Components/QD_UIComponentBase.h"
#include "KestruneGame/UI/KestruneActivatableWidget.h"
#include "KestruneGame/UI/QD_CommonUserWidget.h"
#include "KestruneGame/UI/QD_ConsoleUIVisibilityProvider.h"
#include "KestruneGame/Player/QD_UIVisibilityComponent.h"
#include "KestruneGame/Compendium/QD_LoreDataAsset.h"
#include "KestruneGame/Quests/QD_QuestReplicationActor.h"
#include "KestruneGame/Quests/QD_QuestStateSubsystem.h"
#include "KestruneTestHelpers.h"
#include "Compendium/LoreTestUtil.h"
#include "Object/Reflection.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "Testing/NetTestFixture.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"
#include "UI/UIComponent.h"
#include "UI/PrimaryGameLayout.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

using namespace KestruneGameplayTags;

namespace {
// Component() below fetches the player state as AKestrunePlayerState, so the game mode has to
// spawn that class. With another player state class the lookup would yield null and
// VisibleUITagsNet::SetUp would fail.
class ATagsTestGameMode : public AGameModeBase {
  QD_CLASS(ATagsTestGameMode, AGameModeBase)
 public:
  ATagsTestGameMode() { PlayerStateClass = AKestrunePlayerState::StaticClass(); }
};

// Keeps a copy of the container from each broadcast, so a test can count how often the event was
// raised and not just look at the set it ended with.
class UTagsListener : public UObject {
  QD_CLASS(UTagsListener, UObject)
 public:
  void OnChanged(const FGameplayTagContainer& Tags) { Heard.push_back(Tags); }
  TArray<FGameplayTagContainer> Heard;
};

class UTestTaggedWidget : public UQD_CommonUserWidget {
  QD_CLASS(UTestTaggedWidget, UQD_CommonUserWidget)
 public:
  // Counts visibility events whatever value they carry. Tests compare the count before and after a
  // step, because creating and showing the widget may already have raised some.
  int32 ScriptEvents = 0;

 protected:
  void OnVisiblityChangedFromUITagChange(ESlateVisibility) override { ++ScriptEvents; }
};

class UTestHotbarScreen : public UKestruneActivatableWidget {
  QD_CLASS(UTestHotbarScreen, UKestruneActivatableWidget)
 public:
  // The tag is added in the constructor so that it is in place before the screen is pushed and
  // activated. The test that uses this class never touches the list itself.
  UTestHotbarScreen() { AdditionalUIWidgets.AddTag(TAG_UI_HUD_EquipmentHotbar); }
};
}  // namespace

QD_IMPLEMENT_CLASS(ATagsTestGameMode, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTagsListener, KestruneGameTests) {
  // Registers OnChanged and its parameter name with reflection, which the AddDynamic bindings in
  // the tests depend on.
  QD_FUNCTION(R, OnChanged, FUNC_Native, {"Tags"});
}
QD_IMPLEMENT_CLASS(UTestTaggedWidget, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(UTestHotbarScreen, KestruneGameTests) {}

// Runs one server and one client, and holds the visibility component of the same player on both
// sides. ServerSet shows a change as soon as the server makes it, while ClientSet shows it only
// after replication, so tests poll the client with TickUntil.
class VisibleUITagsNet : public FNetTest {
 protected:
  FNetTestOptions GetNetOptions() const override {
    FNetTestOptions Options;
    Options.NumClients = 1;
    // MakeClientPlayer creates its local player through the client world's game instance, so the
    // worlds need one.
    Options.bCreateGameInstances = true;
    Options.GameModeClass = ATagsTestGameMode::StaticClass();
    return Options;
  }
  void SetUp() override {
    FNetTest::SetUp();
    ServerSet = Component(Net->GetServerPlayerController(0));
    // The client's player state arrives by replication, so the lambda looks it up again each tick
    // and stores the result in ClientSet as it goes. ServerSet was read once before this wait, so
    // the server's player state must already exist when FNetTest::SetUp returns.
    ASSERT_TRUE(Net->TickUntil([&] { return (ClientSet = Component(Net->GetClientPlayerController(0))) != nullptr; }));
    ASSERT_NE(ServerSet, nullptr);
  }
  // Yields null at whichever step is not there yet, the controller or its player state, which lets
  // SetUp call it repeatedly while the client is still joining.
  static UQD_UIVisibilityComponent* Component(APlayerController* Controller) {
    auto* State = Controller ? Controller->GetPlayerState<AKestrunePlayerState>() : nullptr;
    return State ? State->GetUIVisibilityComponent() : nullptr;
  }
  // Gives the client a local player, which the widget and layout tests need as owner. The check is
  // an EXPECT because gtest's ASSERT macros work only in functions returning void, so a failed
  // creation still returns null to the caller.
  ULocalPlayer* MakeClientPlayer() {
    FString Error;
    ULocalPlayer* Player = Net->GetClientWorld(0)->GetGameInstance()->CreateLocalPlayer(0, Error);
    EXPECT_NE(Player, nullptr) << *Error;
    Net->Tick(1);
    return Player;
  }
  UQD_UIVisibilityComponent* ServerSet = nullptr;
  UQD_UIVisibilityComponent* ClientSet = nullptr;
};

TEST_F(VisibleUITagsNet, AClientAsksTheServerAndHearsTheReplicatedSet) {
  auto* Listener = NewObject<UTagsListener>(GetTransientPackage());
  ClientSet->OnVisibleUIGameplayTagsChangedEvent.AddDynamic(Listener, &UTagsListener::OnChanged);
  auto* ServerListener = NewObject<UTagsListener>(GetTransientPackage());
  ServerSet->OnVisibleUIGameplayTagsChangedEvent.AddDynamic(ServerListener, &UTagsListener::OnChanged);

  // On a client this is a request: the server changes its set and the change comes back by
  // replication. No tick runs before the next check, so a tag already present there would mean
  // that the client had written its own copy.
  ClientSet->AddVisibleUIGameplayTag(TAG_UI_HUD_EquipmentHotbar);
  EXPECT_FALSE(ClientSet->HasVisibleUIGameplayTag(TAG_UI_HUD_EquipmentHotbar)) << "the client's copy waits";
  ASSERT_TRUE(Net->TickUntil([&] { return ClientSet->HasVisibleUIGameplayTag(TAG_UI_HUD_EquipmentHotbar); }));
  EXPECT_TRUE(ServerSet->HasVisibleUIGameplayTag(TAG_UI_HUD_EquipmentHotbar));
  // Exactly one event is expected. If the client also raised it when it asked, the count would be
  // two.
  ASSERT_EQ(Num(Listener->Heard), 1) << "raised by the replication notification";

  // Exact membership only.
  EXPECT_FALSE(ServerSet->HasVisibleUIGameplayTag(UGameplayTagsManager::Get().RequestGameplayTag("UI.HUD")));
  EXPECT_FALSE(ServerSet->HasVisibleUIGameplayTag(UGameplayTagsManager::Get().RequestGameplayTag("UI.HUD.WidgetSelector")));
  // A none tag reads as absent even though the set is not empty at this point.
  EXPECT_FALSE(ServerSet->HasVisibleUIGameplayTag(FGameplayTag()));

  // The server raises its event also when nothing changed.
  ServerListener->Heard.clear();
  // The first call adds a tag the set already holds and the second removes one it never had.
  // Neither alters the set, yet each raises the event, which gives the count of two.
  ServerSet->AddVisibleUIGameplayTag(TAG_UI_HUD_EquipmentHotbar);
  ServerSet->RemoveVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_Crafting);
  EXPECT_EQ(Num(ServerListener->Heard), 2);
  ServerSet->AddVisibleUIGameplayTags(FGameplayTagContainer());
  ServerSet->AddVisibleUIGameplayTag(FGameplayTag());
  EXPECT_EQ(Num(ServerListener->Heard), 2) << "an empty container and a none tag are ignored";
}

TEST_F(VisibleUITagsNet, TheConsoleOffersUITagsAndPreviewsTheFirstPlayersSet) {
  auto* Provider = NewObject<UQD_ConsoleUIVisibilityProvider>(GetTransientPackage());
  FQD_ConsoleValueContext Query;
  // The query carries the server's controller, so the preview can be compared with changes made
  // directly on ServerSet, without waiting for replication.
  Query.Player = Net->GetServerPlayerController(0);
  const FString Tag = TAG_UI_HUD_Shortcut_FieldGuide.GetTag().ToString();
  bool bOffered = false;
  for (const FQD_ConsoleOption& Option : Provider->Complete(Query)) {
    EXPECT_TRUE(Option.Value.StartsWith("UI.")) << *Option.Value;
    // The flag accumulates over the loop, since the wanted option may stand anywhere in the list.
    // Both its value and its detail have to match: the detail is the tag's full name behind the
    // prefix "UIVisibility:".
    bOffered = bOffered || (Option.Value == Tag && Option.Detail == "UIVisibility:" + Tag);
  }
  EXPECT_TRUE(bOffered);

  FQD_ConsoleOption Option;
  Option.Value = Tag;
  // Resets before each preview, so that the second call is not judged by rows left from the first.
  // With no rows it returns an empty string, which fails the comparison instead of indexing an
  // empty array.
  const auto Preview = [&] {
    Provider->ResetPreview();
    Provider->BeginPreview(Query, Option, nullptr);
    return Provider->Rows.empty() ? FString() : Provider->Rows[0].Detail;
  };
  EXPECT_EQ(Preview(), "Currently hidden");
  ServerSet->AddVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_FieldGuide);
  EXPECT_EQ(Preview(), "Currently visible");
  ASSERT_EQ(Num(Provider->Rows), 2);
  EXPECT_EQ(Provider->Rows[1].Label, "Scope");
}

// Adds the game state class that carries the lore component, which the lore test reaches through
// GetLoreComponent.
class ALoreTagsTestGameMode : public ATagsTestGameMode {
  QD_CLASS(ALoreTagsTestGameMode, ATagsTestGameMode)
 public:
  ALoreTagsTestGameMode() { GameStateClass = AKestruneGameState::StaticClass(); }
};
QD_IMPLEMENT_CLASS(ALoreTagsTestGameMode, KestruneGameTests) {}

// NoCategories is a member, not a local in the test, because gtest constructs the fixture before
// SetUp and destroys it after TearDown. The override therefore covers the whole life of the
// worlds.
class VisibleUITagsLoreNet : public VisibleUITagsNet {
 protected:
  // No category loads by itself: the test hands the component its entries.
  LoreTest::FScopedLoreCategories NoCategories{{}};
  FNetTestOptions GetNetOptions() const override {
    // Starts from the parent's options and replaces the game mode alone, so the single client and
    // the game instances are kept.
    FNetTestOptions Options = VisibleUITagsNet::GetNetOptions();
    Options.GameModeClass = ALoreTagsTestGameMode::StaticClass();
    return Options;
  }
};

TEST_F(VisibleUITagsLoreNet, TheFirstFoundLoreShowsTheFieldGuideOnce) {
  auto* GameState = Cast<AKestruneGameState>(Net->GetServerWorld()->GetGameState());
  ASSERT_NE(GameState, nullptr);
  UQD_LoreComponent* Lore = GameState->GetLoreComponent();
  ASSERT_NE(Lore, nullptr);
  // The rule under test reacts to the first find, so the test makes sense only if nothing has been
  // unlocked yet.
  ASSERT_TRUE(Lore->UnlockedLoreAssets.empty());
  // Entries as if their category had loaded.
  for (const char* Name : {"LE_TagsDefault", "LE_TagsFound", "LE_TagsLater"}) {
    // Only LE_TagsDefault gets the bUnlockedByDefault property; the other two are made with an
    // empty property string and count as finds when unlocked.
    Lore->LoadedLorePrimaryAssets.push_back(KestruneTest::MakeLoreAsset(
        Name, "LoreTags", FString(Name) == "LE_TagsDefault" ? FString(R"("bUnlockedByDefault": true)") : FString()));
  }
  // Unlocking a default entry must neither show the tags nor use up the rule: the LE_TagsFound
  // unlock that follows still has to show them.
  Lore->UnlockLoreAsset(FPrimaryAssetId("LoreTags", "LE_TagsDefault"));
  EXPECT_FALSE(ServerSet->HasVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_FieldGuide)) << "a default entry is no find";
  Lore->UnlockLoreAsset(FPrimaryAssetId("LoreTags", "LE_TagsFound"));
  EXPECT_TRUE(ServerSet->HasVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_FieldGuide));
  EXPECT_TRUE(ServerSet->HasVisibleUIGameplayTag(TAG_UI_HUD_WidgetSelector_FieldGuide));
  ASSERT_TRUE(Net->TickUntil([&] { return ClientSet->HasVisibleUIGameplayTag(TAG_UI_HUD_WidgetSelector_FieldGuide); }));
  // The tag is taken away first, because otherwise the last check could not tell a rule that
  // stayed quiet from a tag that was simply still there.
  ServerSet->RemoveVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_FieldGuide);
  Lore->UnlockLoreAsset(FPrimaryAssetId("LoreTags", "LE_TagsLater"));
  EXPECT_FALSE(ServerSet->HasVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_FieldGuide)) << "the rule fires once";
  // The entries were made for this test alone, so they are marked as garbage and not left as live
  // assets for later tests.
  for (UQD_LoreDataAsset* Entry : Lore->LoadedLorePrimaryAssets) Entry->MarkAsGarbage();
}

TEST_F(VisibleUITagsNet, TheFirstActiveQuestShowsTheJournalAndAnActorWithQuestsShowsItAtOnce) {
  AQD_QuestReplicationActor* Quests = UQD_QuestStateSubsystem::GetQuestReplicationActor(Net->GetServerWorld());
  ASSERT_NE(Quests, nullptr);
  EXPECT_FALSE(ServerSet->HasVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_QuestJournal));
  const FGameplayTag Quest = UGameplayTagsManager::Get().AddNativeGameplayTag("Quest.Test.TagsJournal");
  // The null argument names no player, and the connected player's tags still open. The call runs
  // on the server's actor and is checked on ServerSet, so no tick is needed in between.
  Quests->MC_ActivateQuest(Quest, nullptr);
  EXPECT_TRUE(ServerSet->HasVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_QuestJournal)) << "whichever player the quest names";
  EXPECT_TRUE(ServerSet->HasVisibleUIGameplayTag(TAG_UI_HUD_WidgetSelector_QuestJournal));
  ServerSet->RemoveVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_QuestJournal);
  // A different quest is used, so this is a real second activation and not a repeat of the first.
  // The shortcut was removed just before so that a second firing would show.
  Quests->MC_ActivateQuest(UGameplayTagsManager::Get().AddNativeGameplayTag("Quest.Test.TagsJournal2"), nullptr);
  EXPECT_FALSE(ServerSet->HasVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_QuestJournal)) << "the rule fires once";

  // A player that begins play while quests are active sees the journal at once.
  const int32 Late = Net->AddClient();
  ASSERT_NE(Late, INDEX_NONE);
  UQD_UIVisibilityComponent* LateSet = Component(Net->GetServerPlayerController(Late));
  ASSERT_NE(LateSet, nullptr);
  EXPECT_TRUE(LateSet->HasVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_QuestJournal));
  EXPECT_TRUE(LateSet->HasVisibleUIGameplayTag(TAG_UI_HUD_WidgetSelector_QuestJournal));
}

// Covers what the server accepts from a client, for single tags and for containers, when adding
// and when removing. The server's own calls on the same component are not held to the progress
// rule.
TEST_F(VisibleUITagsNet, TheServerTakesOnlyUITagsAndABoundedNumberFromAClient) {
  // The journal and field-guide tags open with game progress only.
  FGameplayTagContainer Request;
  // One request mixes a tag outside "UI.", an ordinary UI tag and two that depend on progress.
  // Only the inventory tag may get through, which shows that the server filters tag by tag and
  // does not refuse the whole request.
  Request.AddTag(UGameplayTagsManager::Get().RequestGameplayTag("Triggers.FinishedQuest"));
  Request.AddTag(TAG_UI_HUD_Shortcut_Inventory);
  Request.AddTag(TAG_UI_HUD_Shortcut_QuestJournal);
  Request.AddTag(TAG_UI_HUD_WidgetSelector_FieldGuide);
  ClientSet->AddVisibleUIGameplayTags(Request);
  ClientSet->AddVisibleUIGameplayTag(UGameplayTagsManager::Get().RequestGameplayTag("Triggers.FinishedQuest"));
  ClientSet->AddVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_FieldGuide);
  ClientSet->AddVisibleUIGameplayTag(TAG_UI_HUD_WidgetSelector_QuestJournal);
  // The refused tags give no change to wait for, so the test runs a fixed number of ticks to let
  // the requests arrive and then looks at the set.
  Net->Tick(5);
  ASSERT_EQ(ServerSet->GetVisibleUIGameplayTags().Num(), 1);
  EXPECT_TRUE(ServerSet->HasVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_Inventory));
  // The server sets the tag itself, because the client's own request for it was refused above.
  // Both forms of removal are then tried from the client.
  ServerSet->AddVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_FieldGuide);
  ClientSet->RemoveVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_FieldGuide);
  ClientSet->RemoveVisibleUIGameplayTags(FGameplayTagContainer(TAG_UI_HUD_Shortcut_FieldGuide.GetTag()));
  Net->Tick(5);
  EXPECT_TRUE(ServerSet->HasVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_FieldGuide)) << "nor do clients close them";
  // Brings the set back to the inventory tag alone, which is the 1 in the final count.
  ServerSet->RemoveVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_FieldGuide);

  FGameplayTagContainer Many;
  // The names run from Bulk0 to Bulk79. They are distinct because a container holds a tag only
  // once, and they lie under "UI." so that the cap and not the filter limits them. The 80 must not
  // be smaller than MaxTagsPerRequest, or the expected total could not be reached.
  for (int32 Index = 0; Index < 80; ++Index) {
    Many.AddTag(UGameplayTagsManager::Get().AddNativeGameplayTag(FName(FString::Printf("UI.HUD.Test.Bulk%d", Index))));
  }
  ClientSet->AddVisibleUIGameplayTags(Many);
  Net->Tick(5);
  // An oversized request is cut to the cap and not dropped whole, so the set grows by exactly
  // MaxTagsPerRequest.
  EXPECT_EQ(ServerSet->GetVisibleUIGameplayTags().Num(), 1 + UQD_UIVisibilityComponent::MaxTagsPerRequest);
}

TEST_F(VisibleUITagsNet, ATaggedWidgetFollowsTheSetAndStaysLockedAgainstScripts) {
  ULocalPlayer* Player = MakeClientPlayer();
  auto* Widget = CreateWidget<UTestTaggedWidget>(Player);
  ASSERT_NE(Widget, nullptr);
  // The tag is set before the widget goes on screen, so the lock already applies when the first
  // visibility is checked.
  Widget->WidgetGameplayTag = TAG_UI_HUD_Shortcut_Crafting;
  auto* Untagged = CreateWidget<UTestTaggedWidget>(Player);
  Widget->AddToViewport();
  Untagged->AddToViewport();
  Net->Tick(1);
  EXPECT_EQ(Widget->GetVisibility(), ESlateVisibility::Hidden) << "locked while the tag is absent";
  EXPECT_TRUE(Widget->IsForceHidden());
  EXPECT_EQ(Untagged->GetVisibility(), ESlateVisibility::SelfHitTestInvisible) << "no tag, never hidden";

  Widget->SetVisibility(ESlateVisibility::Visible);  // as a script might
  Net->Tick(1);
  EXPECT_EQ(Widget->GetVisibility(), ESlateVisibility::Hidden) << "locked again next tick";

  // The widget is hidden at this point, so applying Hidden again is no change. The count is taken
  // first because earlier steps may have raised events.
  const int32 Events = Widget->ScriptEvents;
  Widget->ApplyVisibilityFromUITag(ESlateVisibility::Hidden);
  EXPECT_EQ(Widget->ScriptEvents, Events) << "the same visibility raises nothing";

  ServerSet->AddVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_Crafting);
  // The change is made on the server and the widget lives on the client, so its look follows only
  // after replication.
  ASSERT_TRUE(Net->TickUntil([&] { return Widget->GetVisibility() == ESlateVisibility::SelfHitTestInvisible; }));
  EXPECT_FALSE(Widget->IsForceHidden());
  ServerSet->RemoveVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_Crafting);
  ASSERT_TRUE(Net->TickUntil([&] { return Widget->GetVisibility() == ESlateVisibility::Hidden; }));

  // The tag is absent and the widget hidden here, so the visible result comes from leaving the
  // screen and not from the tag returning.
  Widget->RemoveFromParent();
  EXPECT_EQ(Widget->GetVisibility(), ESlateVisibility::SelfHitTestInvisible) << "leaving restores the unlocked look";
}

TEST_F(VisibleUITagsNet, AnActiveScreenHoldsItsAdditionalTagsThroughTheServer) {
  ULocalPlayer* Player = MakeClientPlayer();
  UPrimaryGameLayout* Layout = UPrimaryGameLayout::GetPrimaryGameLayout(Player);
  ASSERT_NE(Layout, nullptr);
  // Pushing the screen activates it. From here on the test changes neither set itself, so the tag
  // can only come from the screen's AdditionalUIWidgets.
  auto* Screen = Layout->PushWidgetToLayerStack<UTestHotbarScreen>(QD::UI::GetLayerMenuTag(), UTestHotbarScreen::StaticClass());
  ASSERT_NE(Screen, nullptr);
  ASSERT_TRUE(Net->TickUntil([&] { return ClientSet->HasVisibleUIGameplayTag(TAG_UI_HUD_EquipmentHotbar); }));
  EXPECT_TRUE(ServerSet->HasVisibleUIGameplayTag(TAG_UI_HUD_EquipmentHotbar));
  Screen->DeactivateWidget();
  // Waits on the client's copy, the last to change. By then the server must have dropped the tag
  // as well, which the next line checks without another tick.
  ASSERT_TRUE(Net->TickUntil([&] { return !ClientSet->HasVisibleUIGameplayTag(TAG_UI_HUD_EquipmentHotbar); }));
  EXPECT_FALSE(ServerSet->HasVisibleUIGameplayTag(TAG_UI_HUD_EquipmentHotbar));
}

namespace {
class UComponentHost : public UCommonUserWidget {
  QD_CLASS(UComponentHost, UCommonUserWidget)
 protected:
  void BuildWidgetTree() override {
    // One text block as root gives the test a known widget to find again inside the wrapper.
    WidgetTree->RootWidget = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Content"));
  }
};
// Appends each hook's name to one list, so a single comparison covers which hooks ran, how often
// and in what order.
class URecordingComponent : public UQD_UIComponentBase {
  QD_CLASS(URecordingComponent, UQD_UIComponentBase)
 public:
  TArray<FString> Heard;

 protected:
  void BP_OnInitialized() override { Heard.push_back("initialized"); }
  void BP_OnPreConstruct(bool) override { Heard.push_back("pre-construct"); }
  void BP_OnConstruct() override { Heard.push_back("construct"); }
  void BP_OnDestruct() override { Heard.push_back("destruct"); }
};
}  // namespace
QD_IMPLEMENT_CLASS(UComponentHost, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(URecordingComponent, KestruneGameTests) {}

class UIComponentsTest : public FEngineTestFixture {};

TEST_F(UIComponentsTest, TheVisibilityComponentWrapsTheContentAndHooksFollowTheWidget) {
  auto* Host = CreateWidget<UComponentHost>(GameInstance);
  UWidget* Content = Host->GetRootWidget();
  auto* Visibility = NewObject<UQD_WidgetVisibilityComponent>(Host);
  Visibility->SetVisibility(ESlateVisibility::Collapsed);  // only stored: no wrapper yet
  EXPECT_EQ(Visibility->GetWrapper(), nullptr);
  // Attaching is what creates the overlay: it becomes the host's root and takes the former root as
  // its first child. The visibility stored earlier is applied to it at that moment.
  QD::UI::AddUIComponent(*Host, *Visibility);
  UOverlay* Wrapper = Visibility->GetWrapper();
  ASSERT_NE(Wrapper, nullptr);
  EXPECT_EQ(Host->GetRootWidget(), Wrapper);
  EXPECT_EQ(Wrapper->GetChildAt(0), Content);
  EXPECT_EQ(Wrapper->GetVisibility(), ESlateVisibility::Collapsed) << "the stored value, taken when made";
  Visibility->SetVisibility(ESlateVisibility::HitTestInvisible);
  EXPECT_EQ(Wrapper->GetVisibility(), ESlateVisibility::HitTestInvisible);
  // IsVisible asks whether the widget is drawn, not whether it takes input: both
  // hit-test-invisible values count as visible, while Collapsed and Hidden do not.
  for (const auto& [Value, bVisible] : TArray<std::pair<ESlateVisibility, bool>>{
           {ESlateVisibility::Visible, true}, {ESlateVisibility::HitTestInvisible, true},
           {ESlateVisibility::SelfHitTestInvisible, true}, {ESlateVisibility::Collapsed, false},
           {ESlateVisibility::Hidden, false}}) {
    Visibility->SetVisibility(Value);
    EXPECT_EQ(Visibility->IsVisible(), bVisible);
  }

  auto* Recorder = NewObject<URecordingComponent>(Host);
  QD::UI::AddUIComponent(*Host, *Recorder);
  Host->AddToViewport();
  Host->RemoveFromParent();
  EXPECT_EQ(Recorder->Heard, TArray<FString>({"initialized", "pre-construct", "construct", "destruct"}));
  EXPECT_EQ(Recorder->GetOwningWidget(), Host);
  Host->AddToViewport();  // on screen, so the collection keeps the widget
  // A weak pointer does not keep its object alive, so if it is still valid after the collection,
  // something else holds the component. The raw Recorder pointer offers no such protection.
  TWeakObjectPtr<URecordingComponent> WeakRecorder(Recorder);
  CollectGarbage();
  EXPECT_TRUE(WeakRecorder.IsValid()) << "the widget keeps its components";
  EXPECT_EQ(Num(QD::UI::GetUIComponents(*Host)), 2);
  Host->RemoveFromParent();
}
