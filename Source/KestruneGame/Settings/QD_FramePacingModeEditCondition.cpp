/*
 * Compares the platform's frame pacing mode with the required one and kills the setting on a
 * mismatch, otherwise leaving the edit state untouched.
 */
#include "KestruneGame/Settings/QD_FramePacingModeEditCondition.h"

#include <fmt/printf.h>

void FQD_FramePacingModeEditCondition::GatherEditState(const ULocalPlayer*, FGameSettingEditableState& InOutEditState) const {
  const UQD_PlatformSpecificRenderingSettings* Platform = UQD_PlatformSpecificRenderingSettings::Get();
  const EQD_FramePacingMode PlatformMode = Platform ? Platform->FramePacingMode : EQD_FramePacingMode::DesktopStyle;
  // With MatchType 0, equal modes give true != false, so the setting stays. With 1, equal modes
  // give true != true, so control goes on to Kill.
  if ((PlatformMode == RequiredMode) != (MatchType == 1)) return;
  InOutEditState.Kill(FString(fmt::sprintf("Frame pacing mode %d didn't match requirement %d", static_cast<int>(PlatformMode),
                                           static_cast<int>(RequiredMode))));
}
