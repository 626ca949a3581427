/*
 * Runs a dialogue as a staged scene on top of the base instance. A player's entry on the server
 * places the actor, starts the dialogue and arms a timer that later moves it off its start node.
 * From then on the base class's line events drive the presentation: a started line plays montages
 * and sounds on participants looked up by tag, and an ended line settles those montages. Finishing
 * stops the timer, lets the base class finish, then, with authority, emits the callback and
 * destroys the registered actors.
 */
#include "KestruneGame/Dialogue/QD_DialogueScene.h"

#include "Audio/SoundPlayback.h"
#include "Framework/CameraComponent.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Dialogue/QD_DialogueAnimation.h"
#include "KestruneGame/Dialogue/QD_PlayerDialogueComponent.h"
#include "Object/InstancedStruct.h"
#include "Object/Reflection.h"
#include "QD_CallbackSubsystem.h"
#include "QD_DialogueParticipantInterface.h"
#include "World/GameInstance.h"
#include "World/SceneComponent.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FTriggerPayload_DialogueFinished, KestruneGame) {
  QD_PROPERTY(R, Dialogue, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}
QD_IMPLEMENT_CLASS(AQD_DialogueScene, KestruneGame) {
  QD_PROPERTY(R, DialogueCamera, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, EnterDialogueScene, Callable, {"InLocalPlayerController", "InIsParticipant"});
  QD_FUNCTION(R, AddActorToDestroyOnDialogueFinish, Callable, {"InActor"});
  QD_FUNCTION(R, ReceiveFinishDialogue, FUNC_Event | FUNC_BlueprintEvent);
  QD_FUNCTION(R, ReceiveDialoguePlayerRepossessed, FUNC_Event | FUNC_BlueprintEvent);
}

AQD_DialogueScene::AQD_DialogueScene() {
  DialogueCamera = CreateDefaultSubobject<UCameraComponent>(FName("DialogueCamera"));
  // The camera is the root, so moving the actor in EnterDialogueScene moves the view with it.
  SetRootComponent(DialogueCamera.Get());
}

// The first entry finds HasStarted false, starts the dialogue and arms the timer. A second player
// entering 0.5 seconds later finds it true and skips that branch, so the 1.5 second wait is not
// restarted. After the dialogue has ended, an entry does nothing.
void AQD_DialogueScene::EnterDialogueScene(APlayerController* Controller, bool bIsParticipant) {
  if (!HasAuthority() || !IsValid(Controller) || HasEnded()) return;
  // Repeated on every entry, so the view is taken afresh from participant 0. If that is not an
  // AQD_CharacterBase, the actor stays where it is.
  if (!Context.Participants.empty()) {
    if (auto* Character = Cast<AQD_CharacterBase>(Context.Participants[0].Get()); IsValid(Character)) {
      const FTransform View = Character->GetDialogueViewTransform();
      SetActorLocationAndRotation(View.GetLocation(), View.Rotator());
    }
  }
  if (!HasStarted()) {
    StartDialogue();
    if (UWorld* World = GetWorld()) {
      World->GetTimerManager().SetTimer(StartTimerHandle, this, &AQD_DialogueScene::AdvanceFromStartNode, StartAdvanceDelay, false);
    }
  } else if (IsInterrupted() && bIsParticipant) {
    // A player who is not a participant leaves an interrupted dialogue interrupted.
    ResumeDialogue();
  }
  if (auto* Player = Controller->FindComponentByClass<UQD_PlayerDialogueComponent>()) Player->EnterDialogueScene(this, bIsParticipant);
}

void AQD_DialogueScene::AdvanceFromStartNode() {
  // The dialogue may have moved on during the delay; without the node check the timer would skip
  // whatever node it had reached.
  if (IsActive() && IsValid(Cast<UQD_DialogueStartNode>(GetCurrentNode()))) AdvanceDialogue(0, false);
}

void AQD_DialogueScene::AddActorToDestroyOnDialogueFinish(AActor* InActor) {
  if (IsValid(InActor)) ActorsToDestroyOnFinish.push_back(InActor);
}

void AQD_DialogueScene::FinishDialogue(bool bReachedEnd) {
  // Cleared first, so a dialogue that finishes within the start delay is not advanced afterwards.
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(StartTimerHandle);
  Super::FinishDialogue(bReachedEnd);
  ReceiveFinishDialogue();
  if (!HasAuthority()) return;
  // A dialogue finished without reaching its end emits nothing, but its registered actors are
  // still destroyed below.
  if (bReachedEnd) {
    if (UQD_CallbackSubsystem* Bus = UQD_CallbackSubsystem::Get(this)) {
      FTriggerPayload_DialogueFinished Payload;
      Payload.Dialogue = Context.Dialogue.Get();
      APlayerController* Primary = Context.PrimaryPlayer.Get();
      Payload.PlayerContext = Primary ? Primary->GetPlayerState<APlayerState>() : nullptr;
      Bus->EmitCallback(KestruneGameplayTags::TAG_Triggers_DialogueFinished, FInstancedStruct::Make(Payload));
    }
  }
  // The list is moved out before the loop, so an actor registered while these are destroyed cannot
  // disturb the iteration. The weak pointers skip actors that are already gone.
  TArray<TWeakObjectPtr<AActor>> ToDestroy = std::move(ActorsToDestroyOnFinish);
  ActorsToDestroyOnFinish.clear();
  for (const auto& Weak : ToDestroy) {
    if (AActor* Actor = Weak.Get(); IsValid(Actor)) Actor->Destroy();
  }
}

FText AQD_DialogueScene::GetSpeakerName(FGameplayTag SpeakerTag) const {
  if (auto It = SpeakerTagToActorMap.find(SpeakerTag); It != SpeakerTagToActorMap.end()) {
    if (auto* Character = Cast<AQD_CharacterBase>(It->second.Get()); IsValid(Character)) return Character->ReceiveGetSpeakerName();
  }
  // Reached when the tag is not in the map or its actor is not a valid AQD_CharacterBase; the base
  // class then gives an empty text.
  return Super::GetSpeakerName(SpeakerTag);
}

AActor* AQD_DialogueScene::FindTarget(FGameplayTag TargetTag) const {
  // When two participants answer the same tag, the one earlier in the context wins.
  for (AActor* Participant : Context.Participants) {
    const auto* Answering = dynamic_cast<const IQD_DialogueParticipantInterface*>(Participant);
    if (IsValid(Participant) && Answering && Answering->GetParticipantTag() == TargetTag) return Participant;
  }
  return nullptr;
}

void AQD_DialogueScene::OnDialogueLineStarted(const FQD_DialogueLineContext& LineContext) {
  Super::OnDialogueLineStarted(LineContext);
  for (const FQD_DialogueAnimation& Entry : LineContext.Line.Animations) PlayAnimation(Entry);
  PlayLineAudio(LineContext.Line);
}

void AQD_DialogueScene::OnDialogueLineEnded(const FQD_DialogueLineContext& LineContext) {
  Super::OnDialogueLineEnded(LineContext);
  for (const FQD_DialogueAnimation& Entry : LineContext.Line.Animations) {
    // KeepAnimation entries are left alone, so their montage runs on into the next line.
    if (Entry.AnimationTag.IsValid() && Entry.LineEndMode != EQD_DialogueAnimationLineEndMode::KeepAnimation) EndAnimation(Entry);
  }
}

void AQD_DialogueScene::PlayAnimation(const FQD_DialogueAnimation& Entry) {
  if (!Entry.AnimationTarget.IsValid() || !Entry.AnimationTag.IsValid()) return;
  auto* Character = Cast<AQD_CharacterBase>(FindTarget(Entry.AnimationTarget));
  UWorld* World = GetWorld();
  UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
  auto* Animations = GameInstance ? GameInstance->GetSubsystem<UQD_DialogueAnimationSubsystem>() : nullptr;
  if (!IsValid(Character) || !Animations) return;
  UAnimMontage* Montage = Animations->PickMontage(Character->GetCharacterTag(), Entry.AnimationTag);
  if (Montage) Character->PlayAnimMontage(Montage, 1.f, Entry.AnimationSectionName);
}

void AQD_DialogueScene::EndAnimation(const FQD_DialogueAnimation& Entry) {
  if (!Entry.AnimationTarget.IsValid()) return;
  auto* Character = Cast<AQD_CharacterBase>(FindTarget(Entry.AnimationTarget));
  if (!IsValid(Character)) return;
  if (Entry.LineEndMode == EQD_DialogueAnimationLineEndMode::StopAnimation) {
    // Acts on whichever montage is current when the line ends, not on one remembered from
    // PlayAnimation.
    Character->StopAnimMontage(Character->GetCurrentMontage());
  } else if (Entry.LineEndMode == EQD_DialogueAnimationLineEndMode::PlaySection) {
    // A montage that has already ended leaves no current one, and the end section is then not
    // played.
    if (UAnimMontage* Current = Character->GetCurrentMontage()) Character->PlayAnimMontage(Current, 1.f, Entry.LineEndSection);
  }
}

void AQD_DialogueScene::PlayLineAudio(const FQD_DialogueLine& Line) {
  for (const FQD_DialogeAudio& Entry : Line.Audio) {
    USoundBase* Sound = Entry.Audio.Get();
    if (!Entry.AudioTarget.IsValid() || !IsValid(Sound)) continue;
    const AActor* Target = FindTarget(Entry.AudioTarget);
    if (!Target) continue;
    const USceneComponent* Root = Target->GetRootComponent();
    // The sound is placed once, where the target stands now. A target without a root component is
    // heard at the world origin.
    SoundPlayback::PlaySoundAtLocation(this, Sound, Root ? Root->GetComponentLocation() : FVector(0.0),
                                       Root ? Root->GetComponentRotation() : FRotator(0.0, 0.0, 0.0));
  }
}
