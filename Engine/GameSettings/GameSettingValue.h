#pragma once
// UGameSettingValue: a setting that holds a value. The screen stores the value it opened with
// (and again after applying), and may put back that value or the default.

#include "GameSettings/GameSetting.h"

class UGameSettingValue : public UGameSetting {
  QD_CLASS(UGameSettingValue, UGameSetting)

  // Remembers the current value as the one to restore.
  virtual void StoreInitial() {}
  // Puts back the value the game gives.
  virtual void ResetToDefault() {}
  // Puts back the value last stored.
  virtual void RestoreToInitial() {}
};
