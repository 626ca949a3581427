#pragma once
// "host --sky-strip <file.png>": one game day of the world's light as a picture, a column per
// game minute, for a person to check.

#include "Core/CoreMinimal.h"

class UWorld;

namespace SkyStripCapture {
// Steps the clock through the day, runs the light director and the environment actor each game
// minute, writes the strip, then puts the clock back. False (logged) when it could not.
bool Write(UWorld* World, const FString& PngPath);
}  // namespace SkyStripCapture
