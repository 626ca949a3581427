// The dialogue scene's line audio and the advance past its start node.

#include <gtest/gtest.h>

#include "Audio/SoundPlayback.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "KestruneGame/Dialogue/QD_DialogueScene.h"
#include "QD_DialogueParticipantInterface.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "World/SceneComponent.h"

class ASceneParticipantActor : public AActor, public IQD_DialogueParticipantInterface {
  QD_CLASS(ASceneParticipantActor, AActor)
  FGameplayTag GetParticipantTag() const override { return Tag; }
  FGameplayTag Tag;
};
QD_IMPLEMENT_CLASS(ASceneParticipantActor, KestruneGameTests) {}


namespace {

class DialogueSceneTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    FEngineTestFixture::SetUp();
    Elder = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("Dialogue.Participant.Elder"));
    Child = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("Dialogue.Participant.Child"));
    Scene = World->SpawnActor<AQD_DialogueScene>();
  }
  ASceneParticipantActor* SpawnParticipant(FGameplayTag Tag, const FVector& Location) {
    auto* Actor = World->SpawnActor<ASceneParticipantActor>();
    Actor->SetRootComponent(NewObject<USceneComponent>(Actor, FName("Root")));
    Actor->GetRootComponent()->RegisterComponent();
    Actor->SetActorLocation(Location);
    Actor->Tag = Tag;
    return Actor;
  }
  USoundBase* MakeSound(const char* Name) { return NewObject<USoundBase>(World, FName(Name)); }
  const TArray<FSoundPlaybackRecord>& Played() { return USoundPlaybackRecorder::Get(World)->GetRecords(); }

  FGameplayTag Elder, Child;
  AQD_DialogueScene* Scene = nullptr;
};

TEST_F(DialogueSceneTest, EachCuePlaysAtTheFirstParticipantWithItsTag) {
  ASceneParticipantActor* First = SpawnParticipant(Elder, FVector(100.0, 0.0, 0.0));
  ASceneParticipantActor* Second = SpawnParticipant(Elder, FVector(200.0, 0.0, 0.0));
  ASceneParticipantActor* Young = SpawnParticipant(Child, FVector(300.0, 0.0, 0.0));
  Scene->Context.Participants = {First, Second, Young};

  FQD_DialogueLine Line;
  Line.Audio = {{Elder, MakeSound("Cue_Elder")}, {FGameplayTag(), MakeSound("Cue_Nobody")}, {Child, nullptr},
                {Child, MakeSound("Cue_Child")}};
  Scene->PlayLineAudio(Line);
  ASSERT_EQ(Played().size(), 2u) << "untagged and soundless cues play nothing";
  EXPECT_EQ(Played()[0].Sound, FName("Cue_Elder"));
  EXPECT_EQ(Played()[0].Location, FVector(100.0, 0.0, 0.0)) << "two participants share the tag: only the first hears it";
  EXPECT_EQ(Played()[1].Sound, FName("Cue_Child"));
  EXPECT_EQ(Played()[1].Location, FVector(300.0, 0.0, 0.0));
  EXPECT_FLOAT_EQ(Played()[1].VolumeMultiplier, 1.0f);
  EXPECT_FALSE(Played()[1].bHasAttenuation);
}

TEST_F(DialogueSceneTest, TheStartTimerAdvancesOnlyFromTheStartNode) {
  auto* Dialogue = NewObject<UQD_Dialogue>(World);
  auto* Start = NewObject<UQD_DialogueStartNode>(Dialogue);
  auto* Next = NewObject<UQD_DialogueContentNode>(Dialogue);
  auto* After = NewObject<UQD_DialogueContentNode>(Dialogue);
  Next->Lines.resize(1);
  After->Lines.resize(1);
  Dialogue->AllNodes = {Start, Next, After};
  Dialogue->StartNode = Start;
  Start->OutgoingNodes[0].OutgoingNodes = {Next};
  Next->OutgoingNodes[0].OutgoingNodes = {After};
  Scene->Context.Dialogue = Dialogue;

  Scene->EnterScene();
  AdvanceSeconds(1.0);
  EXPECT_EQ(Scene->GetCurrentNode(), Start);
  AdvanceSeconds(1.0);
  EXPECT_EQ(Scene->GetCurrentNode(), Next);

  // Moved on by the dialogue within the 1.5 seconds: not advanced again.
  auto* Other = World->SpawnActor<AQD_DialogueScene>();
  Other->Context.Dialogue = Dialogue;
  Other->EnterScene();
  Other->AdvanceDialogue(0, false);
  AdvanceSeconds(2.0);
  EXPECT_EQ(Other->GetCurrentNode(), Next);
}

}  // namespace
