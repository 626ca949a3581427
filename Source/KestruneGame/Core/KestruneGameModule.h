#pragma once
// The game module's start-up: what needs the engine's modules rather than static
// initialisation. Tags, log categories, console variables and commands register statically.

#include "Object/ModuleManager.h"

class FKestruneGameModule : public IModuleInterface {
 public:
  static FName GetModuleName() { return FName("KestruneGame"); }

  void StartupModule() override;
  void ShutdownModule() override;

  // Switches hardware ray tracing off, at code priority (above what the settings write), when
  // the GPU vendor name derived from the adapter's vendor id contains "AMD" in any case (AMD and
  // Samsung-AMD adapters), whose drivers misbehave with it.
  static void ApplyGraphicsAdapterWorkarounds(const FString& GPUVendorName);
};
