#pragma once
// Common input: each local player's input method (mouse and keyboard, gamepad, touch) and its
// change event, the gamepad in use, the project's default click and back actions, and the
// platform's controller data that maps keys to icon brushes. Input actions of the common UI are
// rows of an action table: a display name, a hold display name, and per input method the key
// and whether it must be held.

#include "Core/CoreMinimal.h"
#include "Core/Text.h"
#include "Input/InputCoreTypes.h"
#include "Object/Delegates.h"
#include "UI/SlateTypes.h"
#include "World/LocalPlayerSubsystem.h"

enum class ECommonInputType : uint8 { MouseAndKeyboard, Gamepad, Touch, Count };
QD_DECLARE_ENUM(ECommonInputType)

// The key of an input action for one input method, and whether it must be held.
struct FCommonInputTypeInfo {
  QD_STRUCT(FCommonInputTypeInfo)
  FKey Key;
  bool bActionRequiresHold = false;
};

// One input action of the common UI; a row of an action table (content names the fields).
struct FCommonInputActionDataBase {
  QD_STRUCT(FCommonInputActionDataBase)
  FText DisplayName;
  FText HoldDisplayName;
  FCommonInputTypeInfo KeyboardInputTypeInfo;
  FCommonInputTypeInfo DefaultGamepadInputTypeInfo;
  FCommonInputTypeInfo TouchInputTypeInfo;

  const FCommonInputTypeInfo& GetInputTypeInfo(ECommonInputType Type) const;
  FCommonInputTypeInfo& GetInputTypeInfo(ECommonInputType Type);
  FKey GetKey(ECommonInputType Type) const { return GetInputTypeInfo(Type).Key; }
  bool RequiresHold(ECommonInputType Type) const { return GetInputTypeInfo(Type).bActionRequiresHold; }
};

// A table of input actions by row name.
class UCommonInputActionTable : public UObject {
  QD_CLASS(UCommonInputActionTable, UObject)
  TMap<FName, FCommonInputActionDataBase> Rows;
};

// A row of an action table. GetRow warns "FDataTableRowHandle::GetRow : No DataTable for row
// <row> (<context>)." for a named row without a table. As text (configuration):
// (DataTable="/Game/UI/DT_Actions.DT_Actions",RowName="Apply"); the table is loaded then.
struct FDataTableRowHandle {
  QD_STRUCT(FDataTableRowHandle)
  TWeakObjectPtr<UCommonInputActionTable> DataTable;
  FName RowName;
  bool IsNull() const { return !DataTable.IsValid() && RowName.IsNone(); }
  const FCommonInputActionDataBase* GetRow(const FString& ContextString) const;
  bool operator==(const FDataTableRowHandle& Other) const {
    return DataTable == Other.DataTable && RowName == Other.RowName;
  }
};

// The project's common input settings and the running platform's controller data.
struct FCommonInputSettings {
  FDataTableRowHandle DefaultClickAction;
  FDataTableRowHandle DefaultBackAction;
  // The common input plug-in's global switch; off, key prompts collapse.
  bool bEnabled = true;
  bool bPlatformSupportsMouseAndKeyboard = true;
  bool bEnableEnhancedInputSupport = true;
  // Key icons per input method and, for gamepads, per gamepad name ("Generic" for any).
  struct FKeyBrush {
    ECommonInputType InputType = ECommonInputType::Gamepad;
    FName GamepadName;
    FKey Key;
    FSlateBrush Brush;
  };
  TArray<FKeyBrush> ControllerData;
  // The brush of the key for the method and gamepad; false when the data has none.
  bool TryGetInputBrush(FSlateBrush& OutBrush, const FKey& Key, ECommonInputType InputType, FName GamepadName) const;
};
FCommonInputSettings& GetCommonInputSettings();

// A key's label when no table names it: its long display name, or a short form of it.
FText GetKeyDisplayName(const FKey& Key, bool bLongName);

DECLARE_MULTICAST_DELEGATE_OneParam(FInputMethodChangedDelegate, ECommonInputType);

class UCommonInputSubsystem : public ULocalPlayerSubsystem {
  QD_CLASS(UCommonInputSubsystem, ULocalPlayerSubsystem)

  static UCommonInputSubsystem* Get(const ULocalPlayer* LocalPlayer);

  ECommonInputType GetCurrentInputType() const { return CurrentInputType; }
  // Raises the change event when the method changes; mouse and keyboard falls back to
  // gamepad on a platform without it.
  void SetCurrentInputType(ECommonInputType NewInputType);
  FName GetCurrentGamepadName() const { return GamepadName; }
  // A new gamepad type is announced as an input-method change, so prompts take its icons.
  void SetGamepadInputType(FName InGamepadName);
  bool IsUsingPointerInput() const { return CurrentInputType != ECommonInputType::Gamepad; }

  FInputMethodChangedDelegate OnInputMethodChangedNative;

 private:
  ECommonInputType CurrentInputType = ECommonInputType::MouseAndKeyboard;
  FName GamepadName = FName("Generic");
};
