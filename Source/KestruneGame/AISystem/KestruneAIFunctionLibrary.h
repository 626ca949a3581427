#pragma once
// Small rules of the creature AI that navigation shares.

#include "Object/Object.h"

class UKestruneAIFunctionLibrary : public UObject {
  QD_CLASS(UKestruneAIFunctionLibrary, UObject)
  // A tile reachable from more than four directions counts as open area.
  static bool IsConsideredOpenArea(int32 NumberOfDirections) { return NumberOfDirections > 4; }
};
