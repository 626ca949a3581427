// Dialogues between a server and its clients: creation checks, lines, choices and revisions,
// locks, interrupt and resume, the end of a dialogue, and two dialogues of one asset.

#include <gtest/gtest.h>

#include "Core/Logging.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Dialogue/QD_DialogueGraphBuilder.h"
#include "KestruneGame/Dialogue/QD_DialogueInstance.h"
#include "KestruneGame/Dialogue/QD_DialogueSubsystem.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_DialogueParticipantInterface.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/NetTestFixture.h"
#include "World/World.h"

// Plays dialogues on a server with two clients and checks both what the server decides and what
// the clients then see. The classes at the top stand in for game content: a tagged actor to talk
// to, actions that count or defer, a condition with a settable answer and a listener that records
// events. The fixture wires a dialogue graph by hand, starts the network and spawns the
// participant. Tests then move a dialogue by passing a choice with a revision, and an accepted
// step makes the old revision stale. The last tests use no network and check rules directly.
class ADialogueTestParticipant : public AActor, public IQD_DialogueParticipantInterface {
  QD_CLASS(ADialogueTestParticipant, AActor)
  ADialogueTestParticipant() {
    // Clients need their own copy of the participant, and constant relevance keeps that copy alive
    // wherever the player's view is.
    bReplicates = true;
    bAlwaysRelevant = true;
  }
  FGameplayTag GetParticipantTag() const override { return Tag; }
  FGameplayTag Tag;
};
// The tag is set after spawning, so it has to replicate for a client's copy to answer with the
// same tag as the server's.
QD_IMPLEMENT_CLASS(ADialogueTestParticipant, KestruneGameTests) { QD_PROPERTY(R, Tag).Replicated(); }

// Continues each dialogue it was applied to when told, through the instance it was given.
class UDialogueTestDelayedAction : public UQD_DialogueDelayedAction {
  QD_CLASS(UDialogueTestDelayedAction, UQD_DialogueDelayedAction)
  void ApplyAction(const FQD_DialogueContext& Context, AQD_DialogueInstance* Instance) override {
    Super::ApplyAction(Context, Instance);
    // The instance is captured here and not stored on the action, because one action object serves
    // every dialogue of its asset. The pointer is weak, so a callback that outlives its dialogue
    // does nothing.
    Pending.push_back([Instance = TWeakObjectPtr<AQD_DialogueInstance>(Instance)] {
      if (AQD_DialogueInstance* Target = Instance.Get()) Target->AdvanceDialogue(0, false);
    });
  }
  // Holds the callbacks in the order the dialogues reached the node. Running one does not remove
  // it, so an index stays valid afterwards.
  TArray<std::function<void()>> Pending;
};
QD_IMPLEMENT_CLASS(UDialogueTestDelayedAction, KestruneGameTests) {}

class UDialogueTestAction : public UQD_DialogueAction {
  QD_CLASS(UDialogueTestAction, UQD_DialogueAction)
  void ApplyAction(const FQD_DialogueContext&) override { ++Applied; }
  // Tells an action that ran once from one that was skipped or ran twice.
  int32 Applied = 0;
};
QD_IMPLEMENT_CLASS(UDialogueTestAction, KestruneGameTests) {}

// Writes down the name of each broadcast in order of arrival, so comparing one list shows which
// events fired and also that no other recorded event did.
class UDialogueTestListener : public UObject {
  QD_CLASS(UDialogueTestListener, UObject)
  void OnInterrupted(AQD_DialogueInstance* Instance) { Events.push_back("Interrupted"); }
  void OnFinished(AQD_DialogueInstance* Instance) { Events.push_back("Finished"); }
  TArray<FString> Events;
};
QD_IMPLEMENT_CLASS(UDialogueTestListener, KestruneGameTests) {
  // Dynamic delegates call their handlers through reflection, so both functions have to be
  // registered here before AddDynamic can bind them.
  QD_FUNCTION(R, OnInterrupted, FUNC_Native, {"Instance"});
  QD_FUNCTION(R, OnFinished, FUNC_Native, {"Instance"});
}

// Answers as it was told and counts how often it was asked. The count lets a test prove that a
// composite stopped before reaching it.
class UDialogueTestCondition : public UQD_DialogueCondition {
  QD_CLASS(UDialogueTestCondition, UQD_DialogueCondition)
  bool DoesConditionPass(const FQD_DialogueContext&) const override {
    ++Evaluations;
    return bPass;
  }
  bool bPass = true;
  // Mutable because DoesConditionPass is const and still has to count.
  mutable int32 Evaluations = 0;
};
QD_IMPLEMENT_CLASS(UDialogueTestCondition, KestruneGameTests) {}

namespace {

FText Text(const char* S) { return FText::FromString(S); }

// Each test gets its own graph, network and NPC. The package and the asset have the same names
// every time, so TearDown has to give them up before the next SetUp creates them again.
class DialogueNet : public ::testing::Test {
 protected:
  void SetUp() override {
    Elder = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("Dialogue.Participant.Elder"));
    // No node uses this tag. It serves as the wrong tag when the creation test makes the expected
    // participant go missing.
    Player = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("Dialogue.Participant.Player"));
    // Start -> Greeting (two lines, three choices) -> slot i: Answer i; Answer 0 -> Delayed -> Farewell.
    Package = CreatePackage("/Game/DialogueTests/DA_Greeting");
    Dialogue = NewObject<UQD_Dialogue>(Package, FName("DA_Greeting"));
    // Standalone keeps the asset alive without anything referring to it, and public lets objects
    // outside its package refer to it.
    Dialogue->SetFlags(RF_Public | RF_Standalone);
    auto* Start = Add<UQD_DialogueStartNode>("Start");
    Greeting = AddContent("Greeting", {"Hello there.", "What brings you?"});
    // A choice's index is also the output slot it takes: "Stone" is choice 1 and leads through
    // slot 1 to Answer1.
    Greeting->Choices = {{Text("Wood")}, {Text("Stone")}, {Text("Nothing")}};
    // ResumeDialogue comes back to this node after an interrupt, and the resume test depends on
    // that.
    Greeting->bReentryNode = true;
    Link(Start, Greeting);
    for (int32 I = 0; I < 3; ++I) {
      Answers.push_back(AddContent(FString::Printf("Answer%d", I).c_str(), {"Mm."}));
      // One answer for each slot, so the node a dialogue lands on tells which choice it took.
      Link(Greeting, Answers[I], I);
    }
    Delayed = Add<UQD_DialogueDelayedActionNode>("Wait");
    // There is one action object for the whole asset, so two dialogues waiting at this node share
    // it. The test with two dialogues is built on this.
    Action = NewObject<UDialogueTestDelayedAction>(Delayed);
    Delayed->Actions = {Action};
    Farewell = AddContent("Farewell", {"Farewell."});
    // Only Answer0 gets a way on. Answer1 and Answer2 keep an empty output, so advancing past
    // their single line finishes the dialogue.
    Link(Answers[0], Delayed);
    Link(Delayed, Farewell);
    Dialogue->StartNode = Start;
    // The NPC has to carry this tag, or the subsystem refuses to create the dialogue.
    Dialogue->ExpectedParticipants.AddTag(Elder);
    // This graph never goes through a compile step, so its state is set by hand. Creation would
    // otherwise be refused, as the case with the Warning state shows.
    Dialogue->CompilationState = EQD_CompilationState::Compiled;

    Net = std::make_unique<FNetTestFixture>(FNetTestOptions{.NumClients = 2});
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with the pointers
    // below unset.
    ASSERT_TRUE(Net->Start());
    Server = Net->GetServerWorld();
    Subsystem = Server->GetSubsystem<UQD_DialogueSubsystem>();
    NPC = Server->SpawnActor<ADialogueTestParticipant>();
    NPC->Tag = Elder;
  }
  void TearDown() override {
    // The worlds go first, while the asset that their dialogues point to is still intact. The
    // asset loses its flag and is marked as garbage only after that.
    Net.reset();
    Dialogue->ClearFlags(RF_Standalone);
    Dialogue->MarkAsGarbage();
    Package->MarkAsGarbage();
  }
  // The order of the calls fixes each node's place in AllNodes: Start is 0, Greeting 1, the
  // answers 2 to 4, Wait 5 and Farewell 6.
  template <class T>
  T* Add(const char* Name) {
    auto* Node = NewObject<T>(Dialogue, FName(Name));
    Dialogue->AllNodes.push_back(Node);
    return Node;
  }
  // Several texts become several lines of one node. Greeting has two, so it takes one advance
  // inside the node before its choices are open.
  UQD_DialogueContentNode* AddContent(const char* Name, std::initializer_list<const char*> Lines) {
    auto* Node = Add<UQD_DialogueContentNode>(Name);
    Node->Speaker = Elder;
    for (const char* L : Lines) Node->Lines.push_back({Text(L), {}, {}});
    return Node;
  }
  // Records the edge on both nodes, so that it can be followed either way. The slot list grows
  // when needed: with one slot present and Slot 2, the test 1 <= 2 resizes it to three, and slot 1
  // stays empty until something is linked there.
  static void Link(UQD_CommonGraphNode* From, UQD_CommonGraphNode* To, int32 Slot = 0) {
    if (Num(From->OutgoingNodes) <= Slot) From->OutgoingNodes.resize(Slot + 1);
    From->OutgoingNodes[Slot].OutgoingNodes.push_back(To);
    To->IngoingNodes.push_back(From);
  }
  // Gives null when the subsystem refuses, which the creation test uses with a spoiled asset or
  // tag. The client index picks the player controller and with it the client that may drive the
  // dialogue.
  AQD_DialogueInstance* Create(int32 ClientIndex = 0) {
    return Subsystem->CreateDialogueInstance(Dialogue, AQD_DialogueInstance::StaticClass(),
                                             Net->GetServerPlayerController(ClientIndex), {NPC});
  }
  // Started and speaking the greeting's last line.
  AQD_DialogueInstance* AtLastGreetingLine(int32 ClientIndex = 0) {
    AQD_DialogueInstance* I = Create(ClientIndex);
    EXPECT_TRUE(I && I->StartDialogue());
    // The revision is read again for each call, because the step before made the earlier one
    // stale.
    EXPECT_TRUE(I->RegisterChoice(0, I->GetState().Revision, false));
    EXPECT_TRUE(I->RegisterChoice(0, I->GetState().Revision, false));
    return I;
  }

  // Messages pile up during a test, so a check that counts errors has to call Clear first.
  FLogCapture Log;
  FGameplayTag Elder, Player;
  UPackage* Package = nullptr;
  UQD_Dialogue* Dialogue = nullptr;
  UQD_DialogueContentNode* Greeting = nullptr;
  // The index equals the choice that leads to the answer.
  TArray<UQD_DialogueContentNode*> Answers;
  UQD_DialogueDelayedActionNode* Delayed = nullptr;
  UDialogueTestDelayedAction* Action = nullptr;
  UQD_DialogueContentNode* Farewell = nullptr;
  // Owns the worlds. Server, Subsystem and NPC point into them and must not be used once TearDown
  // has reset this.
  std::unique_ptr<FNetTestFixture> Net;
  UWorld* Server = nullptr;
  UQD_DialogueSubsystem* Subsystem = nullptr;
  ADialogueTestParticipant* NPC = nullptr;
};

// Each request has to return null and log its own message as the single error. Several cases pass
// no player controller and still expect just that one message, so a null controller must not be
// reported on top.
TEST_F(DialogueNet, CreationIsRefusedWithOneErrorForEachUnsoundRequest) {
  // The request is stored as a function so that it runs inside the loop, after the log is cleared,
  // and not while the table is being built.
  struct FCase {
    FString Message;
    std::function<AQD_DialogueInstance*()> Create;
  };
  // A plain actor without the participant interface. Its name is part of an expected message, so
  // it has to exist before the table does.
  auto* Stranger = Server->SpawnActor<AActor>();
  const TArray<FCase> Cases = {
      {"Cannot create a dialogue instance with invalid class.",
       [&] { return Subsystem->CreateDialogueInstance(Dialogue, AActor::StaticClass(), nullptr, {NPC}); }},
      {"Cannot create a dialogue instance on a client.",
       [&] {
         return Net->GetClientWorld(0)->GetSubsystem<UQD_DialogueSubsystem>()->CreateDialogueInstance(
             Dialogue, AQD_DialogueInstance::StaticClass(), nullptr, {NPC});
       }},
      {"Trying to start a dialogue with no dialogue specified",
       [&] { return Subsystem->CreateDialogueInstance(nullptr, AQD_DialogueInstance::StaticClass(), nullptr, {NPC}); }},
      {"Trying to start a dialogue [DA_Greeting] with no participants specified",
       [&] { return Subsystem->CreateDialogueInstance(Dialogue, AQD_DialogueInstance::StaticClass(), nullptr, {}); }},
      {"Trying to start a dialogue [DA_Greeting], but it is not validly compiled",
       [&] {
         // Spoils the shared asset for this one call and restores it before returning, because the
         // cases that follow use the same asset.
         Dialogue->CompilationState = EQD_CompilationState::Warning;
         AQD_DialogueInstance* I = Create();
         Dialogue->CompilationState = EQD_CompilationState::Compiled;
         return I;
       }},
      {"Trying to start a dialogue [DA_Greeting], but we contain a participant [" + Stranger->GetName() +
           "] that does not implement IQD_DialogueParticipantInterface",
       [&] { return Subsystem->CreateDialogueInstance(Dialogue, AQD_DialogueInstance::StaticClass(), nullptr, {NPC, Stranger}); }},
      {"Trying to start a dialogue [DA_Greeting], but we're missing participants that the dialogue expects.",
       [&] {
         // The NPC is still a proper participant but now answers to another tag, so the Elder that
         // the asset expects is absent.
         NPC->Tag = Player;
         AQD_DialogueInstance* I = Create();
         NPC->Tag = Elder;
         return I;
       }},
  };
  for (const FCase& Case : Cases) {
    // Without this the count below would include the errors of earlier cases.
    Log.Clear();
    EXPECT_EQ(Case.Create(), nullptr) << Case.Message;
    EXPECT_TRUE(Log.Contains(Case.Message)) << Case.Message;
    EXPECT_EQ(Log.CountAtVerbosity(ELogVerbosity::Error), 1) << Case.Message;
  }
  // After seven refusals the NPC must not be registered with any dialogue.
  EXPECT_EQ(Subsystem->GetDialogueInstanceForActor(NPC), nullptr);
}

// Plays the greeting once for each choice with a fresh dialogue. Calls that must be refused are
// mixed in on the way, and state is compared around them to show that they left no trace.
TEST_F(DialogueNet, ChoicesTakeTheirSlotsOnTheLastLineAndStaleRequestsChangeNothing) {
  for (int32 Choice = 0; Choice < 3; ++Choice) {
    AQD_DialogueInstance* I = Create();
    ASSERT_NE(I, nullptr);
    EXPECT_TRUE(I->StartDialogue());
    EXPECT_FALSE(I->StartDialogue());
    EXPECT_TRUE(Log.Contains("Trying to start a dialogue [DA_Greeting] while it is already active"));
    // Kept beyond the next step on purpose, so that the second call with it is one step out of
    // date.
    const int64 Seen = I->GetState().Revision;
    EXPECT_TRUE(I->RegisterChoice(0, Seen, false));
    EXPECT_FALSE(I->RegisterChoice(0, Seen, false)) << "stale revision";
    EXPECT_FALSE(I->RegisterChoice(1, I->GetState().Revision, false)) << "choices are offered only with the last line";
    EXPECT_TRUE(I->RegisterChoice(0, I->GetState().Revision, false));
    ASSERT_EQ(I->GetCurrentDialogueLine().Choices.size(), 3u);
    // A copy, so the comparisons below see the values from before the refused calls.
    const FQD_DialogueState Before = I->GetState();
    // With three choices the range is 0 to 2, so 3 and -1 are the nearest values outside it on
    // either side.
    EXPECT_FALSE(I->RegisterChoice(3, Before.Revision, false));
    EXPECT_FALSE(I->RegisterChoice(-1, Before.Revision, false));
    EXPECT_EQ(I->GetState().Revision, Before.Revision);
    EXPECT_EQ(I->GetState().SpeakingLineIndex, 1);
    // The revision from before the two refusals still works, so neither of them used it up.
    EXPECT_TRUE(I->RegisterChoice(Choice, Before.Revision, false));
    EXPECT_EQ(I->GetCurrentNode(), Answers[Choice]) << Choice;
    EXPECT_EQ(I->GetState().SpeakingLineIndex, 0);
    // Ends this dialogue before the next pass creates another with the same NPC and controller.
    I->AbortDialogue();
  }
}

TEST_F(DialogueNet, TheOwningClientDrivesTheDialogueAndEveryClientPresentsTheSameLine) {
  AQD_DialogueInstance* I = Create(0);
  ASSERT_TRUE(I->StartDialogue());
  // The replicas looked up below exist only once the server has had ticks to send the new actor.
  Net->Tick(3);
  auto* Owner = Net->FindReplica(0, I);
  auto* Other = Net->FindReplica(1, I);
  ASSERT_TRUE(Owner && Other);
  TArray<FString> OwnerLines, OtherLines;
  // Reads the two replicas and not the server's instance, so the lists show what replication
  // delivered.
  auto Record = [&] {
    OwnerLines.push_back(Owner->GetCurrentDialogueLine().Line.Line.ToString());
    OtherLines.push_back(Other->GetCurrentDialogueLine().Line.Line.ToString());
  };

  Owner->Server_AdvanceDialogue(0, Owner->GetState().Revision, false);
  Net->Tick(3);
  Record();
  Other->Server_AdvanceDialogue(0, Other->GetState().Revision, false);  // not its dialogue
  Owner->Server_AdvanceDialogue(0, Owner->GetState().Revision - 1, false);  // stale
  Net->Tick(3);
  // Neither the other client's request nor the stale one got through. Had either been accepted,
  // the index would now be 1.
  EXPECT_EQ(I->GetState().SpeakingLineIndex, 0);
  Owner->Server_AdvanceDialogue(0, Owner->GetState().Revision, false);
  Net->Tick(3);
  Record();
  // The greeting is at its last line, so 2 no longer means going on but picks slot 2.
  Owner->Server_AdvanceDialogue(2, Owner->GetState().Revision, false);
  Net->Tick(3);
  EXPECT_EQ(I->GetCurrentNode(), Answers[2]);
  Record();
  const TArray<FString> Expected = {"Hello there.", "What brings you?", "Mm."};
  EXPECT_EQ(OwnerLines, Expected);
  EXPECT_EQ(OtherLines, Expected);
  // A line carries the revision it belongs to, and a client needs the current one for its next
  // choice to be accepted.
  EXPECT_EQ(Owner->GetCurrentDialogueLine().Revision, I->GetState().Revision);
}

TEST_F(DialogueNet, AnEmptyOutputSlotFinishesAndTheActorIsGoneTenSecondsLater) {
  AQD_DialogueInstance* I = AtLastGreetingLine();
  ASSERT_TRUE(I->RegisterChoice(1, I->GetState().Revision, false));
  Net->Tick(3);
  // Client 1 does not own this dialogue, and its replica has to end and disappear all the same.
  auto* Replica = Net->FindReplica(1, I);
  ASSERT_NE(Replica, nullptr);
  EXPECT_EQ(Subsystem->GetDialogueInstanceForActor(NPC), I);
  // False does not mean that nothing happened: no next node was reached, and the dialogue ended
  // because of it.
  EXPECT_FALSE(I->RegisterChoice(0, I->GetState().Revision, false)) << "Answer1 has no successor";
  EXPECT_TRUE(I->HasEnded());
  // The actor still exists at this point, but a dialogue that has ended is no longer found through
  // its participants.
  EXPECT_EQ(Subsystem->GetDialogueInstanceForActor(NPC), nullptr);
  Net->Tick(3);
  EXPECT_TRUE(Replica->HasEnded());
  // The raw pointers must not be followed once the actors are destroyed, so the later checks go
  // through weak ones.
  TWeakObjectPtr<AQD_DialogueInstance> Weak(I), WeakReplica(Replica);
  // Taking 60 ticks as a second, the 3 ticks since the end and these 540 make about 9.05 seconds.
  // The 70 that follow bring it to 613 ticks, about 10.2 seconds, so the two checks lie on either
  // side of ten.
  Net->Tick(9 * 60);
  EXPECT_TRUE(Weak.IsValid()) << "still there before ten seconds";
  Net->Tick(70);
  // Weak.Get() may give null or an actor marked for destruction, and IsValid counts both as gone.
  EXPECT_FALSE(IsValid(Weak.Get()));
  EXPECT_FALSE(IsValid(WeakReplica.Get()));
}

TEST_F(DialogueNet, TwoDialoguesOfOneAssetEachAdvanceOnlyTheirOwn) {
  AQD_DialogueInstance* First = AtLastGreetingLine(0);
  AQD_DialogueInstance* Second = AtLastGreetingLine(1);
  ASSERT_TRUE(First->RegisterChoice(0, First->GetState().Revision, false));
  ASSERT_TRUE(Second->RegisterChoice(0, Second->GetState().Revision, false));
  // Leaves Answer0's only line and stops at the delayed node. First arrives before Second, so
  // Pending[0] belongs to First and Pending[1] to Second.
  ASSERT_TRUE(First->RegisterChoice(0, First->GetState().Revision, false));
  ASSERT_TRUE(Second->RegisterChoice(0, Second->GetState().Revision, false));
  ASSERT_EQ(First->GetCurrentNode(), Delayed);
  ASSERT_EQ(Second->GetCurrentNode(), Delayed);
  ASSERT_EQ(Action->Pending.size(), 2u);
  EXPECT_EQ(Subsystem->GetDialogueInstanceForActor(NPC), First) << "the older dialogue";

  Action->Pending[0]();
  EXPECT_EQ(First->GetCurrentNode(), Farewell);
  EXPECT_EQ(Second->GetCurrentNode(), Delayed) << "the shared action's last instance is Second, yet First moved";
  Action->Pending[1]();
  EXPECT_EQ(Second->GetCurrentNode(), Farewell);
}

TEST_F(DialogueNet, LocksInterruptAndResume) {
  AQD_DialogueInstance* I = AtLastGreetingLine();
  // Locking twice under one name makes a single lock, so the one unlock below opens the dialogue.
  // If locks were counted, DialogueLocks would still hold an entry.
  I->LockDialogue("Sequence");
  I->LockDialogue("Sequence");
  // Choice and revision are both valid here, so the lock alone is why this is refused.
  EXPECT_FALSE(I->RegisterChoice(0, I->GetState().Revision, false));
  I->UnlockDialogue("Sequence");
  EXPECT_TRUE(I->DialogueLocks.empty());

  EXPECT_TRUE(I->InterruptDialogue());
  EXPECT_FALSE(I->InterruptDialogue());
  EXPECT_TRUE(Log.Contains("Trying to interrupt a dialogue [DA_Greeting] while it is not active"));
  Net->Tick(3);
  EXPECT_TRUE(Net->FindReplica(0, I)->IsInterrupted());
  EXPECT_TRUE(I->ResumeDialogue());
  EXPECT_EQ(I->GetCurrentNode(), Greeting) << "the re-entry node restarts";
  EXPECT_EQ(I->GetState().SpeakingLineIndex, 0);
  EXPECT_TRUE(I->IsActive());
  // Clears the started state, which is what lets StartDialogue succeed a second time on the same
  // instance.
  I->ResetDialogue();
  EXPECT_FALSE(I->HasStarted());
  EXPECT_TRUE(I->StartDialogue()) << "a reset dialogue starts again";
}

TEST_F(DialogueNet, TheDefaultWorldOfferPlaysToItsQuitNodeOnServerAndClient) {
  // Plays a stored asset in place of the graph from SetUp, so a change to its lines or choices has
  // to be matched in the choices and texts below.
  auto* Offer = Cast<UQD_Dialogue>(FDataAssetLoader::LoadAsset("/Game/Dialogue/DA_GatherResourcesOffer.DA_GatherResourcesOffer"));
  ASSERT_NE(Offer, nullptr);
  auto* Druvel = Server->SpawnActor<ADialogueTestParticipant>();
  // RequestGameplayTag looks up a tag that has to be registered already, whereas the fixture adds
  // its own.
  Druvel->Tag = UGameplayTagsManager::Get().RequestGameplayTag(FName("Character.Druvel.Player"));
  EXPECT_EQ(Subsystem->CreateDialogueInstance(Offer, AQD_DialogueInstance::StaticClass(), Net->GetServerPlayerController(0), {NPC}),
            nullptr)
      << "the Druvel who speaks is missing";
  AQD_DialogueInstance* I =
      Subsystem->CreateDialogueInstance(Offer, AQD_DialogueInstance::StaticClass(), Net->GetServerPlayerController(0), {Druvel});
  ASSERT_NE(I, nullptr);
  ASSERT_TRUE(I->StartDialogue());
  TArray<FString> Heard;
  Net->Tick(3);
  auto* Replica = Net->FindReplica(0, I);
  ASSERT_NE(Replica, nullptr);
  // Three advances bring three lines: 0 the first, 0 the second, and 1 takes the choice that leads
  // to "The cold will not wait for long." The revision comes from the replica, so each turn needs
  // its ticks before the next can be valid.
  for (int32 Choice : {0, 0, 1}) {
    Replica->Server_AdvanceDialogue(Choice, Replica->GetState().Revision, false);
    Net->Tick(3);
    Heard.push_back(Replica->GetCurrentDialogueLine().Line.Line.ToString());
  }
  EXPECT_EQ(Heard, (TArray<FString>{"The camp is bare, and the night will be cold.", "Five logs and three stones would see us through.",
                                     "The cold will not wait for long."}));
  Replica->Server_AdvanceDialogue(0, Replica->GetState().Revision, false);
  Net->Tick(3);
  EXPECT_TRUE(I->HasEnded());
  EXPECT_TRUE(Replica->HasEnded());
}

TEST_F(DialogueNet, ChainedActionsRunInOneAdvanceAndABlockedBranchLeavesTheDialogueInPlace) {
  auto* Chained = NewObject<UQD_Dialogue>(Package, FName("DA_Chained"));
  FQD_DialogueGraphBuilder B(Chained);
  // Nodes are numbered in the order they are added: Start 0, First 1, Second 2, Said 3, Barred 4.
  // The path {3} expected below therefore means Said alone.
  auto* Start = B.AddNode<UQD_DialogueStartNode>(FName("Start"));
  auto* First = B.AddNode<UQD_DialogueActionNode>(FName("First"));
  auto* Second = B.AddNode<UQD_DialogueActionNode>(FName("Second"));
  auto* Said = B.AddNode<UQD_DialogueContentNode>(FName("Said"));
  auto* Barred = B.AddNode<UQD_DialogueContentNode>(FName("Barred"));
  auto* FirstAction = NewObject<UDialogueTestAction>(First);
  auto* SecondAction = NewObject<UDialogueTestAction>(Second);
  First->Actions = {FirstAction};
  // The empty entry has to be passed over without stopping the chain.
  Second->Actions = {SecondAction, nullptr};
  Said->Speaker = Elder;
  Said->Lines = {{Text("Done."), {}, {}}};
  Barred->Lines = {{Text("Never."), {}, {}}};
  // Kept in a variable so that the test can open the branch later without building the graph
  // again.
  auto* Closed = NewObject<UDialogueTestCondition>(Barred);
  Closed->bPass = false;
  Barred->Condition = Closed;
  B.Link(Start, First);
  B.Link(First, Second);
  B.Link(Second, Said);
  B.Link(Said, Barred);
  ASSERT_EQ(B.Compile(), EQD_CompilationState::Compiled);

  AQD_DialogueInstance* I =
      Subsystem->CreateDialogueInstance(Chained, AQD_DialogueInstance::StaticClass(), Net->GetServerPlayerController(0), {NPC});
  ASSERT_TRUE(I && I->StartDialogue());
  // One advance leaves Start, runs both action nodes and stops at Said, the first node with a
  // line. Each action has to count exactly 1, as 2 would mean that its node ran twice.
  EXPECT_TRUE(I->RegisterChoice(0, I->GetState().Revision, false));
  EXPECT_EQ(FirstAction->Applied, 1);
  EXPECT_EQ(SecondAction->Applied, 1);
  EXPECT_EQ(I->GetCurrentNode(), Said);
  EXPECT_EQ(I->GetCurrentDialogueLine().Line.Line.ToString(), "Done.");
  EXPECT_EQ(I->GetState().DialoguePath, (TArray<int32>{3})) << "action nodes are not on the path";

  const int64 Revision = I->GetState().Revision;
  // A blocked way on differs from none at all. An empty slot finishes the dialogue, as Answer1
  // shows, while a slot whose only node fails its condition leaves the dialogue active on its
  // current line.
  EXPECT_FALSE(I->RegisterChoice(0, Revision, true));
  EXPECT_TRUE(Log.ContainsSubstring("unable to find a next node"));
  EXPECT_TRUE(I->IsActive());
  EXPECT_FALSE(I->HasEnded());
  EXPECT_EQ(I->GetCurrentNode(), Said);
  EXPECT_EQ(I->GetState().SpeakingLineIndex, 0);
  // The condition is asked again at the next advance, so the same choice passes without a restart.
  Closed->bPass = true;
  EXPECT_TRUE(I->RegisterChoice(0, I->GetState().Revision, false));
  EXPECT_EQ(I->GetCurrentNode(), Barred);
}

TEST_F(DialogueNet, AClientSeeingAnInterruptedAndFinishedStateRaisesOnlyTheFinish) {
  AQD_DialogueInstance* I = AtLastGreetingLine();
  Net->Tick(3);
  auto* Replica = Net->FindReplica(0, I);
  ASSERT_NE(Replica, nullptr);
  auto* Listener = NewObject<UDialogueTestListener>();
  // Bound on the client's replica and not on the server's instance, so the events recorded come
  // from replicated state.
  Replica->OnDialogueInterrupted.AddDynamic(Listener, &UDialogueTestListener::OnInterrupted);
  Replica->OnDialogueFinished.AddDynamic(Listener, &UDialogueTestListener::OnFinished);
  // Both flags are written before the next tick, so the client receives them as one update. A tick
  // in between could deliver the interrupt by itself.
  I->State.bInterrupted = true;
  I->State.bFinished = true;
  I->State.bActive = false;
  // Stepped by hand, because writing the fields directly does not do it.
  ++I->State.Revision;
  Net->Tick(3);
  EXPECT_EQ(Listener->Events, (TArray<FString>{"Finished"}));
  EXPECT_TRUE(Replica->HasEnded());
}

TEST(DialogueRules, ConditionsAndNextNodes) {
  auto* Dialogue = NewObject<UQD_Dialogue>();
  auto Cond = [&](bool bPass) {
    auto* C = NewObject<UDialogueTestCondition>(Dialogue);
    C->bPass = bPass;
    return C;
  };
  auto Composite = [&](EQD_DialogueConditionOperation Op, TArray<TObjectPtr<UQD_DialogueCondition>> Conditions) {
    auto* C = NewObject<UQD_DialogueConditionComposite>(Dialogue);
    C->Operation = Op;
    C->Conditions = std::move(Conditions);
    return C;
  };
  using Op = EQD_DialogueConditionOperation;
  const FQD_DialogueContext Context;
  // Would pass if asked, so only its counter can show that it was left alone. It stands behind a
  // failure in an All and behind a success in an Any, and the counter has to stay 0.
  UDialogueTestCondition* Unreached = Cond(true);
  struct FCase {
    const char* Name;
    UQD_DialogueCondition* Condition;
    bool bPasses;
  };
  // Malformed composites give false: an empty list, a Not over zero or two conditions, a null
  // element, an unknown operation. With an empty element, Any gives false although its first
  // condition passes, so the list has to be checked as a whole before a result is taken from it.
  // The nested case asks the same one level down. That check must not evaluate conditions, or
  // Unreached would be counted.
  const TArray<FCase> Cases = {
      {"All of pass, pass", Composite(Op::All, {Cond(true), Cond(true)}), true},
      {"All stops at a failure", Composite(Op::All, {Cond(false), Unreached}), false},
      {"All of none", Composite(Op::All, {}), false},
      {"Any of fail, pass, unreached", Composite(Op::Any, {Cond(false), Cond(true), Unreached}), true},
      {"Any of fail", Composite(Op::Any, {Cond(false)}), false},
      {"Not of fail", Composite(Op::Not, {Cond(false)}), true},
      {"Not of two", Composite(Op::Not, {Cond(false), Cond(false)}), false},
      {"an empty element", Composite(Op::Any, {Cond(true), nullptr}), false},
      {"an invalid nested composite", Composite(Op::Any, {Cond(true), Composite(Op::Not, {})}), false},
      {"an unknown operation", Composite(static_cast<Op>(7), {Cond(true)}), false},
  };
  for (const FCase& Case : Cases) EXPECT_EQ(Case.Condition->DoesConditionPass(Context), Case.bPasses) << Case.Name;
  EXPECT_EQ(Unreached->Evaluations, 0);

  auto* From = NewObject<UQD_DialogueContentNode>(Dialogue);
  auto* Blocked = NewObject<UQD_DialogueContentNode>(Dialogue);
  auto* Open = NewObject<UQD_DialogueContentNode>(Dialogue);
  auto* AlsoOpen = NewObject<UQD_DialogueContentNode>(Dialogue);
  Blocked->Condition = Cond(false);
  AlsoOpen->Condition = Cond(true);
  // A condition marked as garbage must not bar its node, so AlsoOpen is still expected among the
  // valid ones.
  AlsoOpen->Condition->MarkAsGarbage();
  // A new content node already has slot 0, so no resize is needed. Order inside the slot decides:
  // GetNextNode passes over Blocked and takes Open, the first that is allowed, while
  // GetValidNextNodes lists Open and AlsoOpen in that order.
  From->OutgoingNodes[0].OutgoingNodes = {Blocked, Open, AlsoOpen};
  EXPECT_EQ(From->GetNextNode(Context, 0), Open);
  EXPECT_EQ(From->GetValidNextNodes(Context, 0), (TArray<UQD_DialogueBaseNode*>{Open, AlsoOpen}));
  // Nothing was put into a slot 1, and -1 is no slot at all. Both have to give null and not read
  // outside the list.
  EXPECT_EQ(From->GetNextNode(Context, 1), nullptr);
  EXPECT_EQ(From->GetNextNode(Context, -1), nullptr);
}

TEST(DialogueRules, CharactersTakePartThroughTheParticipantInterface) {
  // Asks the classes and not objects, so no world or spawned character is needed.
  EXPECT_TRUE(AQD_CharacterBase::StaticClass()->ImplementsInterface(UQD_DialogueParticipantInterface::StaticClass()));
  EXPECT_TRUE(AQD_DialogueExampleParticipant::StaticClass()->ImplementsInterface(UQD_DialogueParticipantInterface::StaticClass()));
  EXPECT_FALSE(AQD_DialogueExampleParticipant::StaticClass()->CanBeInstantiated()) << "only subclasses are placed";
}

TEST(DialogueRules, SubtitleDurationFollowsTheReadingSpeed) {
  auto* Subsystem = NewObject<UQD_DialogueSubsystem>();
  const FText Thirty = FText::FromString(FString(30, 'a'));
  struct FCase {
    int32 Rate;
    FText Subtitle;
    double Seconds;
  };
  // The duration is the number of characters divided by the rate: 30 / 12 = 2.5 and 30 / 10 = 3. A
  // rate of 0 or below acts as 1, so 30 characters take 30 seconds. The accented text has 12
  // characters but 14 bytes in UTF-8, so a count of bytes would give about 1.17 and not 1.0.
  for (const FCase& Case : TArray<FCase>{{12, Thirty, 2.5}, {12, FText(), 0.0}, {12, FText::FromString("\u00c5se g\u00e5r hem."), 1.0}, {0, Thirty, 30.0}, {-4, Thirty, 30.0}, {10, Thirty, 3.0}}) {
    Subsystem->SubtitleCharactersPerSecond = Case.Rate;
    EXPECT_DOUBLE_EQ(Subsystem->GetSubtitleDuration(Case.Subtitle), Case.Seconds) << Case.Rate;
  }
}

}  // namespace
