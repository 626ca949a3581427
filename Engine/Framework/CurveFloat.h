#pragma once
// A float curve: keys (time, value) joined linearly, constant beyond the ends.

#include "Object/Object.h"

class UCurveFloat : public UObject {
  QD_CLASS(UCurveFloat, UObject)

  // Keeps the keys sorted by time; a key at an existing time replaces it.
  void AddKey(float Time, float Value);
  float GetFloatValue(float InTime) const;
  TArray<std::pair<float, float>> Keys;
};
