// The quest state saves with the world and comes back from the save.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KestruneGame/Quests/QD_QuestSave.h"
#include "KestruneGame/Save/QD_GameSaveLoadObject.h"
#include "Core/FileManager.h"
#include "QD_SaveSettings.h"
#include "QD_SaveTypes.h"
#include "QD_SaveSubsystem.h"
#include "QuestNetFixture.h"
#include "Testing/TemporaryDirectory.h"

using ::testing::ElementsAre;

namespace {

// Runs the quest fixture with a temporary save directory and a save configuration cut down to the
// quest classes. A test calls SaveWorld, then Reload, and compares the new server's state with
// what it set up before.
class QuestSave : public QuestNet {
 protected:
  void SetUp() override {
    SavedDir = std::make_unique<FScopedTemporarySavedDir>();
    UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
    // The settings are one shared object, so the list is emptied first and holds just the two
    // entries below.
    Settings->ClassesToSave.clear();
    FSaveLoadHandlerInfo Subsystem;
    Subsystem.Class = TSoftClassPtr<UObject>(UQD_QuestStateSubsystem::StaticClass());
    Settings->ClassesToSave.insert(Subsystem);
    FSaveLoadHandlerInfo SaveObject;
    SaveObject.Class = TSoftClassPtr<UObject>(UQD_QuestSubsystemSaveObject::StaticClass());
    // The save object names its handler explicitly, while the subsystem entry above leaves the
    // handler unset.
    SaveObject.Handler = TSoftClassPtr<UQD_SaveLoadHandler>(UQD_QuestStateSubsystemSaveHandler::StaticClass());
    Settings->ClassesToSave.insert(SaveObject);
    // The cache is built from ClassesToSave, so it is rebuilt after each change to the list, here
    // and in TearDown.
    Settings->RebuildHandlerCache();
  }
  void TearDown() override {
    UQD_SaveSubsystem::Get()->SetOutermostSaveObject(nullptr);
    QuestNet::TearDown();
    UQD_SaveSettings::Get()->ClassesToSave.clear();
    UQD_SaveSettings::Get()->RebuildHandlerCache();
    // Released last, so the directory outlives the worlds and the save settings that use it.
    SavedDir.reset();
  }
  void SaveWorld() {
    // The save subsystem is the outer, not the world being saved. "W" names the save and ends up
    // as W/W.json in the save directory.
    auto* Save = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
    Save->Initialize(Net->GetServerWorld(), "W", nullptr, FString());
    Save->Save();
    // Saving goes on in the background. Both conditions are awaited, the object's own future and
    // the subsystem's pending count, before the result is read.
    Net->TickUntilBackgroundDone(
        [&] { return Save->GetLastSaveFuture().IsReady() && UQD_SaveSubsystem::Get()->GetNumPendingSaves() == 0; }, 120.0, 0.f);
    ASSERT_TRUE(Save->DidSaveSucceed()) << *Save->GetOperationError();
  }
  // A new server and client; the save is loaded into the new server's world.
  void Reload() {
    StartNet();
    auto* Loaded = NewObject<UQD_GameSaveLoadObject>(UQD_SaveSubsystem::Get());
    Loaded->Initialize(Net->GetServerWorld(), "W", nullptr, FString());
    Loaded->Load();
    ASSERT_TRUE(Loaded->DidLoadSucceed()) << *Loaded->GetLoadError();
    // The old pointer belongs to the world that StartNet replaced, so the tests must read the new
    // server's actor after this call.
    ServerActor = QuestTest::Actor(Net->GetServerWorld());
  }

  std::unique_ptr<FScopedTemporarySavedDir> SavedDir;
};

TEST_F(QuestSave, AReloadedWorldHasItsQuestsObjectivesAndAuxStateBack) {
  UQD_QuestAsset* Done = Linear("SaveDone", {"V"});
  UQD_QuestAsset* Running = Linear("SaveRun", {"Count"});
  // Three events are needed: one before the save and two after the load. A count lost in the save
  // would leave the quest at 2 of 3 and fail the last check.
  VerbOf(Running, "Count")->RequiredCount = 3;
  UQD_QuestAsset* Follow = Linear("SaveFollow", {"V"});
  auto* Trigger = NewObject<UQD_QuestStartTrigger_FinishedQuest>(Follow->StartNode.Get());
  Trigger->QuestTag = Done->GetQuestTag();
  Cast<UQD_QuestStartNode>(Follow->StartNode.Get())->Triggers.push_back(Trigger);
  Start({Done, Running, Follow});
  Server->ActivateQuest(Running->GetQuestTag(), Player);
  // Emitted while Running is the one active quest. Done's verb listens to the same category, so
  // activating Done earlier would let this event count there too.
  QuestTest::Emit(Net->GetServerWorld(), Player);  // Count: 1 of 3
  Server->ActivateQuest(Done->GetQuestTag(), Player);
  Server->CompleteQuest(Done->GetQuestTag(), Player);  // starts Follow
  ServerActor->MC_MarkQuestReadyForTurnIn(Running->GetQuestTag());
  Server->TrackQuest(Running->GetQuestTag());
  SaveWorld();

  // The follow-up is pending again in the new world, as if it never started: only the save
  // can bring it back, and it must not start twice from Done's completion.
  Reload();
  EXPECT_THAT(ServerActor->GetCompletedQuests(), ElementsAre(Done->GetQuestTag()));
  // The order matters to ElementsAre: Running was activated first, then Follow. A second start of
  // Follow would show as an extra entry.
  EXPECT_THAT(ServerActor->GetActiveQuests(), ElementsAre(Running->GetQuestTag(), Follow->GetQuestTag()));
  EXPECT_THAT(ServerActor->GetQuestsReadyForTurnIn(), ElementsAre(Running->GetQuestTag()));
  EXPECT_EQ(QuestTest::Quests(Net->GetServerWorld())->GetCurrentlyTrackedQuest(), Running->GetQuestTag());
  const FQD_QuestObjective Count = Objective(Running, "Count");
  const FInstancedStruct Aux = ServerActor->GetQuestObjectiveAuxState(Count);
  ASSERT_NE(Aux.GetPtr<FQD_QuestCountState>(), nullptr);
  EXPECT_EQ(Aux.GetPtr<FQD_QuestCountState>()->Count, 1);
  // The verb and the replication actor must agree on the restored state; the verb counts on from
  // it.
  EXPECT_EQ(VerbOf(Running, "Count")->K2_GetAuxState(Net->GetServerWorld()), Aux);

  // The restored verb listens again: two more events finish the quest.
  QuestTest::Emit(Net->GetServerWorld(), Player);
  QuestTest::Emit(Net->GetServerWorld(), Player);
  EXPECT_TRUE(ServerActor->IsQuestCompleted(Running->GetQuestTag()));
  Net->Tick(3);
  EXPECT_TRUE(QuestTest::Actor(Client())->IsQuestCompleted(Done->GetQuestTag()));
}

TEST_F(QuestSave, QuestsTheGameNoLongerKnowsAreSkippedWithOneWarning) {
  UQD_QuestAsset* Kept = Linear("SaveKept", {"V"});
  UQD_QuestAsset* Gone = Linear("SaveGone", {"V"});
  Start({Kept, Gone});
  Server->ActivateQuest(Kept->GetQuestTag(), Player);
  Server->ActivateQuest(Gone->GetQuestTag(), Player);
  SaveWorld();
  // The save names a quest whose tag has since left the game.
  const FString File = QD_SaveLoad::GetSaveGamesDirectory() + "/W/W.json";
  FString Text;
  ASSERT_TRUE(FFileHelper::LoadFileToString(Text, File));
  // Both names are 18 characters long. The new name does not contain the old one, so each pass
  // leaves one match fewer and the loop ends. SaveLost is not registered as a tag, which makes the
  // quest unknown on load.
  for (std::size_t At = Text.find("QuestTest.SaveGone"); At != std::string::npos; At = Text.find("QuestTest.SaveGone")) {
    Text.replace(At, 18, "QuestTest.SaveLost");
  }
  ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, File));
  // Cleared before the reload so that the count below covers the load alone.
  Log.Clear();
  Reload();
  // Both skipped entries are summed up in a single warning.
  EXPECT_EQ(Log.Count("Skipped 2 saved quest entries whose quest is no longer known"), 1);
  EXPECT_THAT(ServerActor->GetActiveQuests(), ElementsAre(Kept->GetQuestTag()));
  EXPECT_THAT(ServerActor->GetActiveObjectivesForQuest(Kept->GetQuestTag()), ElementsAre(Objective(Kept, "V")));
  // Counts the objectives of all quests together, so an objective left over from the lost quest
  // would show here.
  EXPECT_EQ(Num(ServerActor->GetActiveObjectives()), 1);
}

}  // namespace
