#include "KestruneGame/Core/KestruneGameModule.h"

#include "Core/Config.h"
#include "Core/Console.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "World/Engine.h"

void FKestruneGameModule::StartupModule() {
  // The game's internal name: settings categories read it once the engine's modules run.
  FApp::SetProjectName("SkarnvikDruvels");
  FString AdapterName;
  GConfig->GetString("KestruneGame", "GraphicsAdapterName", AdapterName, GEngineIni);
  ApplyGraphicsAdapterWorkarounds(AdapterName);
}

void FKestruneGameModule::ShutdownModule() {}

void FKestruneGameModule::ApplyGraphicsAdapterWorkarounds(const FString& AdapterName) {
  if (!AdapterName.Contains("AMD", ESearchCase::CaseSensitive)) return;
  UE_LOG(LogKestrune, Log, "Graphics adapter '%s': hardware ray tracing off", *AdapterName);
  for (const char* Name : {"r.Lumen.HardwareRayTracing", "r.RayTracing.Enable"}) {
    if (IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Name)) {
      Variable->Set("false", ECVF_SetByCode);
    }
  }
}

IMPLEMENT_MODULE(FKestruneGameModule, KestruneGame)
