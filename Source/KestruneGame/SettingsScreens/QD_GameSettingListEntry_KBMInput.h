#pragma once
// UQD_GameSettingListEntry_KBMInput: the controls page's row for a keyboard-and-mouse action. A
// click on a key button captures a key on the modal layer; a key that other actions use asks
// first, and any key pressed on that warning confirms.

#include "GameSettings/GameSettingListEntry.h"
#include "GameSettings/GameSettingPressAnyKey.h"
#include "Input/EnhancedPlayerMappableKeyProfile.h"

class UButton;
class UTextBlock;
class UQD_SettingKeyboardInput;

class UQD_GameSettingListEntry_KBMInput : public UGameSettingListEntry_Setting {
  QD_CLASS(UQD_GameSettingListEntry_KBMInput, UGameSettingListEntry_Setting)

  void SetSetting(UGameSetting* InSetting) override;
  void NativeOnEntryReleased() override;

  void RequestKeyForSlot(EPlayerMappableKeySlot Slot);
  void HandleKeyChosen(EPlayerMappableKeySlot Slot, FKey Key, UGameSettingPressAnyKey* Panel);
  void TryRebindWithWarning(EPlayerMappableKeySlot Slot, FKey Key);
  void ConfirmDuplicateRebind(EPlayerMappableKeySlot Slot, FKey Key, UGameSettingPressAnyKey* Panel);
  void HandleKeyCaptureCanceled(UGameSettingPressAnyKey* Panel);
  void UnbindPanel(UGameSettingPressAnyKey* Panel);
  void RefreshKeyTexts();

  UQD_SettingKeyboardInput* GetKeyboardInputSetting() const { return KeyboardInputSetting.Get(); }

  FKey OriginalKeyToBind;
  TObjectPtr<UQD_SettingKeyboardInput> KeyboardInputSetting;
  UClass* PressAnyKeyPanelClass = UGameSettingPressAnyKey::StaticClass();
  UClass* KeyAlreadyBoundWarningPanelClass = UKeyAlreadyBoundWarning::StaticClass();
  UButton* Button_PrimaryKey = nullptr;
  UButton* Button_SecondaryKey = nullptr;
  UTextBlock* Text_PrimaryKey = nullptr;
  UTextBlock* Text_SecondaryKey = nullptr;

 protected:
  void BuildWidgetTree() override;
  void NativeOnInitialized() override;
  void OnSettingChanged() override { RefreshKeyTexts(); }
  // Script events: the texts of the key buttons (shown on the buttons unless a script does more).
  virtual void SetPrimaryKeyText(const FText& KeyText);
  virtual void SetSecondaryKeyText(const FText& KeyText);

 private:
  UGameSettingPressAnyKey* PushPanel(UClass* PanelClass);
};
