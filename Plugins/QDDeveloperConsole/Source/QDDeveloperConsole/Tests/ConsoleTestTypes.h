#pragma once
// Declarations and a controller the console tests share, and a fixture that loads the module
// and rebuilds the registry from a chosen set of declaring classes.

#include <gtest/gtest.h>

#include <functional>

#include "Framework/CheatManager.h"
#include "Framework/GameModeBase.h"
#include "Framework/PlayerController.h"
#include "QD_ConsoleCheat.h"
#include "QD_ConsoleExecution.h"

class UQD_ConsoleTransport;
class UQD_ConsoleRegistry;

// A player controller with the console transport, as the game's controller carries it.
class AConsoleTestPlayerController : public APlayerController {
  QD_CLASS(AConsoleTestPlayerController, APlayerController)
  AConsoleTestPlayerController();
  TObjectPtr<UQD_ConsoleTransport> Transport;
};

class AConsoleTestGameMode : public AGameModeBase {
  QD_CLASS(AConsoleTestGameMode, AGameModeBase)
  AConsoleTestGameMode();
};

// Who ran a test handler, and with what.
struct FConsoleTestRun {
  APlayerController* Player = nullptr;
  FString Argument;
};
TArray<FConsoleTestRun>& GetConsoleTestRuns();

// "ks.Debug.VisualLogger.ToggleRecording" (alias "ToggleVisLoggerRecording"), on the server.
class UConsoleTestToggleRecording : public UQD_ConsoleCheat {
  QD_CLASS(UConsoleTestToggleRecording, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override;
  void Run(UQD_ConsoleExecution* Execution, bool ShouldRecord);
};

// A cheat whose name is not a console name.
class UConsoleTestBadName : public UQD_ConsoleCheat {
  QD_CLASS(UConsoleTestBadName, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override;
  void Run(UQD_ConsoleExecution* Execution);
};

// "qd.Test.Output <Mode>", on the server: 1 writes 100 short lines of alternating levels, 2 one
// line of 70,000 characters.
class UConsoleTestOutput : public UQD_ConsoleCheat {
  QD_CLASS(UConsoleTestOutput, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override;
  void Run(UQD_ConsoleExecution* Execution, int32 Mode);
};

// "qd.Test.Slot <SlotName>", on the server: a slot name that would become a file name.
class UConsoleTestSlot : public UQD_ConsoleCheat {
  QD_CLASS(UConsoleTestSlot, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override;
  void Run(UQD_ConsoleExecution* Execution, const FString& SlotName);
};

// "qd.Test.Defer", local: holds its execution open (kept in GetDeferredTestExecution).
class UConsoleTestDeferred : public UQD_ConsoleCheat {
  QD_CLASS(UConsoleTestDeferred, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override;
  void Run(UQD_ConsoleExecution* Execution);
};
UQD_ConsoleExecution*& GetDeferredTestExecution();

// "qd.Test.Count <Count>", local, with an integer parameter of inferred kind.
class UConsoleTestCount : public UQD_ConsoleCheat {
  QD_CLASS(UConsoleTestCount, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override;
  void Run(UQD_ConsoleExecution* Execution, int32 Count);
};

// Declares whatever the test puts in GetTestDefinitions().
class UConsoleTestDefinitions : public UQD_ConsoleDefinitions {
  QD_CLASS(UConsoleTestDefinitions, UQD_ConsoleDefinitions)
  void Define(UQD_ConsoleRegistry* Registry) const override;
};
std::function<void(UQD_ConsoleRegistry*)>& GetTestDefinitions();

// A cheat manager with Exec functions: "God", "Count <N>", the authority-only "Summon <What>"
// and the plain function "NotExec".
class UConsoleTestCheatManager : public UCheatManager {
  QD_CLASS(UConsoleTestCheatManager, UCheatManager)
  void God() { ++GodCalls; }
  void Count(int32 N) { LastCount = N; }
  void Summon(const FString& What) { LastSummon = What; }
  void NotExec() {}
  int32 GodCalls = 0;
  int32 LastCount = -1;
  FString LastSummon;
};

// Loads the console module, narrows the registry to the given classes and rebuilds it.
class FConsoleRegistryScope {
 public:
  explicit FConsoleRegistryScope(TArray<UClass*> Classes);
  ~FConsoleRegistryScope();
  UQD_ConsoleRegistry* Rebuild();
};
