/*
 * Plays an instrument as one running sound whose "Frequency" and "Volume" parameters shape the
 * notes. Setting the instrument builds the audio component on the avatar, and the note methods
 * then store a value and push it to that component. On receiving machines the replicated fields
 * arrive through the OnRep methods, which do the same work there. Fading runs in TickTask on each
 * machine, steered by a local flag.
 */
#include "KestruneGame/GAS/QD_AbilityTask_DruvelMusicInstrument.h"

#include <cmath>

#include "Abilities/AbilitySystemComponent.h"
#include "Audio/AudioComponent.h"
#include "Audio/SoundPlayback.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"

QD_IMPLEMENT_CLASS(UQD_AbilityTask_DruvelMusicInstrument, KestruneGame) {
  QD_FUNCTION(R, OnRep_MSSDruvelInstrument);
  QD_FUNCTION(R, OnRep_Frequency);
  QD_FUNCTION(R, OnRep_Volume);
  // The notify builds the receiver's sound when the instrument arrives. Code that sets these
  // fields locally pushes the values itself and does not wait for a notify.
  QD_PROPERTY(R, MSSDruvelInstrument).RepNotify(&UQD_AbilityTask_DruvelMusicInstrument::OnRep_MSSDruvelInstrument);
  QD_PROPERTY(R, AudioComponent).Replicated();
  QD_PROPERTY(R, Frequency).RepNotify(&UQD_AbilityTask_DruvelMusicInstrument::OnRep_Frequency);
  QD_PROPERTY(R, Volume).RepNotify(&UQD_AbilityTask_DruvelMusicInstrument::OnRep_Volume);
  QD_FUNCTION(R, SetInstrument, FUNC_BlueprintCallable, {"NewInstrument"});
  QD_FUNCTION(R, PlayNote, FUNC_BlueprintCallable, {"NewFrequency"});
  QD_FUNCTION(R, UpdateNoteFrequency, FUNC_BlueprintCallable, {"NewFrequency"});
  QD_FUNCTION(R, UpdateVolume, FUNC_BlueprintCallable);
  QD_FUNCTION(R, BeginFadeOut, FUNC_BlueprintCallable);
}

UQD_AbilityTask_DruvelMusicInstrument::UQD_AbilityTask_DruvelMusicInstrument() {
  // The fade needs ticking, and the simulated flag lets the task run on simulated proxies too.
  bTickingTask = true;
  bSimulatedTask = true;
}

// With no live component the value is dropped here, though callers have already kept it in
// Frequency or Volume.
void UQD_AbilityTask_DruvelMusicInstrument::SetAudioParameter(FName Name, float Value) const {
  if (UAudioComponent* Audio = AudioComponent.Get(); IsValid(Audio)) Audio->SetFloatParameter(Name, Value);
}

// Needs an avatar with a root component and a sound; otherwise AudioComponent stays as it is.
void UQD_AbilityTask_DruvelMusicInstrument::CreateAudioComponent() {
  const UGameplayAbility* OwningAbility = GetAbility();
  AActor* Avatar = OwningAbility ? OwningAbility->GetAvatarActorFromActorInfo() : nullptr;
  USceneComponent* Root = IsValid(Avatar) ? Avatar->GetRootComponent() : nullptr;
  USoundBase* Sound = MSSDruvelInstrument.Get();
  if (!Root || !Sound) return;
  // The previous instrument's note stops with it.
  if (UAudioComponent* Previous = AudioComponent.Get(); IsValid(Previous)) Previous->Stop();
  auto* Audio = NewObject<UAudioComponent>(Avatar);
  Audio->SetSound(Sound);
  // The component destroys itself once its sound ends, which is why other methods test it with
  // IsValid before use.
  Audio->bAutoDestroy = true;
  // The avatar's destruction does not cut the sound; OnDestroy of this task stops it.
  Audio->bStopWhenOwnerDestroyed = false;
  Audio->VolumeMultiplier = 1.f;
  Audio->PitchMultiplier = 1.f;
  Audio->AttachToComponent(Root, FAttachmentTransformRules::KeepRelativeTransform);
  Audio->RegisterComponent();
  Audio->Play(0.f);
  // Must come before the call below, which reaches the component through this field. Volume starts
  // at 0, so a fresh instrument runs silently until PlayNote raises it to 1.
  AudioComponent = Audio;
  SetAudioParameter("Volume", Volume);
}

void UQD_AbilityTask_DruvelMusicInstrument::SetInstrument(USoundBase* NewInstrument) {
  MSSDruvelInstrument = NewInstrument;
  CreateAudioComponent();
}

void UQD_AbilityTask_DruvelMusicInstrument::OnRep_MSSDruvelInstrument() { CreateAudioComponent(); }

void UQD_AbilityTask_DruvelMusicInstrument::PlayNote(float NewFrequency) {
  Frequency = NewFrequency;
  SetAudioParameter("Frequency", NewFrequency);
  Volume = 1.f;
  SetAudioParameter("Volume", 1.f);
  // Cancels a fade still running from the last note; otherwise the next tick would start shrinking
  // the new one.
  bFadingOut = false;
  OnNotePlayed();
}

// Changes pitch within the current note: volume and any fade carry on.
void UQD_AbilityTask_DruvelMusicInstrument::UpdateNoteFrequency(float NewFrequency) {
  Frequency = NewFrequency;
  SetAudioParameter("Frequency", NewFrequency);
}

// Takes no value: the caller sets Volume first, then calls this to make it heard.
void UQD_AbilityTask_DruvelMusicInstrument::UpdateVolume() { SetAudioParameter("Volume", Volume); }

void UQD_AbilityTask_DruvelMusicInstrument::OnRep_Frequency() { SetAudioParameter("Frequency", Frequency); }

void UQD_AbilityTask_DruvelMusicInstrument::OnRep_Volume() {
  // A volume between silence and full is a fade in progress: this machine fades on its own
  // between updates.
  bFadingOut = Volume > 0.f && Volume < 1.f;
  SetAudioParameter("Volume", Volume);
}

// Only this machine's flag changes. Others join in when a Volume below 1 reaches them.
void UQD_AbilityTask_DruvelMusicInstrument::BeginFadeOut() { bFadingOut = true; }

void UQD_AbilityTask_DruvelMusicInstrument::TickTask(float DeltaTime) {
  Super::TickTask(DeltaTime);
  if (!bFadingOut) return;
  // Shrinks by a share of what is left: at the default rate of 0.5, a tick of 0.1 s takes 1 to
  // 0.95, then to 0.9025. Such steps only approach zero, so the cutoff below ends the fade.
  Volume = Volume * (1.f - DeltaTime * FadeOutRate);
  if (std::abs(Volume) <= 1e-8f) {
    bFadingOut = false;
    Volume = 0.f;
  }
  SetAudioParameter("Volume", Volume);
}

void UQD_AbilityTask_DruvelMusicInstrument::OnDestroy(bool bInOwnerFinished) {
  Super::OnDestroy(bInOwnerFinished);
  if (UAudioComponent* Audio = AudioComponent.Get(); IsValid(Audio)) Audio->Stop();
}
