#pragma once
// The developer console module: rebuilds the command registry when all modules have loaded
// and after every script reload, interrupts executions of a world being torn down,
// captures command output from the log, and ends its session once at exit.

#include <memory>

#include "Object/Delegates.h"
#include "Object/ModuleManager.h"

class FQD_ConsoleOutputCapture;
class UWorld;

class FQDDeveloperConsoleModule : public IModuleInterface {
 public:
  static FName GetModuleName() { return FName("QDDeveloperConsole"); }
  static FQDDeveloperConsoleModule* Get();

  void StartupModule() override;
  void ShutdownModule() override;
  bool SupportsDynamicReloading() const { return false; }

  void HandleModulesLoaded();
  // Reason: "Startup", "FullReload" or "SoftReload".
  static void RebuildConsoleRegistry(const FString& Reason);
  // Bound to the scripting host's post-reload event.
  void HandleScriptReload(bool bFullReload);
  void EndSession();

  // The interactive console (the per-player panel and its subsystem): off unless the setting
  // "bInteractiveConsole" of [/Script/QDDeveloperConsole.DeveloperConsole] in the game
  // configuration, or the executable's --developer-console, switches it on.
  static bool IsInteractiveConsoleEnabled();
  static void SetInteractiveConsoleEnabled(bool bEnabled);
  // Back to what the setting says.
  static void ResetInteractiveConsoleSwitch();

 private:
  FDelegateHandle ModulesLoadedHandle;
  FDelegateHandle ScriptReloadHandle;
  FDelegateHandle WorldCleanupHandle;
  FDelegateHandle PreExitHandle;
  std::unique_ptr<FQD_ConsoleOutputCapture> Capture;
  bool bFinished = false;
};
