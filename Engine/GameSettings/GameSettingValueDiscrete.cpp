#include "GameSettings/GameSettingValueDiscrete.h"

#include "Object/Reflection.h"
#include "Object/WeakObjectPtr.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UGameSettingValueDiscrete, QDGameSettings) {}

void UGameSettingValueDiscrete::AddEditDependency(UGameSetting* Other) {
  if (!Other || Other == this) return;
  TWeakObjectPtr<UGameSettingValueDiscrete> WeakThis(this);
  Other->OnSettingChangedEvent.AddLambda([WeakThis](UGameSetting*, EGameSettingChangeReason) {
    if (UGameSettingValueDiscrete* Self = WeakThis.Get()) Self->OnDependencyChanged();
  });
}
