/*
 * Runs a button's action only while its setting is visible and enabled; a blocked press sends no
 * change notification either.
 */
#include "GameSettings/GameSettingAction.h"

#include "Object/Reflection.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UGameSettingAction, QDGameSettings) {}

void UGameSettingAction::ExecuteAction() {
  if (!GetEditState().IsEnabled() || !GetEditState().IsVisible()) return;
  if (CustomAction) CustomAction(GetOwningLocalPlayer());
  if (bDirtyAction) NotifySettingChanged(EGameSettingChangeReason::Change);
}
