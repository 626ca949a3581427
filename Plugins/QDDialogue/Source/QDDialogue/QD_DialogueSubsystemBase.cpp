/*
 * Looks up the world's dialogue subsystem and works out how many seconds a subtitle stays up.
 */
#include "QD_DialogueSubsystemBase.h"

#include "Object/Reflection.h"
#include "World/Engine.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_DialogueSubsystemBase, QDDialogue) {
  R.ClassFlags(CLASS_Abstract);
  QD_PROPERTY(R, SubtitleCharactersPerSecond, CPF_Transient | CPF_BlueprintVisible);
  QD_FUNCTION(R, GetSubtitleDuration, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure | FUNC_Const, {"Subtitle"});
}

UQD_DialogueSubsystemBase* UQD_DialogueSubsystemBase::GetBase(const UObject* WorldContextObject) {
  UWorld* World = GEngine && WorldContextObject
                      ? GEngine->GetWorldFromContextObject(WorldContextObject, EGetWorldErrorMode::ReturnNull)
                      : nullptr;
  return World ? World->GetSubsystem<UQD_DialogueSubsystemBase>() : nullptr;
}

double UQD_DialogueSubsystemBase::GetSubtitleDuration(const FText& Subtitle) const {
  const int32 Rate = SubtitleCharactersPerSecond < 1 ? 1 : SubtitleCharactersPerSecond;
  // Characters, not bytes: a localised line reads no slower for being stored in UTF-8.
  int64 Characters = 0;
  // UTF-8 continuation bytes have the bits 10xxxxxx, so the mask leaves 0x80 and they add nothing.
  // An é, stored as 0xC3 0xA9, counts once. At a rate of 12, 24 characters give 2 seconds, and an
  // empty text gives 0.
  for (const char Byte : Subtitle.ToString()) Characters += (static_cast<unsigned char>(Byte) & 0xC0) != 0x80;
  return static_cast<double>(Characters) / static_cast<double>(Rate);
}
