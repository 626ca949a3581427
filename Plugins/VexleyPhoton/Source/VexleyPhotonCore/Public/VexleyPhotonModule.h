#pragma once
// Base of the debug tool modules: once the engine has started (and unless it runs a commandlet
// or unattended) the module draws every frame, inside the ImGui context of the engine's current
// world context.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/ModuleManager.h"

class FVexleyPhotonModule : public IModuleInterface {
 public:
  void StartupModule() override;
  void ShutdownModule() override;

  // Called every frame inside the ImGui context.
  virtual void Tick(float DeltaTime) {}

 protected:
  void OnPostEngineInit();
  bool OnTick(float DeltaTime);

  FDelegateHandle PostEngineInitHandle;
  FDelegateHandle TickerHandle;
};

class FVexleyPhotonCoreModule : public FVexleyPhotonModule {
 public:
  static FName GetModuleName() { return FName("VexleyPhotonCore"); }
  void Tick(float DeltaTime) override {}
};
