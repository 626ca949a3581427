#include "GameSettings/GameSettingListEntry.h"

#include "Object/Reflection.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UGameSettingListEntry_Setting, QDGameSettings) {}

void UGameSettingListEntry_Setting::SetSetting(UGameSetting* InSetting) {
  if (UGameSetting* Old = Setting.Get()) Old->OnSettingChangedEvent.Remove(SettingChangedHandle);
  Setting = InSetting;
  if (InSetting) {
    SettingChangedHandle = InSetting->OnSettingChangedEvent.AddWeakLambda(
        this, [this](UGameSetting*, EGameSettingChangeReason) { OnSettingChanged(); });
  }
}

void UGameSettingListEntry_Setting::NativeOnEntryReleased() {
  if (UGameSetting* Old = Setting.Get()) Old->OnSettingChangedEvent.Remove(SettingChangedHandle);
  Setting = nullptr;
}
