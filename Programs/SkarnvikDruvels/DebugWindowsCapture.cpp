/*
 * Loads the debug tool modules, opens windows by name and renders what they drew into a PNG.
 * LoadModules has to come first, as the window functions look the windows module up on each call
 * and find no windows without it. WritePicture needs an ImGui context for the current world, so it
 * belongs after frames have run and before UnloadModules, which also resets the ImGui module.
 */
#include "DebugWindowsCapture.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ImGui/ImGuiContext.h"
#include "ImGui/ImGuiOffscreenRenderer.h"
#include "Object/ModuleManager.h"
#include "VexleyPhotonCommandsModule.h"
#include "VexleyPhotonWindowsModule.h"

DEFINE_LOG_CATEGORY_STATIC(LogDebugWindows, Log, All)

namespace DebugWindowsCapture {
namespace {
// The order counts: loading walks it forwards and unloading backwards, so the core module is
// loaded first and unloaded last.
const FName ModuleNames[] = {FVexleyPhotonCoreModule::GetModuleName(), FVexleyPhotonCommandsModule::GetModuleName(),
                             FVexleyPhotonWindowsModule::GetModuleName()};
}

void LoadModules() {
  for (const FName& Name : ModuleNames) FModuleManager::Get().LoadModule(Name);
}

void UnloadModules() {
  for (auto It = std::rbegin(ModuleNames); It != std::rend(ModuleNames); ++It) FModuleManager::Get().UnloadModule(*It);
  FImGuiModule::Get().Reset();
}

TArray<FString> GetWindowNames() {
  TArray<FString> Names;
  if (const FVexleyPhotonWindowsModule* Windows = FVexleyPhotonWindowsModule::Get()) {
    // A window answers to its name and to the label its title bar shows.
    for (const FVexleyPhotonWindow& Window : Windows->GetWindows()) {
      Names.push_back(FString(Window.WindowConfig.WindowName));
      const FString Label = Window.WindowConfig.WindowLabel.ToString();
      // A label equal to the name just added is left out, so the list does not show one window
      // twice.
      if (!Label.IsEmpty() && !QD::Ascii::Equals(Label, Names.back())) Names.push_back(Label);
    }
  }
  return Names;
}

void OpenWindows(const TArray<FString>& WindowNames) {
  FVexleyPhotonWindowsModule* Windows = FVexleyPhotonWindowsModule::Get();
  if (!Windows) return;
  for (const FString& Name : WindowNames) {
    bool bFound = false;
    for (const FVexleyPhotonWindow& Window : Windows->GetWindows()) {
      // Either the name or the label is enough. The search ends at the first match, so of two
      // windows sharing a label only the earlier one opens.
      if (!QD::Ascii::Equals(Window.WindowConfig.WindowName, Name) &&
          !QD::Ascii::Equals(Window.WindowConfig.WindowLabel.ToString(), Name)) {
        continue;
      }
      Windows->OpenWindow(Window.WindowHandle);
      bFound = true;
      break;
    }
    // An unknown name costs a warning only; the names after it are still opened.
    if (!bFound) UE_LOG(LogDebugWindows, Warning, "No debug window is named '%s'.", *Name);
  }
}

bool WritePicture(const FString& Directory) {
  FImGuiContextProxy* Proxy = FImGuiModule::Get().FindContextProxy(FImGuiModule::GetCurrentWorldContext());
  if (!Proxy) {
    UE_LOG(LogDebugWindows, Error, "No debug windows were drawn.");
    return false;
  }
  std::error_code Error;
  // The error_code overload reports failure without throwing. Error is not read: success is judged
  // by the renderer's result below.
  std::filesystem::create_directories(std::filesystem::path(Directory.c_str()), Error);
  const FString Path = FString((std::filesystem::path(Directory.c_str()) / "DebugWindows.png").string());
  const FImGuiPictureResult Result = FImGuiOffscreenRenderer::WritePicture(*Proxy, Path);
  if (!Result.bSucceeded) {
    UE_LOG(LogDebugWindows, Error, "%s", *Result.Error);
    return false;
  }
  std::printf("Debug windows pictured in '%s' (%dx%d).\n", Path.c_str(), Result.Width, Result.Height);
  // An empty picture says why.
  bool bAnyOpen = false;
  if (const FVexleyPhotonWindowsModule* Windows = FVexleyPhotonWindowsModule::Get()) {
    // A window counts as open when it has at least one instance.
    for (const FVexleyPhotonWindow& Window : Windows->GetWindows()) bAnyOpen = bAnyOpen || !Window.WindowInstances.empty();
  }
  // Having no open window is not a failure: the picture has been written and the function still
  // returns true. The hint lists names and labels alike, as OpenWindows takes both.
  if (!bAnyOpen) {
    FString Names;
    for (const FString& Name : GetWindowNames()) Names += (Names.IsEmpty() ? "" : ", ") + Name;
    std::printf("No debug window was open, so the picture shows none; open one with --open-debug-window <name> (the "
                "windows are: %s).\n", Names.IsEmpty() ? "none" : Names.c_str());
  }
  // Standard output is usually buffered when it goes to a pipe or file, so the lines are pushed
  // out now.
  std::fflush(stdout);
  return true;
}
}  // namespace DebugWindowsCapture
