// The dialogue scene's line audio and the advance past its start node.

#include <gtest/gtest.h>

#include "Audio/SoundPlayback.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_DialogueScene.h"
#include "Tags/GameplayTagsManager.h"
#include "Testing/EngineTestFixture.h"
#include "World/SceneComponent.h"

class AParticipantActor : public AActor, public IQD_DialogueParticipantInterface {
  QD_CLASS(AParticipantActor, AActor)
  FGameplayTag GetParticipantTag() const override { return Tag; }
  FGameplayTag Tag;
};
QD_IMPLEMENT_CLASS(AParticipantActor, QDDialogueTests) {}

// Answers a tag but is no actor and so has no location to play a sound at.
class UParticipantObject : public UObject, public IQD_DialogueParticipantInterface {
  QD_CLASS(UParticipantObject, UObject)
  FGameplayTag GetParticipantTag() const override { return Tag; }
  FGameplayTag Tag;
};
QD_IMPLEMENT_CLASS(UParticipantObject, QDDialogueTests) {}

namespace {

class DialogueSceneTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    // The base has to run first, as the World used below comes from it.
    FEngineTestFixture::SetUp();
    Elder = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("Dialogue.Participant.Elder"));
    Child = UGameplayTagsManager::Get().AddNativeGameplayTag(FName("Dialogue.Participant.Child"));
    Scene = World->SpawnActor<AQD_DialogueScene>();
  }
  AParticipantActor* SpawnParticipant(FGameplayTag Tag, const FVector& Location) {
    auto* Actor = World->SpawnActor<AParticipantActor>();
    // PlayLineAudio reads the position from the root component and falls back to the origin
    // without one, so the root is made before the location is set.
    Actor->SetRootComponent(NewObject<USceneComponent>(Actor, FName("Root")));
    Actor->GetRootComponent()->RegisterComponent();
    Actor->SetActorLocation(Location);
    Actor->Tag = Tag;
    return Actor;
  }
  USoundBase* MakeSound(const char* Name) { return NewObject<USoundBase>(World, FName(Name)); }
  // Records add up over a test, so a later call's sound comes after the earlier ones.
  const TArray<FSoundPlaybackRecord>& Played() { return USoundPlaybackRecorder::Get(World)->GetRecords(); }

  FGameplayTag Elder, Child;
  AQD_DialogueScene* Scene = nullptr;
};

TEST_F(DialogueSceneTest, EachCuePlaysAtTheFirstParticipantWithItsTag) {
  auto* Object = NewObject<UParticipantObject>(World);
  Object->Tag = Elder;
  AParticipantActor* First = SpawnParticipant(Elder, FVector(100.0, 0.0, 0.0));
  AParticipantActor* Second = SpawnParticipant(Elder, FVector(200.0, 0.0, 0.0));
  AParticipantActor* Young = SpawnParticipant(Child, FVector(300.0, 0.0, 0.0));
  // The order matters: Object comes before both actors that share its tag.
  Scene->Participants = {Object, First, Second, Young};

  FQD_DialogueLine Line;
  // Of these four cues only the last is heard. The first stops at Object, the second has no target
  // tag and the third no sound. The fourth passes over the three elders and plays at Young, at x =
  // 300.
  Line.Audio = {{Elder, MakeSound("Cue_Elder")}, {FGameplayTag(), MakeSound("Cue_Nobody")}, {Child, nullptr},
                {Child, MakeSound("Cue_Child")}};
  Scene->PlayLineAudio(Line);
  ASSERT_EQ(Played().size(), 1u) << "the elder's first match is an object: it plays nothing";
  EXPECT_EQ(Played()[0].Sound, FName("Cue_Child"));
  EXPECT_EQ(Played()[0].Location, FVector(300.0, 0.0, 0.0));
  EXPECT_FLOAT_EQ(Played()[0].VolumeMultiplier, 1.0f);
  EXPECT_FALSE(Played()[0].bHasAttenuation);

  // With Object gone, First is the first match and the cue is heard at x = 100.
  Scene->Participants = {First, Second};
  Line.Audio = {{Elder, MakeSound("Cue_ElderAgain")}};
  Scene->PlayLineAudio(Line);
  ASSERT_EQ(Played().size(), 2u) << "two participants share the tag: only the first hears it";
  EXPECT_EQ(Played()[1].Location, FVector(100.0, 0.0, 0.0));
}

TEST_F(DialogueSceneTest, TheStartTimerAdvancesOnlyFromTheStartNode) {
  auto* Start = NewObject<UQD_DialogueStartNode>(World);
  auto* Next = NewObject<UQD_DialogueNode>(World);
  auto* After = NewObject<UQD_DialogueNode>(World);
  Start->OutgoingNodes = {Next};
  // After gives Next somewhere to go, so an unwanted second advance would show up as a different
  // current node.
  Next->OutgoingNodes = {After};

  Scene->EnterScene(Start);
  // One second is short of the 1.5 second delay, so the start node still holds; the next step
  // reaches 2 seconds and passes it.
  AdvanceSeconds(1.0);
  EXPECT_EQ(Scene->DialogueState.GetCurrentNode(), Start);
  AdvanceSeconds(1.0);
  EXPECT_EQ(Scene->DialogueState.GetCurrentNode(), Next);

  // Moved on by the dialogue within the 1.5 seconds: not advanced again.
  Scene->EnterScene(Start);
  // Moves to Next while the timer is still pending. When it fires, the current node is no start
  // node, so nothing changes.
  Scene->AdvanceDialogue(0, false);
  AdvanceSeconds(2.0);
  EXPECT_EQ(Scene->DialogueState.GetCurrentNode(), Next);
}

}  // namespace
