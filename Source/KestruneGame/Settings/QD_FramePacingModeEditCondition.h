#pragma once
// Keeps a setting only on platforms whose frame pacing is (or, with match type 1, is not) the
// required style; elsewhere the setting is killed with a reason naming both modes.

#include "GameSettings/GameSettingFilterState.h"
#include "KestruneGame/Settings/QD_PerformanceSettings.h"

class FQD_FramePacingModeEditCondition : public FGameSettingEditCondition {
 public:
  explicit FQD_FramePacingModeEditCondition(EQD_FramePacingMode InRequiredMode, int32 InMatchType = 0)
      : RequiredMode(InRequiredMode), MatchType(InMatchType) {}
  ~FQD_FramePacingModeEditCondition() override = default;

  void GatherEditState(const ULocalPlayer* InLocalPlayer, FGameSettingEditableState& InOutEditState) const override;

  EQD_FramePacingMode RequiredMode;
  // 0 keeps the setting when the modes are equal, 1 when they differ.
  int32 MatchType = 0;
};
