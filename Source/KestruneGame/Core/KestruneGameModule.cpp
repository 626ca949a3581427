#include "KestruneGame/Core/KestruneGameModule.h"

#include "Core/Config.h"
#include "Core/Console.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "QD_ConsoleCommands.h"
#include "World/Engine.h"
#include "World/PlatformDevice.h"

void FKestruneGameModule::StartupModule() {
  // The game's internal name: settings categories read it once the engine's modules run.
  FApp::SetProjectName("SkarnvikDruvels");
  // The machine's description (displays, adapter, power) comes from the engine configuration.
  QD::Device::LoadFromConfig();
  ApplyGraphicsAdapterWorkarounds(RHIVendorIdToString());
  // The developer console's shortcuts: the console key opens its panel.
  FQD_ConsoleCommands::Register();
}

void FKestruneGameModule::ShutdownModule() { FQD_ConsoleCommands::Unregister(); }

void FKestruneGameModule::ApplyGraphicsAdapterWorkarounds(const FString& GPUVendorName) {
  if (!GPUVendorName.Contains("AMD", ESearchCase::IgnoreCase)) return;
  UE_LOG(LogKestrune, Log, "GPU vendor '%s': hardware ray tracing off", *GPUVendorName);
  for (const char* Name : {"r.Lumen.HardwareRayTracing", "r.RayTracing.Enable"}) {
    if (IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Name)) {
      Variable->Set("false", ECVF_SetByCode);
    }
  }
}

IMPLEMENT_MODULE(FKestruneGameModule, KestruneGame)
