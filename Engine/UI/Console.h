#pragma once
// The engine's viewport console: the drop-down line a player types commands into, with its
// scrollback and history. The viewport gives it keys and characters before any widget; a
// console key opens it, and while open it takes every key. Enter runs the typed line for the
// console's player (the first local player of its game instance when none is set).

#include "Core/CoreMinimal.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"
#include "Input/InputCoreTypes.h"

class ULocalPlayer;

class UConsole : public UObject {
  QD_CLASS(UConsole, UObject)

  static constexpr int32 MaxScrollbackSize = 1024;
  static constexpr int32 MaxHistoryEntries = 16;
  // Characters of one typed line.
  static constexpr int32 MaxTypedCharacters = 4096;

  // Runs a line for the console's player: the line joins the history and is echoed to the
  // scrollback, then the player's controller runs it and its answer is shown.
  virtual void ConsoleCommand(const FString& Command);
  // Adds text to the scrollback, one entry per line (a final line feed adds no empty line);
  // the oldest entries go past the limit.
  void OutputText(const FString& Text);
  void ClearOutput() { Scrollback.clear(); }

  // "Typing" (the input line only), "Open" (line and scrollback) or None (closed).
  void FakeGotoState(FName NextStateName);
  bool IsOpen() const { return !ConsoleState.IsNone(); }

  // From the viewport; true when the console took the key or character.
  bool InputKey(const FKey& Key);
  bool InputChar(uint32 Character);

  TWeakObjectPtr<ULocalPlayer> ConsoleTargetPlayer;
  TArray<FKey> ConsoleKeys = {EKeys::Tilde};
  TArray<FString> Scrollback;
  // Lines run, oldest first, each once.
  TArray<FString> HistoryBuffer;
  FString TypedStr;
  FName ConsoleState;

 private:
  ULocalPlayer* GetTargetPlayer() const;
};
