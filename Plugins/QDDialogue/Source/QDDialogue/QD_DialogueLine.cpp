/*
 * Registers the dialogue line, its animation and audio cues, the choice and the example
 * participant with the reflection system.
 */
#include "QD_DialogueLine.h"

#include "Audio/SoundPlayback.h"
#include "Object/Reflection.h"
#include "QD_DialogueParticipantInterface.h"

QD_IMPLEMENT_ENUM(EQD_DialogueAnimationLineEndMode, QDDialogue) {
  // Names and numbers are written out a second time here, so a change to the enum in the header
  // has to be repeated.
  E.Value("KeepAnimation", 0);
  E.Value("StopAnimation", 1);
  E.Value("PlaySection", 2);
}
QD_IMPLEMENT_CLASS(UQD_DialogueParticipantInterface, QDDialogue) {}
QD_IMPLEMENT_CLASS(AQD_DialogueExampleParticipant, QDDialogue) {
  R.ClassFlags(CLASS_Abstract);
  // QD_CLASS names only AActor as the parent, so the interface is registered separately.
  R.Interface<UQD_DialogueParticipantInterface>();
  QD_PROPERTY(R, ParticipantTag, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FQD_DialogueAnimation, QDDialogue) {
  QD_PROPERTY(R, AnimationTarget, CPF_Edit);
  QD_PROPERTY(R, AnimationTag, CPF_Edit);
  QD_PROPERTY(R, AnimationSectionName, CPF_Edit);
  QD_PROPERTY(R, LineEndMode, CPF_Edit);
  QD_PROPERTY(R, LineEndSection, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FQD_DialogeAudio, QDDialogue) {
  QD_PROPERTY(R, AudioTarget, CPF_Edit);
  QD_PROPERTY(R, Audio, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FQD_DialogueLine, QDDialogue) {
  // The spoken text is also visible to Blueprints, whereas the cues below are only editable.
  QD_PROPERTY(R, Line, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, Animations, CPF_Edit);
  QD_PROPERTY(R, Audio, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FQD_DialogueChoice, QDDialogue) { QD_PROPERTY(R, ChoiceText, CPF_Edit | CPF_BlueprintVisible); }
