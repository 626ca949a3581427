/*
 * Keeps each local player's input method and looks up the keys, labels and icons that go with it.
 * Action rows are found through FDataTableRowHandle and give one key entry per input method.
 * UCommonInputSubsystem stores the current method and gamepad name and broadcasts when either
 * changes. The shared settings decide whether mouse and keyboard is allowed and supply the brushes
 * for TryGetInputBrush.
 */
#include "UI/CommonInput.h"

#include "Core/Logging.h"
#include "Object/Reflection.h"
#include "World/LocalPlayer.h"

#include <utility>

DEFINE_LOG_CATEGORY_STATIC(LogDataTable, Log, All)

QD_IMPLEMENT_ENUM(ECommonInputType, QDUI) {
  E.Value("MouseAndKeyboard", static_cast<int64>(ECommonInputType::MouseAndKeyboard));
  E.Value("Gamepad", static_cast<int64>(ECommonInputType::Gamepad));
  E.Value("Touch", static_cast<int64>(ECommonInputType::Touch));
}
QD_IMPLEMENT_STRUCT(FCommonInputTypeInfo, QDUI) {
  QD_PROPERTY(R, Key, CPF_Edit);
  QD_PROPERTY(R, bActionRequiresHold, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FCommonInputActionDataBase, QDUI) {
  QD_PROPERTY(R, DisplayName, CPF_Edit);
  QD_PROPERTY(R, HoldDisplayName, CPF_Edit);
  QD_PROPERTY(R, KeyboardInputTypeInfo, CPF_Edit);
  QD_PROPERTY(R, DefaultGamepadInputTypeInfo, CPF_Edit);
  QD_PROPERTY(R, TouchInputTypeInfo, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(FDataTableRowHandle, QDUI) {
  QD_PROPERTY(R, DataTable, CPF_Edit);
  QD_PROPERTY(R, RowName, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UCommonInputActionTable, QDUI) { QD_PROPERTY(R, Rows, CPF_Edit); }
QD_IMPLEMENT_CLASS(UCommonInputSubsystem, QDUI) {}

// Count is not a real method and falls through to the keyboard entry, so a reference always comes
// back.
const FCommonInputTypeInfo& FCommonInputActionDataBase::GetInputTypeInfo(ECommonInputType Type) const {
  switch (Type) {
    case ECommonInputType::Gamepad: return DefaultGamepadInputTypeInfo;
    case ECommonInputType::Touch: return TouchInputTypeInfo;
    case ECommonInputType::MouseAndKeyboard:
    case ECommonInputType::Count: break;
  }
  return KeyboardInputTypeInfo;
}

FCommonInputTypeInfo& FCommonInputActionDataBase::GetInputTypeInfo(ECommonInputType Type) {
  // Reuses the const overload to keep one switch. Casting const away is sound because this
  // overload runs only on a non-const object.
  return const_cast<FCommonInputTypeInfo&>(std::as_const(*this).GetInputTypeInfo(Type));
}

// Only a named row without a table is logged; an empty handle and a row name absent from the table
// both return null silently. The pointer refers into the table's own map, so it must not outlive
// the table or the row.
const FCommonInputActionDataBase* FDataTableRowHandle::GetRow(const FString& ContextString) const {
  const UCommonInputActionTable* Table = DataTable.Get();
  if (!Table) {
    if (!RowName.IsNone()) {
      UE_LOG(LogDataTable, Warning, "FDataTableRowHandle::GetRow : No DataTable for row %s (%s).", *RowName.ToString(),
             *ContextString);
    }
    return nullptr;
  }
  auto It = Table->Rows.find(RowName);
  return It == Table->Rows.end() ? nullptr : &It->second;
}

// An exact match ends the search at once, wherever it stands. For gamepads a "Generic" entry is
// only remembered: with entries Generic then "PadA", a request for "PadA" gets the second and one
// for "PadB" gets the first. Among several Generic entries the last is used. OutBrush is left
// untouched when false is returned.
bool FCommonInputSettings::TryGetInputBrush(FSlateBrush& OutBrush, const FKey& Key, ECommonInputType InputType,
                                            FName GamepadName) const {
  const FKeyBrush* Fallback = nullptr;
  for (const FKeyBrush& Entry : ControllerData) {
    if (Entry.Key != Key || Entry.InputType != InputType) continue;
    if (InputType != ECommonInputType::Gamepad || Entry.GamepadName == GamepadName) {
      OutBrush = Entry.Brush;
      return true;
    }
    if (Entry.GamepadName == FName("Generic")) Fallback = &Entry;
  }
  if (Fallback) OutBrush = Fallback->Brush;
  return Fallback != nullptr;
}

FCommonInputSettings& GetCommonInputSettings() {
  // One instance for the whole process, created on first call and handed out by mutable reference,
  // so a change is seen by every caller.
  static FCommonInputSettings Settings;
  return Settings;
}

FText GetKeyDisplayName(const FKey& Key, bool bLongName) {
  const FString Long = Key.GetDisplayName();
  if (bLongName) return FText::FromString(Long);
  static const TMap<FString, FString> ShortNames = {
      {"Escape", "Esc"}, {"Left Ctrl", "LCtrl"}, {"Right Ctrl", "RCtrl"}, {"Left Shift", "LShift"},
      {"Right Shift", "RShift"}, {"Left Alt", "LAlt"}, {"Right Alt", "RAlt"}, {"Space Bar", "Space"},
      {"Backspace", "Bksp"}, {"Page Up", "PgUp"}, {"Page Down", "PgDn"}, {"Delete", "Del"}, {"Insert", "Ins"}};
  // Names without a short form pass unchanged: "Page Up" becomes "PgUp", while "F5" stays "F5".
  auto It = ShortNames.find(Long);
  return FText::FromString(It == ShortNames.end() ? Long : It->second);
}

UCommonInputSubsystem* UCommonInputSubsystem::Get(const ULocalPlayer* LocalPlayer) {
  return LocalPlayer ? LocalPlayer->GetSubsystem<UCommonInputSubsystem>() : nullptr;
}

void UCommonInputSubsystem::SetCurrentInputType(ECommonInputType NewInputType) {
  if (NewInputType == ECommonInputType::Count) return;
  // The substitution has to precede the equality test. On a platform without mouse and keyboard,
  // with Gamepad current, a mouse request turns into Gamepad and ends there without an event.
  if (NewInputType == ECommonInputType::MouseAndKeyboard && !GetCommonInputSettings().bPlatformSupportsMouseAndKeyboard) {
    NewInputType = ECommonInputType::Gamepad;
  }
  if (NewInputType == CurrentInputType) return;
  // Stored before the broadcast, so listeners that call GetCurrentInputType read the new method.
  CurrentInputType = NewInputType;
  OnInputMethodChangedNative.Broadcast(NewInputType);
}

void UCommonInputSubsystem::SetGamepadInputType(FName InGamepadName) {
  if (InGamepadName == GamepadName) return;
  GamepadName = InGamepadName;
  // Sent even while the current method is not Gamepad, so listeners must expect an event that
  // repeats the method they already know.
  OnInputMethodChangedNative.Broadcast(CurrentInputType);
}
