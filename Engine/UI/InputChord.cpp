/*
 * Describes a key chord to reflection and builds its display text, always naming held modifiers in
 * the order control, command, alt, shift, with the key last.
 */
#include "UI/InputChord.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FInputChord, Slate) {
  QD_PROPERTY(R, Key, CPF_Edit);
  QD_PROPERTY(R, bShift, CPF_Edit);
  QD_PROPERTY(R, bCtrl, CPF_Edit);
  QD_PROPERTY(R, bAlt, CPF_Edit);
  QD_PROPERTY(R, bCmd, CPF_Edit);
}

FText FInputChord::GetInputText(bool bLongDisplayName) const {
  if (!Key.IsValid()) return FText::GetEmpty();
  FString Text;
  if (bCtrl) Text += bLongDisplayName ? "Control+" : "Ctrl+";
  if (bCmd) Text += bLongDisplayName ? "Command+" : "Cmd+";
  if (bAlt) Text += "Alt+";
  if (bShift) Text += "Shift+";
  Text += Key.GetDisplayName();
  return FText::FromString(Text);
}
