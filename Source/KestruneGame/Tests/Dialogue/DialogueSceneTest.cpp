// The dialogue scene on one machine: line audio at its targets, the advance past the start
// node, participants' montages line by line, the sequence action's lock with two scenes at
// once, and what a finished scene removes.

#include <gtest/gtest.h>

#include "Audio/SoundPlayback.h"
#include "Framework/LevelSequencePlayer.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Dialogue/QD_DialogueAnimation.h"
#include "KestruneGame/Dialogue/QD_DialogueScene.h"
#include "KestruneGame/Dialogue/QD_DialogueSequencePlayerAction.h"
#include "CharacterTestTypes.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_DialogueParticipantInterface.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "World/GameInstance.h"
#include "World/SceneComponent.h"

// Drives dialogue scenes in one test world and checks what they leave behind: recorded sounds,
// montage positions, current nodes, spawned actors. The fixture assembles a dialogue graph by
// hand, fills a scene's context with the participants, then moves it on through AdvanceDialogue,
// RegisterChoice or simulated seconds. Scenes made in the same test share one dialogue asset with
// its nodes and actions, so anything that belongs to a single playback has to be looked up by
// scene. Nodes are linked before a scene starts, and the order of the participants handed over
// counts.
class ASceneParticipantActor : public AActor, public IQD_DialogueParticipantInterface {
  QD_CLASS(ASceneParticipantActor, AActor)
  FGameplayTag GetParticipantTag() const override { return Tag; }
  FGameplayTag Tag;
};
QD_IMPLEMENT_CLASS(ASceneParticipantActor, KestruneGameTests) {}

namespace {

FText Text(const char* S) { return FText::FromString(S); }

class DialogueSceneTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    // The base comes first because everything below needs its World.
    FEngineTestFixture::SetUp();
    Elder = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("Dialogue.Participant.Elder"));
    Child = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("Dialogue.Participant.Child"));
    Dialogue = NewObject<UQD_Dialogue>(World, FName("DA_SceneTest"));
    // Set by hand, since no compile step runs here: the tests fill AllNodes and the links
    // themselves.
    Dialogue->CompilationState = EQD_CompilationState::Compiled;
    Start = Add<UQD_DialogueStartNode>("Start");
    Dialogue->StartNode = Start;
    Controller = World->SpawnActor<APlayerController>();
  }
  // The node is owned by the dialogue and listed in AllNodes, but stays unreachable until Link
  // joins it to another.
  template <class T>
  T* Add(const char* Name) {
    auto* Node = NewObject<T>(Dialogue, FName(Name));
    Dialogue->AllNodes.push_back(Node);
    return Node;
  }
  UQD_DialogueContentNode* AddContent(const char* Name, TArray<FQD_DialogueLine> Lines) {
    auto* Node = Add<UQD_DialogueContentNode>(Name);
    Node->Lines = std::move(Lines);
    return Node;
  }
  // Records the edge on both ends, so neither list may be changed alone. Slot is the index of the
  // choice that RegisterChoice or AdvanceDialogue later names. Linking the same pair twice would
  // store the edge twice.
  static void Link(UQD_CommonGraphNode* From, UQD_CommonGraphNode* To, int32 Slot = 0) {
    // Grows, never shrinks: slot 2 on a node without slots makes three, with 0 and 1 left empty.
    // Indexing before the resize would run past the end.
    if (Num(From->OutgoingNodes) <= Slot) From->OutgoingNodes.resize(Slot + 1);
    From->OutgoingNodes[Slot].OutgoingNodes.push_back(To);
    To->IngoingNodes.push_back(From);
  }
  ASceneParticipantActor* SpawnParticipant(FGameplayTag Tag, const FVector& Location) {
    auto* Actor = World->SpawnActor<ASceneParticipantActor>();
    // The root has to exist before SetActorLocation, because an actor's location is that of its
    // root component.
    Actor->SetRootComponent(NewObject<USceneComponent>(Actor, FName("Root")));
    Actor->GetRootComponent()->RegisterComponent();
    Actor->SetActorLocation(Location);
    Actor->Tag = Tag;
    return Actor;
  }
  // Fills in the context but does not start the scene, so a test can choose between StartDialogue
  // and EnterDialogueScene. Participants keep the order given, which decides who is first for a
  // shared tag and who is bound as Participant1.
  AQD_DialogueScene* MakeScene(TArray<AActor*> Participants) {
    auto* Scene = World->SpawnActor<AQD_DialogueScene>();
    Scene->Context.World = World;
    Scene->Context.Dialogue = Dialogue;
    Scene->Context.PrimaryPlayer = Controller;
    for (AActor* Actor : Participants) Scene->Context.Participants.push_back(Actor);
    Scene->Context.DialogueInstance = Scene;
    return Scene;
  }
  // Started and past the start node at once.
  AQD_DialogueScene* Speaking(TArray<AActor*> Participants) {
    AQD_DialogueScene* Scene = MakeScene(std::move(Participants));
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
    // returning a pointer cannot do.
    EXPECT_TRUE(Scene->StartDialogue());
    // Leaves the start node through slot 0 by hand, without waiting for the timer that
    // EnterDialogueScene relies on.
    EXPECT_TRUE(Scene->AdvanceDialogue(0, false));
    return Scene;
  }
  USoundBase* MakeSound(const char* Name) { return NewObject<USoundBase>(World, FName(Name)); }
  const TArray<FSoundPlaybackRecord>& Played() { return USoundPlaybackRecorder::Get(World)->GetRecords(); }

  FGameplayTag Elder, Child;
  UQD_Dialogue* Dialogue = nullptr;
  UQD_DialogueStartNode* Start = nullptr;
  APlayerController* Controller = nullptr;
};

TEST_F(DialogueSceneTest, EachCuePlaysAtTheFirstParticipantWithItsTag) {
  // Each participant stands at a different X, so a recorded location tells which of them the sound
  // played at.
  ASceneParticipantActor* First = SpawnParticipant(Elder, FVector(100.0, 0.0, 0.0));
  ASceneParticipantActor* Second = SpawnParticipant(Elder, FVector(200.0, 0.0, 0.0));
  ASceneParticipantActor* Young = SpawnParticipant(Child, FVector(300.0, 0.0, 0.0));
  FQD_DialogueLine Line{Text("Listen."), {}, {}};
  // Four cues, two playable: the second has no target tag and the third no sound. The records keep
  // the cue order, Elder then Child.
  Line.Audio = {{Elder, MakeSound("Cue_Elder")}, {FGameplayTag(), MakeSound("Cue_Nobody")}, {Child, nullptr},
                {Child, MakeSound("Cue_Child")}};
  Link(Start, AddContent("Speech", {Line}));
  Speaking({First, Second, Young});
  // Fatal, because the checks below index records 0 and 1.
  ASSERT_EQ(Played().size(), 2u) << "untagged and soundless cues play nothing";
  EXPECT_EQ(Played()[0].Sound, FName("Cue_Elder"));
  EXPECT_EQ(Played()[0].Location, FVector(100.0, 0.0, 0.0)) << "two participants share the tag: only the first hears it";
  EXPECT_EQ(Played()[1].Sound, FName("Cue_Child"));
  EXPECT_EQ(Played()[1].Location, FVector(300.0, 0.0, 0.0));
  EXPECT_FLOAT_EQ(Played()[1].VolumeMultiplier, 1.0f);
  EXPECT_FALSE(Played()[1].bHasAttenuation);
}

// The first scene is left to its timer, the second is advanced by hand before the timer is due.
// Both walk the same three nodes.
TEST_F(DialogueSceneTest, TheStartTimerAdvancesOnlyFromTheStartNode) {
  auto* Next = AddContent("Next", {{Text("One."), {}, {}}});
  auto* After = AddContent("After", {{Text("Two."), {}, {}}});
  Link(Start, Next);
  Link(Next, After);
  AQD_DialogueScene* Scene = MakeScene({SpawnParticipant(Elder, FVector(0.0))});
  // Starts the scene by itself; no StartDialogue call is needed before it.
  Scene->EnterDialogueScene(Controller, true);
  EXPECT_TRUE(Scene->HasStarted());
  AdvanceSeconds(1.0);
  EXPECT_EQ(Scene->GetCurrentNode(), Start);
  // Two seconds have now passed, beyond the 1.5 second delay; the check above was made at one
  // second, still short of it.
  AdvanceSeconds(1.0);
  EXPECT_EQ(Scene->GetCurrentNode(), Next);

  // Moved on by the dialogue within the 1.5 seconds: not advanced again.
  AQD_DialogueScene* Other = MakeScene({SpawnParticipant(Elder, FVector(0.0))});
  Other->EnterDialogueScene(Controller, true);
  Other->AdvanceDialogue(0, false);
  AdvanceSeconds(2.0);
  // A second advance by the timer would have put this scene on After, which is why the graph has a
  // node beyond Next.
  EXPECT_EQ(Other->GetCurrentNode(), Next);

  Scene->AbortDialogue();
  Scene->EnterDialogueScene(Controller, true);
  EXPECT_TRUE(Scene->HasEnded()) << "entering a finished scene does nothing";
}

TEST_F(DialogueSceneTest, LineAnimationsPlayOnTheirTargetsAndEndAsTheLineSays) {
  const FGameplayTag Druvel = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("Character.Test.DialogueDruvel"));
  const FGameplayTag Wave = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("Dialogue.Animation.Wave"));
  const FGameplayTag Nod = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("Dialogue.Animation.Nod"));
  const FGameplayTag Shrug = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("Dialogue.Animation.Shrug"));
  auto* Character = World->SpawnActor<ATestCharacter>();
  auto* Data = NewObject<UCharacterPrimaryDataAsset>();
  Data->CharacterTag = Druvel;
  Character->CharacterDataAsset = Data;
  // Without an instance class the mesh would have no anim instance to play montages on, and Anim
  // below would be null.
  Character->GetMesh()->SetAnimInstanceClass(UAnimInstance::StaticClass());

  auto MakeMontage = [&](const char* Name) {
    auto* Montage = NewObject<UAnimMontage>(World, FName(Name));
    Montage->SequenceLength = 10.f;
    // The sections start at 0 and 8 seconds, and the test never advances time, so a position of
    // exactly 8 or 0 shows which section was jumped to.
    Montage->CompositeSections = {{FName("Default"), 0.f}, {FName("Outro"), 8.f}};
    return Montage;
  };
  UAnimMontage* WaveMontage = MakeMontage("AM_Wave");
  UAnimMontage* NodMontage = MakeMontage("AM_Nod");
  auto* Collection = NewObject<UQD_DialogueAnimationCollection>(World, FName("DAC_Druvel"));
  Collection->CharacterTag = Druvel;
  Collection->DialogueAnimations.insert_or_assign(Wave, FQD_DialogueAnimationSet{{WaveMontage}});
  Collection->DialogueAnimations.insert_or_assign(Nod, FQD_DialogueAnimationSet{{NodMontage}});
  // Shrug is known to the collection but has no montage, so the later lines exercise their end
  // modes without starting anything new.
  Collection->DialogueAnimations.insert_or_assign(Shrug, FQD_DialogueAnimationSet{});
  auto* Animations = GameInstance->GetSubsystem<UQD_DialogueAnimationSubsystem>();
  ASSERT_NE(Animations, nullptr);
  // Keyed by the same tag that the character's data asset carries; that tag links target,
  // collection and montage.
  Animations->AnimationCollectionMap.insert_or_assign(Druvel, Collection);

  using EMode = EQD_DialogueAnimationLineEndMode;
  FQD_DialogueLine First{Text("Hello."), {}, {}};
  // Each entry reads target, animation, start section, end mode, end section. The third has no
  // target tag and must not disturb the Nod montage.
  First.Animations = {{Druvel, Wave, FName(), EMode::KeepAnimation, FName()},
                      {Druvel, Nod, FName("Outro"), EMode::PlaySection, FName("Default")},
                      {FGameplayTag(), Wave, FName(), EMode::StopAnimation, FName()}};
  FQD_DialogueLine Second{Text("Well."), {}, {}};
  // Plays nothing itself, yet its stop mode still acts on the Nod montage left running by the
  // first line.
  Second.Animations = {{Druvel, Shrug, FName(), EMode::StopAnimation, FName()}};
  FQD_DialogueLine Third{Text("Hm."), {}, {}};
  Third.Animations = {{Druvel, Shrug, FName(), EMode::PlaySection, FName("Default")}};
  auto* Node = AddContent("Speech", {First, Second, Third});
  Node->Speaker = Druvel;
  Link(Start, Node);

  AQD_DialogueScene* Scene = Speaking({Character});
  UAnimInstance* Anim = Character->GetMesh()->GetAnimInstance();
  EXPECT_EQ(Character->GetCurrentMontage(), NodMontage) << "the second entry for the same target replaces the first";
  EXPECT_FLOAT_EQ(Anim->Montage_GetPosition(NodMontage), 8.f) << "from its section";
  EXPECT_EQ(Scene->GetCurrentDialogueLine().SpeakerName.ToString(), Character->ReceiveGetSpeakerName().ToString());

  // All three lines sit in one node, so each advance ends the current line, applying its end
  // modes, and begins the next.
  ASSERT_TRUE(Scene->AdvanceDialogue(0, false));
  EXPECT_EQ(Character->GetCurrentMontage(), NodMontage) << "an empty set plays nothing";
  EXPECT_FLOAT_EQ(Anim->Montage_GetPosition(NodMontage), 0.f) << "the first line's end played the end section";
  ASSERT_TRUE(Scene->AdvanceDialogue(0, false));
  EXPECT_EQ(Character->GetCurrentMontage(), nullptr) << "the second line's end stopped the montage";
  // Speech has no outgoing link, so advancing past its last line finishes the dialogue.
  Scene->AdvanceDialogue(0, false);
  EXPECT_TRUE(Scene->HasEnded());
  EXPECT_EQ(Character->GetCurrentMontage(), nullptr) << "a section end mode with nothing playing has no effect";
}

TEST_F(DialogueSceneTest, ASequenceLocksItsOwnDialogueUntilItEndsThenMovesOnThroughSlotZero) {
  auto* Sequence = NewObject<ULevelSequence>(World, FName("LS_Cutaway"));
  Sequence->Duration = 2.f;
  auto* Before = AddContent("Before", {{Text("Look."), {}, {}}});
  auto* Cutaway = Add<UQD_DialogueDelayedActionNode>("Cutaway");
  // One action object serves both scenes, since it hangs on the shared node. Its player and
  // sequence actor are therefore asked for by scene.
  auto* Action = NewObject<UQD_DialogueSequencePlayerAction>(Cutaway);
  Action->CinematicSequence = Sequence;
  Cutaway->Actions = {Action};
  auto* After = AddContent("After", {{Text("There."), {}, {}}});
  Link(Start, Before);
  Link(Before, Cutaway);
  Link(Cutaway, After);

  ASceneParticipantActor* Guide = SpawnParticipant(Elder, FVector(0.0));
  AQD_DialogueScene* First = Speaking({Guide});
  // Moved before the choice that enters Cutaway, so the sequence origin checked below is this
  // place and not the spawn point.
  First->SetActorLocation(FVector(50.0, 60.0, 70.0));
  ASSERT_TRUE(First->RegisterChoice(0, First->GetState().Revision, false));
  ASSERT_EQ(First->GetCurrentNode(), Cutaway);
  // Fetched while the sequence plays and kept, to check after the abort that the actor is gone.
  ALevelSequenceActor* FirstActor = Action->GetSequenceActor(First);
  ASSERT_NE(FirstActor, nullptr);
  EXPECT_EQ(FirstActor->GetBindingsByTag(FName("Scene")), TArray<AActor*>{First});
  // Participant bindings are numbered from 1, in context order.
  EXPECT_EQ(FirstActor->GetBindingsByTag(FName("Participant1")), TArray<AActor*>{Guide});
  auto* Origin = Cast<UDefaultLevelSequenceInstanceData>(FirstActor->DefaultInstanceData.Get());
  ASSERT_NE(Origin, nullptr);
  EXPECT_EQ(Origin->TransformOrigin.GetLocation(), FVector(50.0, 60.0, 70.0)) << "plays relative to the scene";
  EXPECT_TRUE(FirstActor->bOverrideInstanceData);
  EXPECT_TRUE(FirstActor->bReplicatePlayback);
  EXPECT_FALSE(First->RegisterChoice(0, First->GetState().Revision, false)) << "locked while the sequence plays";

  // Staggers the playbacks: the first scene is one second into its two second sequence when the
  // second scene begins its own.
  AdvanceSeconds(1.0);
  AQD_DialogueScene* Second = Speaking({SpawnParticipant(Elder, FVector(0.0))});
  ASSERT_TRUE(Second->RegisterChoice(0, Second->GetState().Revision, false));
  ASSERT_EQ(Second->GetCurrentNode(), Cutaway);
  EXPECT_NE(Action->GetSequencePlayer(Second), Action->GetSequencePlayer(First)) << "one playback per dialogue";

  // The first sequence has now had 2.1 seconds and is over; the second has had 1.1 of its 2.
  AdvanceSeconds(1.1);
  EXPECT_EQ(First->GetCurrentNode(), After) << "moved on by itself when its sequence ended";
  EXPECT_EQ(Second->GetCurrentNode(), Cutaway) << "the second dialogue's sequence still plays";
  EXPECT_FALSE(Second->RegisterChoice(0, Second->GetState().Revision, false)) << "and still holds its own dialogue";
  // Brings the second sequence to 2.1 seconds, so it ends as well and its lock is released.
  AdvanceSeconds(1.0);
  EXPECT_EQ(Second->GetCurrentNode(), After);
  EXPECT_TRUE(Second->DialogueLocks.empty());

  // The finish removes what was spawned for the scene.
  AActor* Prop = World->SpawnActor<AActor>();
  First->AddActorToDestroyOnDialogueFinish(Prop);
  // A null actor is accepted and must not upset the cleanup.
  First->AddActorToDestroyOnDialogueFinish(nullptr);
  // Aborting on the After node counts as a finish: it destroys the registered prop and also the
  // sequence actor, which the test never registered.
  First->AbortDialogue();
  EXPECT_FALSE(IsValid(Prop));
  EXPECT_FALSE(IsValid(FirstActor));
}

}  // namespace
