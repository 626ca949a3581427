#pragma once
// Plays notes on an instrument sound attached to the avatar. Instrument, frequency and volume
// replicate, so every machine hears the same notes; a note fades out over time on each machine.

#include "Abilities/AngelscriptAbilityTask.h"

class UAudioComponent;
class USoundBase;

class UQD_AbilityTask_DruvelMusicInstrument : public UAngelscriptAbilityTask {
  QD_CLASS(UQD_AbilityTask_DruvelMusicInstrument, UAngelscriptAbilityTask)

 public:
  UQD_AbilityTask_DruvelMusicInstrument();

  void SetInstrument(USoundBase* NewInstrument);
  void PlayNote(float NewFrequency);
  void UpdateNoteFrequency(float NewFrequency);
  void UpdateVolume();
  void BeginFadeOut();
  // Script event: a note started.
  virtual void OnNotePlayed() {}

  void OnRep_MSSDruvelInstrument();
  void OnRep_Frequency();
  void OnRep_Volume();

  void TickTask(float DeltaTime) override;
  void OnDestroy(bool bInOwnerFinished) override;
  bool IsFadingOut() const { return bFadingOut; }

  TObjectPtr<USoundBase> MSSDruvelInstrument;
  TObjectPtr<UAudioComponent> AudioComponent;
  float Frequency = 0.f;
  float Volume = 0.f;
  float FadeOutRate = 0.5f;

 private:
  void CreateAudioComponent();
  void SetAudioParameter(FName Name, float Value) const;

  bool bFadingOut = false;
};
