#pragma once
// The engine's own states: cheat movement, players-only mode and the debug camera, each on the
// engine cheat command that changes it, with their readers.

#include "QD_ConsoleCheat.h"

class UQD_ConsoleStateContext;

class UQD_ConsoleEngineStates : public UQD_ConsoleDefinitions {
  QD_CLASS(UQD_ConsoleEngineStates, UQD_ConsoleDefinitions)

  // Declares "Fly", "PlayersOnly" and "ToggleDebugCamera" of the engine's cheat manager with one
  // state each; a row whose Exec function the cheat manager lacks is left out, since a
  // declaration naming a missing function would fail validation and with it every command.
  void Define(UQD_ConsoleRegistry* Registry) const override;

  // "Off", "Fly" or "Ghost".
  void ReadMovement(UQD_ConsoleStateContext* Context) const;
  void ReadPlayersOnly(UQD_ConsoleStateContext* Context) const;
  void ReadDebugCamera(UQD_ConsoleStateContext* Context) const;
};
