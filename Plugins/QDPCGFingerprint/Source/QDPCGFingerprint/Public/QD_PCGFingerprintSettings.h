#pragma once
// How two fingerprint snapshots are compared. The summary's combined CRCs follow
// bIgnorePointOrder and the attribute lists; the rest is for tools that compare snapshots.

#include "Framework/DeveloperSettings.h"

class UQD_PCGFingerprintSettings : public UDeveloperSettings {
  QD_CLASS(UQD_PCGFingerprintSettings, UDeveloperSettings)

  FName DefaultLabel = FName("Default");
  TArray<FName> IgnoreAttributes;
  TArray<FName> IncludeAttributes;
  bool bIgnorePointOrder = true;
  bool bRequireSameAttributeSet = true;
  double BoundsTolerance = 0.0;
};
