#pragma once
// UQD_GameSettingScreen: the game's settings screen: the five pages under a tab list, apply and
// cancel actions, and a confirmation for display changes: a changed resolution or window mode
// is applied at once and kept only when the player says so within ten seconds.

#include "GameSettings/GameSettingScreen.h"
#include "UI/CommonGameDialog.h"
#include "UI/CommonInput.h"

class UQD_GammaCalibrationScreen;
class UQD_TabListWidgetBase;

class UQD_GameSettingScreen : public UGameSettingScreen {
  QD_CLASS(UQD_GameSettingScreen, UGameSettingScreen)

  UQD_GameSettingScreen();

  void RequestApply();
  void HandleDisplayConfirmationResult(ECommonMessagingResult Result);
  // Keeps ticking while it returns true.
  bool TickDisplayConfirmation(float DeltaSeconds);
  void CaptureDisplaySettings();
  void ResetDisplayConfirmation();

  void ApplyChanges() override;
  bool NativeOnHandleBackAction() override;

  // Shows the page of the tab (the page's developer name).
  bool SelectPage(FName PageDevName);
  // Opens the gamma calibration over this screen, on the modal layer (the gamma action's event
  // does this while the screen is active); none without a layout.
  UQD_GammaCalibrationScreen* ShowGammaCalibration();

  UQD_TabListWidgetBase* TopSettingsTabs = nullptr;
  FDataTableRowHandle ApplyInputActionData;
  FDataTableRowHandle CancelChangesInputActionData;

  FUIActionBindingHandle ApplyActionHandle;
  FUIActionBindingHandle CancelActionHandle;
  FIntPoint ConfirmedResolution = FIntPoint(0, 0);
  int32 ConfirmedWindowMode = 0;
  FIntPoint PendingResolution = FIntPoint(0, 0);
  int32 PendingWindowMode = 0;
  bool bDisplayConfirmationPending = false;
  int32 DisplayConfirmationSeconds = 0;
  FDelegateHandle DisplayConfirmationTicker;
  float DisplayConfirmationTimeLeft = 0.f;

 protected:
  void BuildWidgetTree() override;
  void AddScreenHeader(UVerticalBox& Box) override;
  void NativeOnInitialized() override;
  void NativeOnActivated() override;
  void NativeOnDeactivated() override;
  void OnSettingsDirtyStateChanged(bool bSettingsDirty) override;
  UGameSettingRegistry* CreateRegistry() override;
  // Script event raised after every apply.
  virtual void BP_ApplyChanges() {}

 private:
  FText GetSettingsText(const FString& Key);
  // Gives this screen the keyboard focus again when it is active and nothing of it has it.
  void RestoreFocus();
  FName SettingsStringTableId;
  FDelegateHandle GammaCalibrationHandle;
};
