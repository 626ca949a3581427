/*
 * Defines the key constants and answers questions about a key by comparing it with fixed tables of
 * them. The full list decides which keys are valid, and two smaller sets decide which are
 * modifiers or gamepad keys. A new key therefore needs its definition, a place in the full list
 * and, where they apply, entries in the gamepad, modifier and display name tables.
 */
#include "Input/InputCoreTypes.h"

#include <algorithm>

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FKey, InputCore) { QD_PROPERTY(R, KeyName); }

// The key's name is the identifier's own text: QD_DEFINE_KEY(SpaceBar) defines EKeys::SpaceBar
// with the name "SpaceBar". Renaming a constant thus changes the name that key lookups compare.
#define QD_DEFINE_KEY(Name) const FKey EKeys::Name(#Name);
// Left out of GetAllKeys, so it does not pass IsValid.
const FKey EKeys::Invalid;
QD_DEFINE_KEY(A) QD_DEFINE_KEY(B) QD_DEFINE_KEY(C) QD_DEFINE_KEY(D) QD_DEFINE_KEY(E) QD_DEFINE_KEY(F)
QD_DEFINE_KEY(G) QD_DEFINE_KEY(H) QD_DEFINE_KEY(I) QD_DEFINE_KEY(J) QD_DEFINE_KEY(K) QD_DEFINE_KEY(L)
QD_DEFINE_KEY(M) QD_DEFINE_KEY(N) QD_DEFINE_KEY(O) QD_DEFINE_KEY(P) QD_DEFINE_KEY(Q) QD_DEFINE_KEY(R)
QD_DEFINE_KEY(S) QD_DEFINE_KEY(T) QD_DEFINE_KEY(U) QD_DEFINE_KEY(V) QD_DEFINE_KEY(W) QD_DEFINE_KEY(X)
QD_DEFINE_KEY(Y) QD_DEFINE_KEY(Z)
QD_DEFINE_KEY(Zero) QD_DEFINE_KEY(One) QD_DEFINE_KEY(Two) QD_DEFINE_KEY(Three) QD_DEFINE_KEY(Four)
QD_DEFINE_KEY(Five) QD_DEFINE_KEY(Six) QD_DEFINE_KEY(Seven) QD_DEFINE_KEY(Eight) QD_DEFINE_KEY(Nine)
QD_DEFINE_KEY(F1) QD_DEFINE_KEY(F2) QD_DEFINE_KEY(F3) QD_DEFINE_KEY(F4) QD_DEFINE_KEY(F5) QD_DEFINE_KEY(F6)
QD_DEFINE_KEY(F7) QD_DEFINE_KEY(F8) QD_DEFINE_KEY(F9) QD_DEFINE_KEY(F10) QD_DEFINE_KEY(F11) QD_DEFINE_KEY(F12)
QD_DEFINE_KEY(Tab) QD_DEFINE_KEY(Enter) QD_DEFINE_KEY(Escape) QD_DEFINE_KEY(SpaceBar) QD_DEFINE_KEY(BackSpace)
QD_DEFINE_KEY(Delete) QD_DEFINE_KEY(Insert) QD_DEFINE_KEY(Home) QD_DEFINE_KEY(End) QD_DEFINE_KEY(PageUp)
QD_DEFINE_KEY(PageDown)
QD_DEFINE_KEY(Left) QD_DEFINE_KEY(Right) QD_DEFINE_KEY(Up) QD_DEFINE_KEY(Down) QD_DEFINE_KEY(Tilde)
QD_DEFINE_KEY(LeftShift) QD_DEFINE_KEY(RightShift) QD_DEFINE_KEY(LeftControl) QD_DEFINE_KEY(RightControl)
QD_DEFINE_KEY(LeftAlt) QD_DEFINE_KEY(RightAlt) QD_DEFINE_KEY(LeftCommand) QD_DEFINE_KEY(RightCommand)
QD_DEFINE_KEY(Gamepad_FaceButton_Bottom) QD_DEFINE_KEY(Gamepad_FaceButton_Right) QD_DEFINE_KEY(Gamepad_FaceButton_Left)
QD_DEFINE_KEY(Gamepad_FaceButton_Top) QD_DEFINE_KEY(Gamepad_LeftShoulder) QD_DEFINE_KEY(Gamepad_RightShoulder)
QD_DEFINE_KEY(Gamepad_Special_Left) QD_DEFINE_KEY(Gamepad_Special_Right)
#undef QD_DEFINE_KEY

const TArray<FKey>& EKeys::GetAllKeys() {
  // Built by copying the constants on the first call, so that call must come after the constants
  // above are constructed. A key defined above but missing here would be treated as invalid.
  static const TArray<FKey> Keys = {
      A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
      Zero, One, Two, Three, Four, Five, Six, Seven, Eight, Nine,
      F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
      Tab, Enter, Escape, SpaceBar, BackSpace, Delete, Insert, Home, End, PageUp, PageDown,
      Left, Right, Up, Down,
      LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt, LeftCommand, RightCommand,
      Tilde,
      Gamepad_FaceButton_Bottom, Gamepad_FaceButton_Right, Gamepad_FaceButton_Left, Gamepad_FaceButton_Top,
      Gamepad_LeftShoulder, Gamepad_RightShoulder, Gamepad_Special_Left, Gamepad_Special_Right,
  };
  return Keys;
}

// Having a name is not enough: a key made from a name that is not in the list is invalid too. The
// search is linear over all keys, which matters to callers that test many keys.
bool FKey::IsValid() const {
  if (KeyName.IsNone()) return false;
  const TArray<FKey>& Keys = EKeys::GetAllKeys();
  return std::find(Keys.begin(), Keys.end(), *this) != Keys.end();
}

bool FKey::IsModifierKey() const {
  return *this == EKeys::LeftShift || *this == EKeys::RightShift || *this == EKeys::LeftControl ||
         *this == EKeys::RightControl || *this == EKeys::LeftAlt || *this == EKeys::RightAlt ||
         *this == EKeys::LeftCommand || *this == EKeys::RightCommand;
}

// Membership goes by this table, not by the "Gamepad_" prefix. Anything else, an invalid key
// included, counts as keyboard and mouse, and key profiles rely on this answer to tell the two
// mappings of a slot apart.
bool FKey::IsGamepadKey() const {
  // Holds pointers, so the constants are read at each comparison rather than copied when the table
  // is made.
  static const FKey* const Gamepad[] = {
      &EKeys::Gamepad_FaceButton_Bottom, &EKeys::Gamepad_FaceButton_Right, &EKeys::Gamepad_FaceButton_Left,
      &EKeys::Gamepad_FaceButton_Top,    &EKeys::Gamepad_LeftShoulder,     &EKeys::Gamepad_RightShoulder,
      &EKeys::Gamepad_Special_Left,      &EKeys::Gamepad_Special_Right,
  };
  return std::any_of(std::begin(Gamepad), std::end(Gamepad), [this](const FKey* Key) { return *Key == *this; });
}

FString FKey::GetDisplayName() const {
  // Only keys whose display text differs from their name need an entry: Zero shows as "0" and
  // PageUp as "Page Up".
  static const std::pair<const FKey*, const char*> Named[] = {
      {&EKeys::Zero, "0"},          {&EKeys::One, "1"},           {&EKeys::Two, "2"},
      {&EKeys::Three, "3"},         {&EKeys::Four, "4"},          {&EKeys::Five, "5"},
      {&EKeys::Six, "6"},           {&EKeys::Seven, "7"},         {&EKeys::Eight, "8"},
      {&EKeys::Nine, "9"},          {&EKeys::SpaceBar, "Space Bar"}, {&EKeys::BackSpace, "Backspace"},
      {&EKeys::PageUp, "Page Up"},  {&EKeys::PageDown, "Page Down"}, {&EKeys::LeftShift, "Left Shift"},
      {&EKeys::RightShift, "Right Shift"}, {&EKeys::LeftControl, "Left Ctrl"}, {&EKeys::RightControl, "Right Ctrl"},
      {&EKeys::LeftAlt, "Left Alt"}, {&EKeys::RightAlt, "Right Alt"}, {&EKeys::LeftCommand, "Left Cmd"},
      {&EKeys::RightCommand, "Right Cmd"},
      {&EKeys::Gamepad_FaceButton_Bottom, "Gamepad Face Button Bottom"},
      {&EKeys::Gamepad_FaceButton_Right, "Gamepad Face Button Right"},
      {&EKeys::Gamepad_FaceButton_Left, "Gamepad Face Button Left"},
      {&EKeys::Gamepad_FaceButton_Top, "Gamepad Face Button Top"},
      {&EKeys::Gamepad_LeftShoulder, "Gamepad Left Shoulder"},
      {&EKeys::Gamepad_RightShoulder, "Gamepad Right Shoulder"},
      {&EKeys::Gamepad_Special_Left, "Gamepad Special Left"},
      {&EKeys::Gamepad_Special_Right, "Gamepad Special Right"},
  };
  for (const auto& [Key, Name] : Named) {
    if (*Key == *this) return Name;
  }
  // Keys without an entry show their plain name, such as "F5" or "Tab"; so does a key that is not
  // in the list of valid keys.
  return KeyName.ToString();
}
