#pragma once
// What the point-editing nodes share: every spatial input, whatever its pin, comes out as a
// copy of its record whose points (duplicated) the node changes in place; an input that gives
// no point data passes through unchanged. Both pins are the default point pin "Out".

#include <functional>

#include "PCG/PCGSettings.h"

namespace QD_PCGPointEditNodes {
TArray<FPCGPinProperties> Pins();
void EditPoints(FPCGContext* Context, const std::function<void(TArray<FPCGPoint>&)>& Edit);
}  // namespace QD_PCGPointEditNodes
