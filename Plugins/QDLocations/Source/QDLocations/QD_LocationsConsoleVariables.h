/*
 * Declares the module's console switches for its other sources; QD_LocationsWorldSubsystem.cpp
 * defines them, with their defaults and help texts.
 */
#pragma once
// The "Locations." console variables.

#include "Core/Console.h"

namespace QD_Locations {
extern TAutoConsoleVariable<bool> CVarEnableStreaming;
extern TAutoConsoleVariable<bool> CVarUseLegacyLevels;
extern TAutoConsoleVariable<FString> CVarLegacyLevelAssets;
extern TAutoConsoleVariable<bool> CVarEnableStreamingInEditorWorld;
extern TAutoConsoleVariable<bool> CVarDebugLocationBounds;
}  // namespace QD_Locations
