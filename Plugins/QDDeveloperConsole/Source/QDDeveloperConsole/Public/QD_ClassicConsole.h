#pragma once
// The engine console as the game's configuration may select it for the viewport: a typed line
// runs exactly as the engine console runs it, so commands behave the same in both consoles.

#include "UI/Console.h"

class UQD_ClassicConsole : public UConsole {
  QD_CLASS(UQD_ClassicConsole, UConsole)
  void ConsoleCommand(const FString& Command) override;
};
