#pragma once
// Keys and axes of input devices, named as the engine names them ("O", "LeftControl", "Enter",
// "Mouse2D"). A key is its name; the default key is the invalid "None". EKeys lists the keys the
// UI commands and the ImGui integration name.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"

struct FKey {
  QD_STRUCT(FKey)

  FKey() = default;
  explicit FKey(FName InName) : KeyName(InName) {}
  FKey(const char* InName) : KeyName(InName) {}

  bool IsValid() const;
  // Shift, Control, Alt and Command keys, either side.
  bool IsModifierKey() const;
  // The buttons of a gamepad ("Gamepad_…").
  bool IsGamepadKey() const;
  FName GetFName() const { return KeyName; }
  // The long display name: "O", "F1", "Enter", "Left Ctrl", "Gamepad Face Button Bottom";
  // "None" for the invalid key.
  FString GetDisplayName() const;

  bool operator==(const FKey& Other) const { return KeyName == Other.KeyName; }
  bool operator!=(const FKey& Other) const { return !(*this == Other); }

 private:
  FName KeyName;
};

struct EKeys {
  static const FKey Invalid;
  static const FKey A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z;
  static const FKey Zero, One, Two, Three, Four, Five, Six, Seven, Eight, Nine;
  static const FKey F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12;
  static const FKey Tab, Enter, Escape, SpaceBar, BackSpace, Delete, Insert, Home, End, PageUp, PageDown;
  static const FKey Left, Right, Up, Down;
  // The key left of 1 on a US keyboard (` and ~): the default console key.
  static const FKey Tilde;
  static const FKey LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt, LeftCommand, RightCommand;
  static const FKey Gamepad_FaceButton_Bottom, Gamepad_FaceButton_Right, Gamepad_FaceButton_Left,
      Gamepad_FaceButton_Top, Gamepad_LeftShoulder, Gamepad_RightShoulder, Gamepad_Special_Left,
      Gamepad_Special_Right;

  // Every listed key, in a fixed order; a key's position in it is stable for the process.
  static const TArray<FKey>& GetAllKeys();
};
