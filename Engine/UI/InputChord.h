#pragma once
// A key with the four modifier flags, as UI commands are bound to it.

#include "Core/CoreMinimal.h"
#include "Input/InputCoreTypes.h"

struct FInputChord {
  QD_STRUCT(FInputChord)

  FInputChord() = default;
  explicit FInputChord(const FKey& InKey, bool bInShift = false, bool bInCtrl = false, bool bInAlt = false,
                       bool bInCmd = false)
      : Key(InKey), bShift(bInShift), bCtrl(bInCtrl), bAlt(bInAlt), bCmd(bInCmd) {}

  // A chord needs a real key that is not a modifier on its own.
  bool IsValidChord() const { return Key.IsValid() && !Key.IsModifierKey(); }
  bool NeedsShift() const { return bShift; }
  bool NeedsControl() const { return bCtrl; }
  bool NeedsAlt() const { return bAlt; }
  bool NeedsCommand() const { return bCmd; }
  bool HasAnyModifierKeys() const { return bShift || bCtrl || bAlt || bCmd; }

  // "Ctrl+Shift+O"; the long form spells the modifiers out ("Control+Shift+O"). Empty for a
  // chord without a valid key.
  FText GetInputText(bool bLongDisplayName = true) const;

  bool operator==(const FInputChord& Other) const = default;

  FKey Key;
  bool bShift = false;
  bool bCtrl = false;
  bool bAlt = false;
  bool bCmd = false;
};
