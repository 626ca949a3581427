#pragma once
// The game's request to end the process: the program's frame loop reads it between frames and
// stops as it does on a stop signal. The engine that becomes GEngine starts without a request.

#include "Core/CoreMinimal.h"

void RequestEngineExit(const FString& ReasonString);
bool IsEngineExitRequested();

namespace QD::Engine {
// Called as an engine becomes GEngine.
void ResetEngineExitRequest();
}  // namespace QD::Engine
