// Quest providers: which dialogue a character's bundles give for the quest state, on the server
// and on a client from the replicated state.
#include <gtest/gtest.h>

#include "KestruneGame/Dialogue/QD_DialogueAsset.h"
#include "KestruneGame/Dialogue/QD_QuestProviderComponent.h"
#include "Quests/QuestNetFixture.h"

namespace {

// Checks which dialogue a quest bundle, and then a component holding several bundles, offers for
// the current quest state. Quests are built and started through the net fixture, moved on by the
// server, and the answers compared by name or by pointer. The bundles themselves hold no progress:
// the world passed as context supplies it, so one bundle can be asked for server and client alike.
// State changed on the server needs some network ticks before the client is asked.
class QuestProvider : public QuestNet {
 protected:
  // One entry per quest, each with dialogues named <Quest>_Start, _Active, _Finish (and a number
  // of the bundle, so that bundles of one quest keep apart).
  UQD_CharacterQuestBundle* NewBundle(TArray<UQD_QuestAsset*> Quests) {
    auto* Bundle = NewObject<UQD_CharacterQuestBundle>();
    // Counted up before use, so the first bundle of a test is number 1 and its dialogues are named
    // like QA_Offer_Start_1. Without the number, two bundles of one quest would ask for the same
    // object name in the transient package.
    const int32 Number = ++Bundles;
    auto NewDialogue = [&](const FString& Name) {
      return NewObject<UQD_Dialogue>(GetTransientPackage(), FName(FString::Printf("%s_%d", Name.c_str(), Number)));
    };
    for (UQD_QuestAsset* Quest : Quests) {
      const FString Name = Quest->GetName();
      // The order is quest, start, active, finish dialogue; swapping two would still compile, as
      // the last three share a type.
      Bundle->Entries.push_back({Quest, NewDialogue(Name + "_Start"), NewDialogue(Name + "_Active"), NewDialogue(Name + "_Finish")});
    }
    return Bundle;
  }
  // The name without the bundle's number.
  static FString NameOf(const UQD_Dialogue* Dialogue) {
    if (!Dialogue) return "None";
    const FString Name = Dialogue->GetName();
    // Cuts at the last underscore: QA_Offer_Start_3 gives QA_Offer_Start. A name without the
    // number would lose a real part instead.
    return Name.substr(0, Name.rfind('_'));
  }
  int32 Bundles = 0;
};

TEST_F(QuestProvider, EachBundleGivesTheDialogueThatFitsItsFirstUsableQuest) {
  UQD_QuestAsset* Done = Linear("Done", {"V"});
  UQD_QuestAsset* Gated = Linear("Gated", {"V"});
  UQD_QuestAsset* Offer = Linear("Offer", {"V"});
  UQD_QuestAsset* Running = Linear("Running", {"V"});
  UQD_QuestAsset* Handing = Linear("Handing", {"V"});
  // No quest with this tag is completed in the test, so Gated stays withheld. The condition is
  // attached before Start hands the quests over.
  auto* NeedsNever = NewObject<UQD_QuestStartCondition_CompletedQuest>(Gated->StartNode.Get());
  NeedsNever->QuestTag = QuestTest::Tag("Never");
  Cast<UQD_QuestStartNode>(Gated->StartNode.Get())->StartConditions.push_back(NeedsNever);
  Start({Done, Gated, Offer, Running, Handing});
  Server->ActivateQuest(Done->GetQuestTag(), Player);
  Server->CompleteQuest(Done->GetQuestTag(), Player);
  Server->ActivateQuest(Running->GetQuestTag(), Player);
  Server->ActivateQuest(Handing->GetQuestTag(), Player);
  ServerActor->MC_MarkQuestReadyForTurnIn(Handing->GetQuestTag());
  // Lets the quest state reach the client, which the cases below question as well as the server.
  Net->Tick(5);

  auto* Blocked = NewBundle({Offer});
  // Offer can be started by itself, as the first case shows, so None for this bundle comes from
  // its conditions.
  Blocked->Conditions = {NewObject<UQD_QuestStartCondition_And>(Blocked), nullptr};
  const struct {
    const char* Name;
    UQD_CharacterQuestBundle* Bundle;
    const char* Expected;
  } Cases[] = {
      {"completed and withheld entries are passed over", NewBundle({Done, Gated, Offer}), "QA_Offer_Start"},
      {"active", NewBundle({Running}), "QA_Running_Active"},
      {"active and ready for turn-in", NewBundle({Handing}), "QA_Handing_Finish"},
      {"only unmet start conditions", NewBundle({Gated}), "None"},
      {"a missing bundle condition", Blocked, "None"},
      {"no entries", NewObject<UQD_CharacterQuestBundle>(), "None"},
  };
  for (const auto& Case : Cases) {
    // The same bundle object is asked twice; the world alone differs.
    EXPECT_EQ(NameOf(Case.Bundle->GetCurrentDialogue(Net->GetServerWorld())), Case.Expected) << Case.Name;
    EXPECT_EQ(NameOf(Case.Bundle->GetCurrentDialogue(Client())), Case.Expected) << Case.Name << " (client)";
  }
  EXPECT_FALSE(Blocked->AreConditionsMet(Net->GetServerWorld()));
  EXPECT_TRUE(NewBundle({Offer})->AreConditionsMet(Net->GetServerWorld()));
  EXPECT_FALSE(NewBundle({Offer})->AreConditionsMet(nullptr));
  EXPECT_EQ(NewBundle({Offer})->GetCurrentDialogue(nullptr), nullptr);

  // Only Done and Running get the Main type. Offer has not been completed, yet it does not spoil
  // the first check because it is of another type.
  FQD_QuestGraphBuilder(Done).SetQuestType(QuestTest::Tag("Main"));
  FQD_QuestGraphBuilder(Running).SetQuestType(QuestTest::Tag("Main"));
  UQD_CharacterQuestBundle* Chain = NewBundle({Done, Offer});
  EXPECT_TRUE(Chain->AllQuestsOfTypeCompleted(Net->GetServerWorld(), QuestTest::Tag("Main")));
  // Running is Main and still active, which turns the answer to false. The entry without a quest
  // added next has to be tolerated.
  Chain->Entries.push_back({Running, nullptr, nullptr, nullptr});
  Chain->Entries.push_back({nullptr, nullptr, nullptr, nullptr});
  EXPECT_FALSE(Chain->AllQuestsOfTypeCompleted(Net->GetServerWorld(), QuestTest::Tag("Main")));
  // With no entries there is nothing left to complete, so the answer is true.
  EXPECT_TRUE(NewObject<UQD_CharacterQuestBundle>()->AllQuestsOfTypeCompleted(Net->GetServerWorld(), QuestTest::Tag("Main")));
  EXPECT_FALSE(Chain->AllQuestsOfTypeCompleted(nullptr, QuestTest::Tag("Main")));
}

TEST_F(QuestProvider, TheComponentAsksItsBundlesInOrderAndItsRumourBundleLast) {
  UQD_QuestAsset* Offer = Linear("Offer", {"V"});
  UQD_QuestAsset* Done = Linear("Done", {"V"});
  Start({Offer, Done});
  AActor* Elder = Net->GetServerWorld()->SpawnActor<AActor>();
  // The component's outer is Elder, which gives it an owner to fall back on when it is asked with
  // a null context.
  auto* Provider = NewObject<UQD_QuestProviderComponent>(Elder);
  Provider->RegisterComponent();

  UQD_CharacterQuestBundle* Rumours = NewBundle({Offer});
  Provider->RumourBundle = Rumours;
  EXPECT_EQ(NameOf(Provider->GetCurrentQuestDialogue(nullptr)), "QA_Offer_Start") << "asked with the owner as context";

  UQD_CharacterQuestBundle* Finished = NewBundle({Done});
  UQD_CharacterQuestBundle* Own = NewBundle({Offer});
  Provider->AddQuestBundle(Finished);
  Provider->AddQuestBundle(Own);
  // Neither the repeated bundle nor the null one is added, hence the size of 2.
  Provider->AddQuestBundle(Own);
  Provider->AddQuestBundle(nullptr);
  ASSERT_EQ(Provider->QuestBundles.size(), 2u);
  Server->ActivateQuest(Done->GetQuestTag(), Player);
  // Compared by pointer, because Own and Rumours both offer a QA_Offer_Start and the name alone
  // could not tell them apart.
  EXPECT_EQ(Provider->GetCurrentQuestDialogue(Elder), Finished->Entries[0].QuestActiveDialogue.Get());
  Server->CompleteQuest(Done->GetQuestTag(), Player);
  // Finished has nothing to offer once its quest is completed, so the next bundle in order
  // answers.
  EXPECT_EQ(Provider->GetCurrentQuestDialogue(Elder), Own->Entries[0].QuestStartDialogue.Get());

  // Pushed straight into the array, since AddQuestBundle would turn the duplicate away.
  Provider->QuestBundles.push_back(Own);
  Provider->RemoveQuestBundle(Own);
  EXPECT_EQ(Provider->QuestBundles.size(), 1u) << "every copy removed";
  // Finished is still in the list but silent, so the question falls through to the rumour bundle.
  EXPECT_EQ(Provider->GetCurrentQuestDialogue(Elder), Rumours->Entries[0].QuestStartDialogue.Get());
  Provider->RumourBundle = nullptr;
  EXPECT_EQ(Provider->GetCurrentQuestDialogue(Elder), nullptr);
}

}  // namespace
