#pragma once
// "host --screenshot <file.png>": the first local player's screen as a PNG. The host has no
// game screens of its own, so it shows a small summary screen on the player's game layer; the
// debug windows, when pictured too, are drawn over it.

#include "Core/CoreMinimal.h"

class UGameInstance;

namespace ScreenshotCapture {
// Gives the game instance its first local player (whose root layout the UI manager makes) and
// pushes the summary screen. False (with a log line) when there can be no player.
bool Begin(UGameInstance* GameInstance, const FString& WorldName);
// Updates the summary, lays out the screen and writes the picture.
bool Write(UGameInstance* GameInstance, const FString& PngPath, const FString& Summary, bool bWithDebugWindows);
}  // namespace ScreenshotCapture
