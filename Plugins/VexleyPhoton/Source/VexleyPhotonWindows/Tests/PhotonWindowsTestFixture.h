#pragma once
// An engine with the debug tool modules loaded before it starts (so their tickers draw every
// frame), the per-user settings reset, and helpers to reach the ImGui frame they drew.

#include "Core/Config.h"
#include "ImGui/ImGuiContext.h"
#include "Testing/EngineTestFixture.h"
#include "Object/ModuleManager.h"
#include "VexleyPhotonCommandsModule.h"
#include "VexleyPhotonSettings.h"
#include "VexleyPhotonWindowsModule.h"

class FPhotonWindowsTest : public FEngineTestFixture {
 protected:
  void SetUp() override {
    ResetSettings();
    for (const FName Name : {FVexleyPhotonCoreModule::GetModuleName(), FVexleyPhotonCommandsModule::GetModuleName(),
                             FVexleyPhotonWindowsModule::GetModuleName()}) {
      ASSERT_NE(FModuleManager::Get().LoadModule(Name), nullptr);
    }
    FEngineTestFixture::SetUp();
    Windows = FVexleyPhotonWindowsModule::Get();
    ASSERT_NE(Windows, nullptr);
  }
  void TearDown() override {
    FEngineTestFixture::TearDown();
    FModuleManager::Get().UnloadAllModules();
    FImGuiModule::Get().Reset();
    ResetSettings();
  }
  static void ResetSettings() {
    UVexleyPhotonSettings* Settings = UVexleyPhotonSettings::Get();
    Settings->bReopenWindows = false;
    Settings->bCloseCommandPaletteAfterCommand = false;
    Settings->PreviouslyOpenWindows.clear();
  }
  // What the next start of the program reads: the settings object loses its values and reads
  // them back from the saved per-user configuration.
  static void SimulateRestart() {
    ResetSettings();
    GConfig->Reset();
    UVexleyPhotonSettings::Get()->LoadConfig();
  }
  FImGuiContextProxy* Proxy() { return FImGuiModule::Get().GetContextProxy(FImGuiModule::GetCurrentWorldContext()); }
  // The windows, tabs and widgets drawn in the last frame, by kind.
  TArray<FString> Drawn(EImGuiItemKind Kind) { return Proxy()->GetItemLabels(Kind); }
  static FVexleyPhotonWindowConfig QuestsConfig(const char* Name = "Quests") {
    FVexleyPhotonWindowConfig Config;
    Config.WindowName = Name;
    Config.WindowLabel = FText::FromString("Quest Log");
    Config.WindowDescription = FText::FromString("Quest state");
    return Config;
  }
  static FVexleyPhotonWindowTabConfig Tab(const char* Name) {
    FVexleyPhotonWindowTabConfig Config;
    Config.WindowTabName = Name;
    return Config;
  }

  FVexleyPhotonWindowsModule* Windows = nullptr;
};
