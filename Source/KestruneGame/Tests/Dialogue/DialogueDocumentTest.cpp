// Dialogue graphs from documents: the compile, the default world's dialogue and bundle, and
// documents as outside data.
#include <gtest/gtest.h>

#include "KestruneGame/Dialogue/QD_DialogueGraphBuilder.h"
#include "KestruneGame/Quests/QD_QuestAsset.h"
#include "KestruneGame/Dialogue/QD_QuestProviderComponent.h"
#include "Object/DataAssetLoader.h"
#include "Object/UObjectGlobals.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"

namespace {

// Links to a node named "L", so a document using it needs such a node for that link to resolve.
constexpr const char* StartNode = R"({"Name": "S", "Class": "/Script/KestruneGame.QD_DialogueStartNode", "Next": ["L"]})";

// Nodes is the inside of a JSON array: whole node objects, separated by commas.
FString Document(const FString& Nodes) { return R"({"Class": "/Script/KestruneGame.QD_Dialogue", "Nodes": [)" + Nodes + "]}"; }

// Properties is the inside of a JSON object, without its braces, while Links is put after that
// object and so has to bring its own leading comma, as in `, "Next": []`. Nothing is escaped,
// which lets a test pass a name such as "L/../X" through unchanged.
FString Content(const char* Name, const FString& Properties, const FString& Links = "") {
  return FString::Printf(R"({"Name": "%s", "Class": "/Script/KestruneGame.QD_DialogueContentNode", "Properties": {%s}%s})", Name,
                         Properties.c_str(), Links.c_str());
}

// The separator goes before every item but the first, so Repeat("[]", 3) gives "[],[],[]" and a
// count of 0 gives an empty string.
FString Repeat(const FString& Item, int32 Count, const char* Separator = ",") {
  FString Out;
  for (int32 I = 0; I < Count; ++I) {
    if (I) Out += Separator;
    Out += Item;
  }
  return Out;
}

class DialogueDocument : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    // The tag has to be registered before a document names it, because a speaker with an unknown
    // tag gets the whole document refused.
    Speaker = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("DialogueTest.Speaker"));
  }
  FGameplayTag Speaker;
};

TEST_F(DialogueDocument, TheDefaultWorldOfferLoadsCompiledWithItsChoiceSlotsAndSpeaker) {
  auto* Dialogue = Cast<UQD_Dialogue>(FDataAssetLoader::LoadAsset("/Game/Dialogue/DA_GatherResourcesOffer.DA_GatherResourcesOffer"));
  ASSERT_NE(Dialogue, nullptr);
  EXPECT_EQ(Dialogue->CompilationState, EQD_CompilationState::Compiled);
  ASSERT_EQ(Num(Dialogue->AllNodes), 5);
  EXPECT_EQ(Dialogue->StartNode.Get(), Dialogue->AllNodes[0].Get());
  auto* Offer = Cast<UQD_DialogueContentNode>(Dialogue->AllNodes[1].Get());
  ASSERT_NE(Offer, nullptr);
  EXPECT_EQ(Offer->GetLines().size(), 2u);
  EXPECT_EQ(Offer->GetChoices().size(), 2u);
  EXPECT_TRUE(Offer->IsReentryNode());
  // The offer has one output slot for each of its two choices.
  ASSERT_EQ(Num(Offer->OutgoingNodes), 2);
  // The argument is the slot, so this follows the second choice to the fourth node.
  EXPECT_EQ(Offer->GetOutgoingNodes(1)[0].Get(), Dialogue->AllNodes[3].Get());
  // The link can be followed backwards too: the target knows the offer as its ingoing node.
  EXPECT_EQ(Dialogue->AllNodes[3]->IngoingNodes[0].Get(), Offer);
  FGameplayTagContainer Expected;
  Expected.AddTag(UGameplayTagsManager::Get().RequestGameplayTag(FName("Character.Druvel.Player")));
  EXPECT_EQ(Dialogue->ExpectedParticipants, Expected);
  for (UQD_CommonGraphNode* Node : Dialogue->AllNodes) EXPECT_TRUE(Node->NodeID.IsValid()) << Node->GetName();

  auto* Bundle = Cast<UQD_CharacterQuestBundle>(FDataAssetLoader::LoadAsset("/Game/Dialogue/QB_DefaultQuestChain.QB_DefaultQuestChain"));
  ASSERT_NE(Bundle, nullptr);
  ASSERT_EQ(Bundle->Entries.size(), 1u);
  ASSERT_NE(Bundle->Entries[0].QuestAsset.Get(), nullptr);
  EXPECT_EQ(Bundle->Entries[0].QuestAsset->GetQuestTag().ToString(), "Quest.Default.GatherResources");
  // Compares pointers: the bundle refers to the very dialogue loaded above, not to a second copy
  // of it.
  EXPECT_EQ(Bundle->Entries[0].QuestStartDialogue.Get(), Dialogue);
}

TEST_F(DialogueDocument, TheCompileDerivesWhatTheDocumentMayNotClaim) {
  // The document calls itself compiled and gives an empty list of participants. The compile must
  // work out the state on its own, and since the start node has no link it ends as a warning in
  // spite of the claim.
  const FString Text = R"({"Class": "/Script/KestruneGame.QD_Dialogue",
    "Properties": {"CompilationState": "Compiled", "ExpectedParticipants": {"GameplayTags": []}},
    "Nodes": [{"Name": "S", "Class": "/Script/KestruneGame.QD_DialogueStartNode"}]})";
  FString Error;
  auto* Lonely = Cast<UQD_Dialogue>(FDataAssetLoader::LoadAssetFromText("/Game/DialogueTests/DA_Lonely.DA_Lonely", Text, &Error));
  ASSERT_NE(Lonely, nullptr) << Error;
  // A warning doesn't stop the load: the asset is still returned.
  EXPECT_EQ(Lonely->CompilationState, EQD_CompilationState::Warning) << "a start node that leads nowhere";

  auto* Spoken = Cast<UQD_Dialogue>(FDataAssetLoader::LoadAssetFromText(
      "/Game/DialogueTests/DA_Spoken.DA_Spoken",
      Document(FString(StartNode) + "," + Content("L", R"("Speaker": {"TagName": "DialogueTest.Speaker"}, "Lines": [{"Line": "Hm."}])")),
      &Error));
  ASSERT_NE(Spoken, nullptr) << Error;
  EXPECT_EQ(Spoken->CompilationState, EQD_CompilationState::Compiled);
  // The document lists no participants; the tag is collected from the speaker of node L.
  EXPECT_TRUE(Spoken->ExpectedParticipants.HasTagExact(Speaker));
}

// A table of documents that must each be turned down completely: no asset comes back, and the log
// gets a single error that names the asset. Most cases start from the plain pair of a start node
// and a node L and spoil it in one respect, so that a refusal points to the rule in question.
TEST_F(DialogueDocument, HostileDocumentsAreRefusedWholeWithOneErrorNamingTheAsset) {
  const FString Line = R"({"Line": "a"})";
  const FString Choice = R"({"ChoiceText": "a"})";
  const FString Said = Content("L", "");
  FString Deep;
  // Each round opens two objects and an array, and the loop below closes them in reverse order.
  // Forty rounds nest 120 levels deep and still give well-formed JSON, so the depth is what is
  // wrong with it.
  for (int32 I = 0; I < 40; ++I) Deep += R"({"Class": "/Script/KestruneGame.QD_DialogueConditionComposite", "Properties": {"Conditions": [)";
  for (int32 I = 0; I < 40; ++I) Deep += "]}}";
  FString ManyNodes;
  // These come on top of S and L, so the document holds MaxNodes + 2 nodes. The comma in front
  // lets the list be appended straight after L.
  for (int32 I = 0; I < FQD_DialogueGraphBuilder::MaxNodes; ++I) ManyNodes += "," + Content(FString::Printf("N%d", I).c_str(), "");
  // The first case adds MaxDocumentBytes spaces after the closing brace. JSON ignores them, so
  // only the size can be the reason for the refusal. The counted cases use 17 slots or choices and
  // 65 links, lines or name characters.
  const struct {
    const char* Name;
    FString Text;
  } Cases[] = {
      {"too large", Document(FString(StartNode) + "," + Said) + FString(FQD_DialogueGraphBuilder::MaxDocumentBytes, ' ')},
      {"nests too deeply", Document(FString(StartNode) + "," + Content("L", R"("Condition": )" + Deep))},
      {"too many nodes", Document(FString(StartNode) + "," + Said + ManyNodes)},
      {"a name that reads as a path", Document(FString(StartNode) + "," + Content("L/../X", ""))},
      {"a name too long", Document(FString(StartNode) + "," + Content(FString(65, 'L').c_str(), ""))},
      {"two nodes of one name", Document(FString(StartNode) + "," + Said + "," + Said)},
      {"an unknown node class", Document(FString(StartNode) + R"(, {"Name": "L", "Class": "/Script/KestruneGame.QD_NoSuchNode"})")},
      {"a quest node", Document(FString(StartNode) + R"(, {"Name": "L", "Class": "/Script/KestruneGame.QD_QuestEndNode"})")},
      {"an abstract node", Document(FString(StartNode) + R"(, {"Name": "L", "Class": "/Script/KestruneGame.QD_DialogueBaseNode"})")},
      {"no start node", Document(Said)},
      {"two start nodes", Document(FString(StartNode) + R"(, {"Name": "S2", "Class": "/Script/KestruneGame.QD_DialogueStartNode"},)" + Said)},
      {"a link to nothing", Document(R"({"Name": "S", "Class": "/Script/KestruneGame.QD_DialogueStartNode", "Next": ["Nowhere"]})")},
      {"too many output slots", Document(FString(StartNode) + "," + Content("L", "", ", \"Outputs\": [" + Repeat("[]", 17) + "]"))},
      {"both Next and Outputs", Document(FString(StartNode) + "," + Content("L", "", R"(, "Next": [], "Outputs": [[]])"))},
      {"too many links in a slot", Document(FString(StartNode) + "," + Content("L", "", ", \"Next\": [" + Repeat("\"L\"", 65) + "]"))},
      {"too many lines", Document(FString(StartNode) + "," + Content("L", "\"Lines\": [" + Repeat(Line, 65) + "]"))},
      {"too many choices", Document(FString(StartNode) + "," + Content("L", "\"Choices\": [" + Repeat(Choice, 17) + "]"))},
      {"an unknown speaker", Document(FString(StartNode) + "," + Content("L", R"("Speaker": {"TagName": "DialogueTest.NeverRegistered"})"))},
      {"an unknown condition class", Document(FString(StartNode) + "," + Content("L", R"("Condition": {"Class": "/Script/X.Y"})"))},
      {"a cycle of action nodes",
       Document(R"({"Name": "S", "Class": "/Script/KestruneGame.QD_DialogueStartNode", "Next": ["A1"]},
                   {"Name": "A1", "Class": "/Script/KestruneGame.QD_DialogueActionNode", "Next": ["A2"]},
                   {"Name": "A2", "Class": "/Script/KestruneGame.QD_DialogueActionNode", "Next": ["A1"]})")},
      {"a cycle of an action and a delayed-action node",
       Document(R"({"Name": "S", "Class": "/Script/KestruneGame.QD_DialogueStartNode", "Next": ["A1"]},
                   {"Name": "A1", "Class": "/Script/KestruneGame.QD_DialogueActionNode", "Next": ["D1"]},
                   {"Name": "D1", "Class": "/Script/KestruneGame.QD_DialogueDelayedActionNode", "Next": ["A1"]})")},
  };
  int32 Index = 0;
  for (const auto& Case : Cases) {
    // Without this, errors from earlier cases would be added to the count below.
    Log.Clear();
    // Every case gets an asset name of its own, DA_Bad0, DA_Bad1 and so on, so the message can be
    // matched to the case that caused it.
    const FString Name = FString::Printf("DA_Bad%d", Index++);
    // These checks don't stop the test, so one wrongly accepted document doesn't hide the results
    // of the cases after it.
    EXPECT_EQ(FDataAssetLoader::LoadAssetFromText("/Game/DialogueTests/" + Name + "." + Name, Case.Text), nullptr) << Case.Name;
    EXPECT_EQ(Log.CountAtVerbosity(ELogVerbosity::Error), 1) << Case.Name;
    EXPECT_TRUE(Log.ContainsSubstring(Name + " refused")) << Case.Name;
  }
}

TEST(DialogueRules, ACompositeThatReachesItselfIsInvalidAndEndsTheSearch) {
  auto* Loop = NewObject<UQD_DialogueConditionComposite>();
  // Not is the telling choice. If the inner visit merely counted as false, the outer Not would
  // turn it into true and the condition would pass; it must fail as a whole.
  Loop->Operation = EQD_DialogueConditionOperation::Not;
  // The shortest possible cycle: the composite is its own only condition, so a search without a
  // guard would never return.
  Loop->Conditions = {Loop};
  EXPECT_FALSE(Loop->IsValidComposite());
  EXPECT_FALSE(Loop->DoesConditionPass(FQD_DialogueContext()));
}

}  // namespace
