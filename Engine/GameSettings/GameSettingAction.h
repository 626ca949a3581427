#pragma once
// A setting that is a button: it runs an action with the owning player. It may be shown as its
// button only, and running it may count as a change of the settings (so the screen holds
// something to apply or cancel).

#include <functional>

#include "GameSettings/GameSetting.h"

class UGameSettingAction : public UGameSetting {
  QD_CLASS(UGameSettingAction, UGameSetting)

  const FText& GetActionText() const { return ActionText; }
  void SetActionText(const FText& InText) { ActionText = InText; }
  void SetCustomAction(std::function<void(ULocalPlayer*)> InAction) { CustomAction = std::move(InAction); }
  void SetShowAsButtonOnly(bool bValue) { bShowAsButtonOnly = bValue; }
  bool ShowsAsButtonOnly() const { return bShowAsButtonOnly; }
  void SetDoesActionDirtySettings(bool bValue) { bDirtyAction = bValue; }
  bool DoesActionDirtySettings() const { return bDirtyAction; }

  // Runs the action; when it counts as a change, listeners then hear of one.
  void ExecuteAction();

 private:
  FText ActionText;
  std::function<void(ULocalPlayer*)> CustomAction;
  bool bShowAsButtonOnly = false;
  bool bDirtyAction = false;
};
