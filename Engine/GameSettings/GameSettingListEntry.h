#pragma once
// A row of a settings list showing one setting. A list view lends a row to a setting, refreshes
// it on every change of the setting, and takes it back when the row scrolls away.

#include "GameSettings/GameSetting.h"
#include "Object/WeakObjectPtr.h"
#include "UI/CommonActivatableWidget.h"

class UGameSettingListEntry_Setting : public UCommonUserWidget {
  QD_CLASS(UGameSettingListEntry_Setting, UCommonUserWidget)

  virtual void SetSetting(UGameSetting* InSetting);
  UGameSetting* GetSetting() const { return Setting.Get(); }
  // The list takes the row back.
  virtual void NativeOnEntryReleased();

 protected:
  virtual void OnSettingChanged() {}

 private:
  TWeakObjectPtr<UGameSetting> Setting;
  FDelegateHandle SettingChangedHandle;
};
