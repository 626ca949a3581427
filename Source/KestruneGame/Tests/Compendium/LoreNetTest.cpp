// Lore across a server and its clients: replicated unlocks and announcements, late joiners,
// and a world save loaded on a new server. With them, the visible-UI tags that the lore and the
// quests unlock for each player, and their return with the player's saved data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Core/FileManager.h"
#include "Framework/AssetManager.h"
#include "Framework/Character.h"
#include "Framework/GameModeBase.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Compendium/QD_LoreComponent.h"
#include "KestruneGame/Compendium/QD_LoreComponentSaveHandler.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Game/KestruneGameState.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "KestruneGame/Player/QD_UIVisibilityComponent.h"
#include "KestruneGame/Player/QD_UIVisibilityComponentSaveHandler.h"
#include "KestruneGame/Quests/QD_QuestReplicationActor.h"
#include "KestruneGame/Quests/QD_QuestStateSubsystem.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "KestruneTestHelpers.h"
#include "LoreTestUtil.h"
#include "Object/Reflection.h"
#include "QD_PlayerSaveComponent.h"
#include "QD_SaveSettings.h"
#include "QD_SaveSubsystem.h"
#include "QD_SaveTypes.h"
#include "Testing/NetTestFixture.h"
#include "Testing/TemporaryDirectory.h"
#include "World/Engine.h"
#include "World/World.h"

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using namespace KestruneGameplayTags;

namespace {
// Runs a server with a chosen number of clients and follows lore from an unlock on the server to
// the clients, and through a save to the next server. StartNet builds the network and a world save
// around it, so it comes before anything that reads Net or WorldSave. The entries and the
// temporary save directory belong to the fixture and outlive a single network, which is how a
// second StartNet can load what the first one saved. Join gives a player an id, a character and
// the saved data; the UI tags are then read from the player state on the server.
class ALoreNetGameMode : public AGameModeBase {
  QD_CLASS(ALoreNetGameMode, AGameModeBase)
 public:
  // The tests add no lore component themselves; they look it up in the world that these classes
  // build. The player state supplies the UI visibility and player save components used below.
  ALoreNetGameMode() {
    GameStateClass = AKestruneGameState::StaticClass();
    PlayerControllerClass = AKestrunePlayerController::StaticClass();
    PlayerStateClass = AKestrunePlayerState::StaticClass();
  }
};

class ULoreNetListener : public UObject {
  QD_CLASS(ULoreNetListener, UObject)
 public:
  // An entry the client could not resolve is logged as "none", so it shows as a mismatch instead
  // of a call through null.
  void OnEntry(UQD_LoreDataAsset* Asset, bool bDefault) { Heard.push_back(Asset ? Asset->GetName() : FString("none")); }
  TArray<FString> Heard;
};
}  // namespace

QD_IMPLEMENT_CLASS(ALoreNetGameMode, KestruneGameTests) {}
QD_IMPLEMENT_CLASS(ULoreNetListener, KestruneGameTests) { QD_FUNCTION(R, OnEntry, FUNC_Native, {"Asset", "bDefault"}); }

class LoreNet : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set up before any save is written and released after the network is gone. Both servers of a
    // test share it.
    SavedDir = std::make_unique<FScopedTemporarySavedDir>();
    UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
    Settings->ClassesToSave.clear();
    const auto Save = [Settings](UClass* Class, UClass* Handler = nullptr) {
      FSaveLoadHandlerInfo Info;
      Info.Class = TSoftClassPtr<UObject>(Class);
      // Without a handler the field stays unset and the class is listed by itself.
      if (Handler) Info.Handler = TSoftClassPtr<UQD_SaveLoadHandler>(Handler);
      Settings->ClassesToSave.insert(Info);
    };
    Save(AGameStateBase::StaticClass());
    Save(UQD_LoreComponent::StaticClass());
    // The unlocked entries and slots travel in this object: its handler copies them from the
    // component on a save and back into it on a load.
    Save(UQD_LoreComponentSaveObject::StaticClass(), UQD_LoreComponentSaveHandler::StaticClass());
    Save(AKestrunePlayerState::StaticClass());
    Save(ACharacter::StaticClass());
    Save(UQD_UIVisibilityComponent::StaticClass(), UQD_UIVisibilityComponentSaveHandler::StaticClass());
    // Needed after a change to ClassesToSave; TearDown repeats it once the list is emptied.
    Settings->RebuildHandlerCache();
    // LE_NetHome is unlocked from the start. LE_NetFound can be unlocked by its own quest or
    // through its slot's quest; the tests finish the slot's.
    Entries = {KestruneTest::MakeLoreAsset("LE_NetHome", "LoreNet", LoreTest::Default()),
               KestruneTest::MakeLoreAsset("LE_NetFound", "LoreNet",
                                           LoreTest::FinishTrigger("Quest.Test.LoreNetFound") + ", " +
                                               LoreTest::Slot("Lore.Test.NetSlot", "Quest.Test.LoreNetSlot"))};
    // Each new engine's asset manager learns the entries before its worlds begin play.
    EngineInit = UEngine::OnPostEngineInit.AddLambda([this] {
      UAssetManager* Manager = UAssetManager::CreateEngineAssetManager();
      if (!Manager) return;
      // Entries is read when an engine starts, not when the lambda is added, so both networks of a
      // test register the same assets.
      for (UQD_LoreDataAsset* Entry : Entries) Manager->AddDynamicAsset(Entry->GetPrimaryAssetId(), Entry->GetPathName());
    });
  }
  void TearDown() override {
    // The save object was initialized with the server's world, so it is taken out of the subsystem
    // before that world goes.
    UQD_SaveSubsystem::Get()->SetOutermostSaveObject(nullptr);
    Net.reset();
    // The lambda holds this fixture's pointer on a static delegate; left there, the next engine to
    // start would call into a destroyed fixture.
    UEngine::OnPostEngineInit.Remove(EngineInit);
    UQD_SaveSettings::Get()->ClassesToSave.clear();
    UQD_SaveSettings::Get()->RebuildHandlerCache();
    SavedDir.reset();
    LoreTest::ForgetLoreAssets();
  }
  void StartNet(int32 NumClients) {
    // Ends the old network before the next one starts. Pointers into its worlds must not be used
    // after this.
    Net.reset();
    FNetTestOptions Options;
    Options.NumClients = NumClients;
    Options.GameModeClass = ALoreNetGameMode::StaticClass();
    Net = std::make_unique<FNetTestFixture>(Options);
    ASSERT_TRUE(Net->Start());
    WorldSave = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
    // The name is "W" on each start, so a new save object finds what an earlier one wrote in the
    // same directory.
    WorldSave->Initialize(Net->GetServerWorld(), "W", nullptr, FString());
    UQD_SaveSubsystem::Get()->SetOutermostSaveObject(WorldSave);
    Net->Tick(2);  // the lore categories load
  }
  UQD_LoreComponent* Lore(UWorld* World) const { return UQD_LoreComponent::GetLoreComponent(World); }
  UQD_LoreComponent* ServerLore() const { return Lore(Net->GetServerWorld()); }
  UQD_LoreComponent* ClientLore(int32 I) const { return Lore(Net->GetClientWorld(I)); }
  // Gives null for a missing controller or a player state of another class, so callers check the
  // result first.
  static UQD_UIVisibilityComponent* Visibility(APlayerController* Controller) {
    auto* State = Controller ? Controller->GetPlayerState<AKestrunePlayerState>() : nullptr;
    return State ? State->GetUIVisibilityComponent() : nullptr;
  }
  void SaveWorld() {
    WorldSave->Save();
    // Saving goes on in the background. The result is read once the save's future is ready and the
    // subsystem has no pending saves left; sooner, it would not be settled.
    ASSERT_TRUE(Net->TickUntilBackgroundDone(
        [&] { return WorldSave->GetLastSaveFuture().IsReady() && UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0; }));
    ASSERT_TRUE(WorldSave->DidSaveSucceed()) << *WorldSave->GetOperationError();
  }
  // A player with the id joins and stands in the world with its saved data restored.
  APlayerController* Join(const char* Id) {
    // The id ties a player to the saved data: joining as P1 on the second server brings back what
    // P1 had on the first.
    const int32 Client = Net->AddClient(FString("?Id=") + Id);
    EXPECT_NE(Client, INDEX_NONE);
    APlayerController* Controller = Net->GetServerPlayerController(Client);
    auto* Character = Net->GetServerWorld()->SpawnActor<ACharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
    // The character is possessed before the load, which is handed that same character to restore.
    Controller->Possess(Character);
    Controller->GetPlayerState<AKestrunePlayerState>()->GetPlayerSaveComponent()->LoadPlayerData(WorldSave, Character);
    return Controller;
  }

  std::unique_ptr<FScopedTemporarySavedDir> SavedDir;
  TArray<UQD_LoreDataAsset*> Entries;
  FDelegateHandle EngineInit;
  // Built with the fixture object, before SetUp runs, so the category is in place for whichever
  // network starts first.
  std::optional<LoreTest::FScopedLoreCategories> Categories{std::in_place, TArray<FPrimaryAssetType>{"LoreNet"}};
  std::unique_ptr<FNetTestFixture> Net;
  UQD_GameSaveLoadObject* WorldSave = nullptr;
};

TEST_F(LoreNet, ClientsHearUnlocksAndALateJoinerSeesEveryUnlockedEntryAsFirstTime) {
  StartNet(1);
  const FPrimaryAssetId Home("LoreNet", "LE_NetHome");
  const FPrimaryAssetId Found("LoreNet", "LE_NetFound");
  ASSERT_THAT(ServerLore()->UnlockedLoreAssets, ElementsAre(Home));
  // ClientLore(0) can be null until the client has its lore component, so the wait tests for it
  // before reading the list.
  ASSERT_TRUE(Net->TickUntil([&] { return ClientLore(0) && Num(ClientLore(0)->UnlockedLoreAssets) == 1; }));
  auto* Listener = NewObject<ULoreNetListener>(GetTransientPackage());
  // Bound after the default entry has arrived, so the log holds later announcements alone.
  ClientLore(0)->OnLoreEntryUnlocked.AddDynamic(Listener, &ULoreNetListener::OnEntry);

  LoreTest::Finish(Net->GetServerWorld(), "Quest.Test.LoreNetSlot");
  ASSERT_TRUE(Net->TickUntil([&] { return Num(ClientLore(0)->UnlockedLoreAssets) == 2; }));
  // Waited for separately, since the entry list reaching the client does not prove that the slots
  // have.
  ASSERT_TRUE(Net->TickUntil([&] { return ClientLore(0)->IsAdditionalSlotUnlockedByTag(LoreTest::Tag("Lore.Test.NetSlot")); }));
  EXPECT_EQ(Listener->Heard, TArray<FString>({"LE_NetFound"})) << "announced by the multicast";
  EXPECT_THAT(ClientLore(0)->FirstTimeUnlockedLoreAssets, ElementsAre(Home, Found));
  ClientLore(0)->RemoveFirstTimeUnlockedState(Home);
  EXPECT_THAT(ServerLore()->FirstTimeUnlockedLoreAssets, ElementsAre(Home, Found)) << "each machine keeps its own";

  // The server's first player saw the field guide open with the first found entry, not the
  // default one.
  UQD_UIVisibilityComponent* First = Visibility(Net->GetServerPlayerController(0));
  ASSERT_NE(First, nullptr);
  EXPECT_TRUE(First->HasVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_FieldGuide));
  EXPECT_TRUE(First->HasVisibleUIGameplayTag(TAG_UI_HUD_WidgetSelector_FieldGuide));

  // This client joins after the unlocks and so learns of them from replicated state; both entries
  // then count as first-time for it.
  const int32 Late = Net->AddClient();
  ASSERT_NE(Late, INDEX_NONE);
  ASSERT_TRUE(Net->TickUntil([&] { return ClientLore(Late) && Num(ClientLore(Late)->UnlockedLoreAssets) == 2; }));
  // The order on a late joiner is left open, unlike on the client that saw the unlocks happen.
  EXPECT_THAT(ClientLore(Late)->FirstTimeUnlockedLoreAssets, UnorderedElementsAre(Home, Found));
  EXPECT_TRUE(Visibility(Net->GetServerPlayerController(Late))->HasVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_FieldGuide))
      << "a player joining a world with unlocked lore sees the field guide at once";
}

TEST_F(LoreNet, AfterAServerLoadNoEntryIsFirstTimeAndTheJournalTagsComeBack) {
  // Starts without clients; Join adds the player.
  StartNet(0);
  APlayerController* Player = Join("P1");
  UQD_UIVisibilityComponent* Tags = Visibility(Player);
  ASSERT_NE(Tags, nullptr);
  // Checked before the quest is activated, so that the tag's presence afterwards can be put down
  // to the activation.
  EXPECT_FALSE(Tags->HasVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_QuestJournal));
  AQD_QuestReplicationActor* Quests = UQD_QuestStateSubsystem::GetQuestReplicationActor(Net->GetServerWorld());
  ASSERT_NE(Quests, nullptr);
  Quests->MC_ActivateQuest(LoreTest::Tag("Quest.Test.LoreNetFound"), Player->GetPlayerState<APlayerState>());
  EXPECT_TRUE(Tags->HasVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_QuestJournal));
  EXPECT_TRUE(Tags->HasVisibleUIGameplayTag(TAG_UI_HUD_WidgetSelector_QuestJournal));
  LoreTest::Finish(Net->GetServerWorld(), "Quest.Test.LoreNetSlot");
  SaveWorld();

  // A new server with a new save object. Player, Tags and Quests belonged to the old one, hence
  // the fresh lookups below.
  StartNet(0);
  WorldSave->Load();
  ASSERT_TRUE(WorldSave->DidLoadSucceed()) << *WorldSave->GetLoadError();
  const FPrimaryAssetId Home("LoreNet", "LE_NetHome");
  const FPrimaryAssetId Found("LoreNet", "LE_NetFound");
  // LE_NetHome comes both from this world's default unlock and from the save, yet is listed once.
  EXPECT_THAT(ServerLore()->UnlockedLoreAssets, ElementsAre(Home, Found));
  ServerLore()->RemoveFirstTimeUnlockedState(Home);  // unlocked by default as this world began
  EXPECT_TRUE(ServerLore()->FirstTimeUnlockedLoreAssets.empty()) << "loaded entries are no discoveries";
  EXPECT_TRUE(ServerLore()->IsAdditionalSlotUnlockedByTag(LoreTest::Tag("Lore.Test.NetSlot")));

  // Follows Load, because Join restores the player from the loaded WorldSave.
  APlayerController* Back = Join("P1");
  UQD_UIVisibilityComponent* BackTags = Visibility(Back);
  ASSERT_NE(BackTags, nullptr);
  // No quest is activated on this server, so the journal tags must have come with P1's saved data.
  EXPECT_TRUE(BackTags->HasVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_QuestJournal));
  EXPECT_TRUE(BackTags->HasVisibleUIGameplayTag(TAG_UI_HUD_WidgetSelector_QuestJournal));
  EXPECT_TRUE(BackTags->HasVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_FieldGuide));
}
