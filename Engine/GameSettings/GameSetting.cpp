#include "GameSettings/GameSetting.h"

#include "GameSettings/GameSettingValue.h"
#include "Object/Reflection.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UGameSetting, QDGameSettings) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UGameSettingValue, QDGameSettings) { R.ClassFlags(CLASS_Abstract); }

FText UGameSetting::GetDynamicDetails() const {
  ULocalPlayer* Player = LocalPlayer.Get();
  return DynamicDetails && Player ? DynamicDetails(*Player) : FText::GetEmpty();
}

void UGameSetting::Initialize(ULocalPlayer* InLocalPlayer) {
  LocalPlayer = InLocalPlayer;
  OnInitialized();
}

void UGameSetting::NotifySettingChanged(EGameSettingChangeReason Reason) {
  OnSettingChanged(Reason);
  OnSettingChangedEvent.Broadcast(this, Reason);
}
