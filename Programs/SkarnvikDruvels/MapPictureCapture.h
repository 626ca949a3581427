#pragma once
// "host --map-picture <file.png> [--map-picture-size N] [--map-picture-fog]": the generated
// world's map, drawn by the game state's map manager once start-up is done, written as a PNG;
// with --map-picture-fog what the fog of war still hides is shaded.

#include "Core/CoreMinimal.h"

class UWorld;

namespace MapPictureCapture {
inline constexpr int32 DefaultSize = 512;
// Has the map manager draw an N × N map (in the background, waiting for it) and writes it. False
// (logged) when there is no map manager or the file cannot be written.
bool Write(UWorld* World, const FString& PngPath, int32 Size, bool bDrawFog = false);
}  // namespace MapPictureCapture
