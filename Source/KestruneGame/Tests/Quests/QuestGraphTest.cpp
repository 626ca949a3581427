// The graph base (look-ups, slots, the predecessor walk), the graph builder's compile, and quest
// documents as outside data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KestruneGame/Quests/QD_QuestGraphBuilder.h"
#include "KestruneGame/Quests/QD_QuestVerbs.h"
#include "Object/DataAssetLoader.h"
#include "Object/UObjectGlobals.h"
#include "QuestTestTypes.h"
#include "Testing/EngineTestFixture.h"

using ::testing::ElementsAre;

namespace {

// Checks quest graphs at three levels: hand-wired nodes for look-ups and the predecessor walk,
// whole graphs put through the builder's compile, and text documents put through the asset loader.
// The fixture gives each test a fresh quest asset with a builder bound to it. Link and Chain set
// the outgoing side only, and Compile then fills in predecessors, ids and the start node, so tests
// that read those either compile first or set them by hand. Documents reach the same graph form
// through the loader, which refuses a bad one by returning null and logging an error.
class QuestGraph : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Quest = FQD_QuestGraphBuilder::NewQuest(QuestTest::Tag("Graph"));
    // The builder member starts with no asset, as the quest is made only once the base fixture is
    // up; nodes can be added from here on.
    Builder.Asset = Quest;
  }
  UQD_QuestAsset* Quest = nullptr;
  FQD_QuestGraphBuilder Builder{nullptr};
};

TEST_F(QuestGraph, FindNodeByGuidTakesTheFirstMatchAndMissesCleanly) {
  EXPECT_EQ(Quest->FindNodeByGuid(FGuid(1, 2, 3, 4)), nullptr);
  auto* A = Builder.AddNode<UQD_QuestVerbNode>();
  auto* B = Builder.AddNode<UQD_QuestVerbNode>();
  // Two nodes share one id on purpose: the look-up goes in order of adding, so A hides B.
  A->NodeID = B->NodeID = FGuid(1, 2, 3, 4);
  EXPECT_EQ(Quest->FindNodeByGuid(FGuid(1, 2, 3, 4)), A);
  EXPECT_EQ(Quest->FindNodeByGuid(FGuid(1, 2, 3, 5)), nullptr);
}

TEST_F(QuestGraph, OutgoingSlotsOutsideTheNodeAreEmpty) {
  auto* A = Builder.AddNode<UQD_QuestVerbNode>();
  auto* B = Builder.AddNode<UQD_QuestVerbNode>();
  // A verb node has a single slot from the start, so index 0 is valid but empty until something is
  // linked, while -1 and 1 lie outside and give an empty list too.
  EXPECT_EQ(Num(A->OutgoingNodes), 1);
  EXPECT_TRUE(A->GetOutgoingNodes(0).empty());
  Builder.Link(A, B);
  EXPECT_THAT(A->GetOutgoingNodes(0), ElementsAre(B));
  EXPECT_TRUE(A->GetOutgoingNodes(-1).empty());
  EXPECT_TRUE(A->GetOutgoingNodes(1).empty());
}

TEST_F(QuestGraph, WalkOffersPredecessorsOnceAndStopsOnlyTheRefusedBranch) {
  // D <- B <- A, D <- C <- A, and a cycle A <- D.
  auto* A = Builder.AddNode<UQD_QuestVerbNode>(FName("A"));
  auto* B = Builder.AddNode<UQD_QuestVerbNode>(FName("B"));
  auto* C = Builder.AddNode<UQD_QuestVerbNode>(FName("C"));
  auto* D = Builder.AddNode<UQD_QuestVerbNode>(FName("D"));
  // Predecessors are set directly, without Compile, so that the list can hold a null, which the
  // walk has to skip.
  D->IngoingNodes = {B, nullptr, C};
  B->IngoingNodes = {A};
  C->IngoingNodes = {A};
  A->IngoingNodes = {D};

  TArray<FString> Offered;
  D->WalkIngoingNodes([&](UQD_CommonGraphNode* N) {
    Offered.push_back(N->GetName());
    return true;
  });
  // The walk goes depth first: B, then B's predecessor A, then C. A leads back to D, but the node
  // the walk began at is not offered, and A is not offered again through C.
  EXPECT_THAT(Offered, ElementsAre("B", "A", "C"));

  // Refusing B cuts A off along B only: A is still reached through C.
  Offered.clear();
  D->WalkIngoingNodes([&](UQD_CommonGraphNode* N) {
    Offered.push_back(N->GetName());
    // Returning false keeps the walk from going past this node but does not end it, so C is still
    // offered. A was not marked as seen when B was refused, which is why it now comes after C.
    return N != B;
  });
  EXPECT_THAT(Offered, ElementsAre("B", "C", "A"));

  int32 Calls = 0;
  auto* Lone = Builder.AddNode<UQD_QuestVerbNode>();
  // The comma expression counts the call and still returns true; a node without predecessors never
  // gets that far.
  Lone->WalkIngoingNodes([&](UQD_CommonGraphNode*) { return ++Calls, true; });
  EXPECT_EQ(Calls, 0);
}

TEST_F(QuestGraph, CompileFillsPredecessorsIdsAndTheStartAndEnd) {
  auto* Start = Builder.AddNode<UQD_QuestStartNode>(FName("Start"));
  auto* Verb = Builder.AddNode<UQD_QuestVerbNode>(FName("Verb"));
  auto* End = Builder.AddNode<UQD_QuestEndNode>(FName("End"));
  // Chain links each node to the next: Start to Verb, Verb to End. Predecessors are not read until
  // Compile has run.
  Builder.Chain({Start, Verb, End});
  EXPECT_EQ(Builder.Compile(), EQD_CompilationState::Compiled);
  EXPECT_EQ(Quest->StartNode.Get(), Start);
  EXPECT_EQ(Quest->GetEndNode(), End);
  EXPECT_THAT(End->IngoingNodes, ElementsAre(Verb));
  EXPECT_THAT(Verb->IngoingNodes, ElementsAre(Start));
  // Ids are derived from the quest tag and node name: the same on every machine.
  EXPECT_EQ(Verb->NodeID, FGuid::NewDeterministicGuid(Quest->GetQuestTag().ToString() + "/Verb"));
  EXPECT_NE(Verb->NodeID, Start->NodeID);
}

// Each case builds a small graph on its own asset and names the state that Compile must both
// return and store on the asset. Error is for graphs with a broken start, a loop of flow nodes or
// a link leaving the asset; a missing end only warns.
TEST_F(QuestGraph, CompileRefusesWhatTheRuntimeCannotWalk) {
  struct FCase {
    const char* Name;
    std::function<void(FQD_QuestGraphBuilder&)> Build;
    EQD_CompilationState Expected;
  };
  const FCase Cases[] = {
      {"no start", [](FQD_QuestGraphBuilder& B) { B.AddNode<UQD_QuestEndNode>(); }, EQD_CompilationState::Error},
      {"two starts",
       [](FQD_QuestGraphBuilder& B) {
         // This graph has no end either, which alone would give Warning, so the outcome also shows
         // that an error outranks a warning.
         B.AddNode<UQD_QuestStartNode>();
         B.AddNode<UQD_QuestStartNode>();
       },
       EQD_CompilationState::Error},
      {"no end", [](FQD_QuestGraphBuilder& B) { B.AddNode<UQD_QuestStartNode>(); }, EQD_CompilationState::Warning},
      {"flow cycle",
       [](FQD_QuestGraphBuilder& B) {
         B.AddNode<UQD_QuestStartNode>();
         B.AddNode<UQD_QuestEndNode>();
         auto* F1 = B.AddNode<UQD_QuestFlowNode>();
         auto* F2 = B.AddNode<UQD_QuestFlowNode>();
         // Neither flow node is linked from the start, so the cycle must be found by looking at
         // all nodes and not just at those the start can reach.
         B.Chain({F1, F2, F1});
       },
       EQD_CompilationState::Error},
      {"link outside",
       [](FQD_QuestGraphBuilder& B) {
         auto* S = B.AddNode<UQD_QuestStartNode>();
         B.AddNode<UQD_QuestEndNode>();
         // The target is created without the builder, so it is not among the asset's nodes.
         B.Link(S, NewObject<UQD_QuestVerbNode>());
       },
       EQD_CompilationState::Error},
      {"verb cycle is fine",
       [](FQD_QuestGraphBuilder& B) {
         auto* S = B.AddNode<UQD_QuestStartNode>();
         auto* V1 = B.AddNode<UQD_QuestVerbNode>();
         auto* V2 = B.AddNode<UQD_QuestVerbNode>();
         B.AddNode<UQD_QuestEndNode>();
         // V1 leads to V2 and back to V1. A loop through verbs is accepted, and so is an End that
         // nothing links to.
         B.Chain({S, V1, V2, V1});
       },
       EQD_CompilationState::Compiled},
  };
  for (const FCase& Case : Cases) {
    // A new asset for each case keeps nodes from one graph out of the next.
    UQD_QuestAsset* Asset = FQD_QuestGraphBuilder::NewQuest(QuestTest::Tag("Compile"));
    FQD_QuestGraphBuilder B(Asset);
    Case.Build(B);
    EXPECT_EQ(B.Compile(), Case.Expected) << Case.Name;
    EXPECT_EQ(Asset->CompilationState, Case.Expected) << Case.Name;
  }
}

// Wraps a list of node objects in the envelope of a quest asset. The caller supplies the nodes
// already separated by commas, without the surrounding brackets. The text claims to be Compiled
// whatever the nodes are, so a refusal has to come from the loader's own checks.
FString Document(const FString& Nodes, const FString& Tag = "QuestTest.Doc") {
  return R"({"Class": "/Script/KestruneGame.QD_QuestAsset", "Properties": {"QuestTag": {"TagName": ")" + Tag +
         R"("}, "QuestName": "Doc", "CompilationState": "Compiled"}, "Nodes": [)" + Nodes + "]}";
}

TEST_F(QuestGraph, ADocumentBuildsACompiledGraph) {
  // Called for its effect alone: the tag has to be known before a document may name it, as the
  // unknown tag case of the next test shows.
  QuestTest::Tag("Doc");
  const FString Text = Document(R"(
    {"Name": "Start", "Class": "/Script/KestruneGame.QD_QuestStartNode", "Next": ["Chop"],
     "Properties": {"Triggers": [{"Class": "/Script/KestruneGame.QD_QuestStartTrigger_FinishedQuest",
                                  "Properties": {"QuestTag": {"TagName": "QuestTest.Doc"}}}]}},
    {"Name": "Chop", "Class": "/Script/KestruneGame.QD_QuestVerbNode", "Next": ["Join"],
     "Properties": {"VerbTitle": "Chop", "Verb": {"Class": "/Script/KestruneGame.QD_QuestVerb_CountEvents"}}},
    {"Name": "Join", "Class": "/Script/KestruneGame.QD_QuestFlowNode", "Next": ["End"],
     "Properties": {"QuestFlowType": "Or"}},
    {"Name": "End", "Class": "/Script/KestruneGame.QD_QuestEndNode"})");
  FString Error;
  auto* Asset = Cast<UQD_QuestAsset>(FDataAssetLoader::LoadAssetFromText("/Game/QuestTests/QA_Doc.QA_Doc", Text, &Error));
  ASSERT_NE(Asset, nullptr) << Error;
  EXPECT_EQ(Asset->CompilationState, EQD_CompilationState::Compiled);
  // Nodes keep the order of the document: 0 is Start, 1 Chop, 2 Join, 3 End. The checks below
  // index by it.
  ASSERT_EQ(Num(Asset->AllNodes), 4);
  auto* Chop = Cast<UQD_QuestVerbNode>(Asset->AllNodes[1].Get());
  ASSERT_NE(Chop, nullptr);
  ASSERT_NE(Chop->Verb.Get(), nullptr);
  // Instanced members are owned by their node, so they find their node and asset.
  EXPECT_EQ(Chop->Verb->GetVerbNode(), Chop);
  EXPECT_EQ(Chop->Verb->GetQuestAsset(), Asset);
  EXPECT_EQ(Chop->GetFirstOutgoingFlowNode(), Asset->AllNodes[2].Get());
  EXPECT_EQ(Cast<UQD_QuestFlowNode>(Asset->AllNodes[2].Get())->QuestFlowType, EQD_QuestFlowType::Or);
  EXPECT_EQ(Asset->GetObjectiveName(Chop->NodeID).ToString(), "Chop");
  // The start node is not an objective, so its id gives an empty name instead of failing.
  EXPECT_TRUE(Asset->GetObjectiveName(Asset->StartNode->NodeID).IsEmpty());
  // The id takes its name from the quest tag, not from the asset name QA_Doc.
  EXPECT_EQ(Asset->GetPrimaryAssetId(), FPrimaryAssetId("VexleyQuestAsset", "QuestTest.Doc"));
  // The standalone flag keeps an object alive without references, so it is cleared before the
  // asset is given up to the garbage collector.
  Asset->ClearFlags(RF_Standalone);
  Asset->MarkAsGarbage();
}

TEST_F(QuestGraph, HostileDocumentsAreRefusedWholeWithOneErrorNamingTheAsset) {
  QuestTest::Tag("Doc");
  // Leaves S linked to F1, which the case using this prefix must define; the list is left open for
  // more nodes.
  const FString Start = R"({"Name": "S", "Class": "/Script/KestruneGame.QD_QuestStartNode", "Next": ["F1"]},
                           {"Name": "E", "Class": "/Script/KestruneGame.QD_QuestEndNode"})";
  // One level of nesting: an And condition whose list is left open for the next. The tail closes
  // that list, the properties and the object.
  FString Deep = R"({"Class": "/Script/KestruneGame.QD_QuestStartCondition_And", "Properties": {"Conditions": [)";
  FString DeepTail = "]}}";
  FString Nested;
  // Forty openings followed by forty closings keep the brackets balanced, so the text is well
  // formed and only its depth is at fault.
  for (int32 I = 0; I < 40; ++I) Nested += Deep;
  for (int32 I = 0; I < 40; ++I) Nested += DeepTail;
  const struct {
    const char* Name;
    FString Text;
  } Cases[] = {
      {"unknown node class", Document(R"({"Name": "S", "Class": "/Script/KestruneGame.QD_NoSuchNode"})")},
      {"abstract node class", Document(R"({"Name": "S", "Class": "/Script/KestruneGame.QD_QuestBaseNode"})")},
      {"unknown verb class",
       Document(R"({"Name": "S", "Class": "/Script/KestruneGame.QD_QuestStartNode"},
                   {"Name": "V", "Class": "/Script/KestruneGame.QD_QuestVerbNode", "Properties": {"Verb": {"Class": "/Script/X.Y"}}})")},
      {"flow cycle", Document(Start + R"(,
                   {"Name": "F1", "Class": "/Script/KestruneGame.QD_QuestFlowNode", "Next": ["F2"]},
                   {"Name": "F2", "Class": "/Script/KestruneGame.QD_QuestFlowNode", "Next": ["F1"]})")},
      {"unknown link", Document(R"({"Name": "S", "Class": "/Script/KestruneGame.QD_QuestStartNode", "Next": ["Nowhere"]})")},
      {"duplicate name", Document(R"({"Name": "S", "Class": "/Script/KestruneGame.QD_QuestStartNode"},
                                     {"Name": "S", "Class": "/Script/KestruneGame.QD_QuestEndNode"})")},
      {"unknown tag", Document(R"({"Name": "S", "Class": "/Script/KestruneGame.QD_QuestStartNode"})", "QuestTest.NeverRegistered.X")},
      {"too deep", Document(R"({"Name": "S", "Class": "/Script/KestruneGame.QD_QuestStartNode", "Properties": {"StartConditions": [)" +
                            Nested + "]}}")},
  };
  int32 Index = 0;
  for (const auto& Case : Cases) {
    // Clearing for each case makes the count below cover this document alone.
    Log.Clear();
    const FString Path = FString::Printf("/Game/QuestTests/QA_Bad%d.QA_Bad%d", Index, Index);
    // The index moves on before the checks, hence the minus one below: the first case loads
    // QA_Bad0 and looks for that name when Index is already 1.
    ++Index;
    EXPECT_EQ(FDataAssetLoader::LoadAssetFromText(Path, Case.Text), nullptr) << Case.Name;
    EXPECT_EQ(Log.CountAtVerbosity(ELogVerbosity::Error), 1) << Case.Name;
    EXPECT_TRUE(Log.ContainsSubstring(FString::Printf("QA_Bad%d", Index - 1))) << Case.Name;
  }
}

TEST_F(QuestGraph, TheDefaultWorldChainLoadsCompiled) {
  for (const char* Name : {"QA_GatherResources", "QA_CraftTool", "QA_FindLostDruvel"}) {
    // Asset paths repeat the name, as package and then object:
    // /Game/Quests/QA_CraftTool.QA_CraftTool.
    const FString Path = FString::Printf("/Game/Quests/%s.%s", Name, Name);
    auto* Asset = Cast<UQD_QuestAsset>(FDataAssetLoader::LoadAsset(Path));
    ASSERT_NE(Asset, nullptr) << Name;
    EXPECT_EQ(Asset->CompilationState, EQD_CompilationState::Compiled) << Name;
    EXPECT_NE(Asset->GetEndNode(), nullptr) << Name;
  }
}

}  // namespace
