#pragma once
// UGameSettingValueDiscrete: a setting with a short list of options chosen by index. Settings
// that depend on another (a resolution on the window mode) hear of its changes; the warning
// rich text is shown beside the options.

#include "GameSettings/GameSettingValue.h"

class UGameSettingValueDiscrete : public UGameSettingValue {
  QD_CLASS(UGameSettingValueDiscrete, UGameSettingValue)

  virtual void SetDiscreteOptionByIndex(int32 Index) {}
  virtual int32 GetDiscreteOptionIndex() const { return INDEX_NONE; }
  // -1: no default.
  virtual int32 GetDiscreteOptionDefaultIndex() const { return INDEX_NONE; }
  virtual TArray<FText> GetDiscreteOptions() const { return {}; }

  // This setting changes whenever Other does.
  void AddEditDependency(UGameSetting* Other);
  // Runs when a setting this one depends on changed.
  virtual void OnDependencyChanged() {}

  // The screen re-reads whether the setting may be edited (counted, for the screen to react).
  void RefreshEditableState() { ++EditableStateRefreshes; }
  int32 GetEditableStateRefreshCount() const { return EditableStateRefreshes; }

  void SetWarningRichText(const FText& InText) { WarningRichText = InText; }
  const FText& GetWarningRichText() const { return WarningRichText; }

 private:
  FText WarningRichText;
  int32 EditableStateRefreshes = 0;
};
