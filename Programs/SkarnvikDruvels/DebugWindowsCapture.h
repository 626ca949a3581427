#pragma once
// "host --debug-windows <dir>": the debug tool modules are loaded before the engine starts, so
// their windows are drawn every frame as on a screen; at the end of the run the open windows are
// pictured into "<dir>/DebugWindows.png", the headless stand-in for looking at them.

#include "Core/CoreMinimal.h"

namespace DebugWindowsCapture {
// Loads the debug window, command palette and core tool modules.
void LoadModules();
// The names of the debug windows there are; the modules must be loaded.
TArray<FString> GetWindowNames();
// Opens one instance of each named window (names compare ignoring case); logs unknown names.
void OpenWindows(const TArray<FString>& WindowNames);
// Writes the picture of the last frame; false (with a log line) when it could not.
bool WritePicture(const FString& Directory);
void UnloadModules();
}  // namespace DebugWindowsCapture
