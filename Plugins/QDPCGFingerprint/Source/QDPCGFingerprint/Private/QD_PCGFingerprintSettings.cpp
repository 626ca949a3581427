/*
 * Registers the fingerprint settings with the reflection system as editable values of the Game
 * config, one flag set shared by all of them.
 */
#include "QD_PCGFingerprintSettings.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_PCGFingerprintSettings, QDPCGFingerprint) {
  R.Config("Game");
  constexpr uint64 Flags = CPF_Config | CPF_Edit;
  QD_PROPERTY(R, DefaultLabel, Flags);
  QD_PROPERTY(R, IgnoreAttributes, Flags);
  QD_PROPERTY(R, IncludeAttributes, Flags);
  QD_PROPERTY(R, bIgnorePointOrder, Flags);
  QD_PROPERTY(R, bRequireSameAttributeSet, Flags);
  QD_PROPERTY(R, BoundsTolerance, Flags);
}
