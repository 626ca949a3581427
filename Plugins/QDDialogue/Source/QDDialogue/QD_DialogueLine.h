#pragma once
// One spoken line of a dialogue with its animation and audio cues, and a choice offered to the
// players.

#include "Core/Text.h"
#include "Object/Class.h"
#include "Tags/GameplayTag.h"

class USoundBase;

enum class EQD_DialogueAnimationLineEndMode : uint8 { KeepAnimation = 0, StopAnimation = 1, PlaySection = 2 };
QD_DECLARE_ENUM(EQD_DialogueAnimationLineEndMode)

struct FQD_DialogueAnimation {
  QD_STRUCT(FQD_DialogueAnimation)
  FGameplayTag AnimationTarget;
  FGameplayTag AnimationTag;
  FName AnimationSectionName;
  EQD_DialogueAnimationLineEndMode LineEndMode = EQD_DialogueAnimationLineEndMode::KeepAnimation;
  FName LineEndSection;
};

struct FQD_DialogeAudio {
  QD_STRUCT(FQD_DialogeAudio)
  FGameplayTag AudioTarget;
  TObjectPtr<USoundBase> Audio;
};

struct FQD_DialogueLine {
  QD_STRUCT(FQD_DialogueLine)
  FText Line;
  TArray<FQD_DialogueAnimation> Animations;
  TArray<FQD_DialogeAudio> Audio;
};

struct FQD_DialogueChoice {
  QD_STRUCT(FQD_DialogueChoice)
  FText ChoiceText;
};
