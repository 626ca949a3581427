#pragma once
// The game module's start-up: what needs the engine's modules rather than static
// initialisation. Tags, log categories, console variables and commands register statically.

#include "Object/ModuleManager.h"

class FKestruneGameModule : public IModuleInterface {
 public:
  static FName GetModuleName() { return FName("KestruneGame"); }

  void StartupModule() override;
  void ShutdownModule() override;

  // Switches hardware ray tracing off for AMD graphics adapters, whose drivers misbehave with
  // it. The adapter's name comes from [KestruneGame] GraphicsAdapterName of the "Engine"
  // configuration (none by default: headless machines have no adapter).
  static void ApplyGraphicsAdapterWorkarounds(const FString& AdapterName);
};
