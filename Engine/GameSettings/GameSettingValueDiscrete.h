#pragma once
// UGameSettingValueDiscrete: a setting with a short list of options chosen by index. Settings
// that depend on another (a resolution on the window mode) hear of its changes.

#include "GameSettings/GameSettingValue.h"

class UGameSettingValueDiscrete : public UGameSettingValue {
  QD_CLASS(UGameSettingValueDiscrete, UGameSettingValue)

  virtual void SetDiscreteOptionByIndex(int32 Index) {}
  virtual int32 GetDiscreteOptionIndex() const { return INDEX_NONE; }
  // -1: no default.
  virtual int32 GetDiscreteOptionDefaultIndex() const { return INDEX_NONE; }
  virtual TArray<FText> GetDiscreteOptions() const { return {}; }
  // The text of the option in force; empty when none is.
  FText GetSelectedOptionText() const;
};
