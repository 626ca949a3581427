#pragma once
// Rows of a settings list, one kind per kind of setting: a heading for a section, a switch or
// a choice for a discrete value, a slider for a scalar, a button for an action. A list lends a
// row to a setting, refreshes it on every change of the setting or its edit state, and takes
// it back when the row goes.
//
// Styles: a heading stands out in bold on a band of its own; the selected row (the one under
// the pointer or holding the focus, whose description the list shows) is highlighted, and a
// row that may not be edited draws its texts greyed with its reason beside them.

#include "GameSettings/GameSetting.h"
#include "Object/WeakObjectPtr.h"
#include "UI/CommonActivatableWidget.h"

class UButton;
class UTextBlock;
class USlider;

class UGameSettingListEntryBase : public UCommonUserWidget {
  QD_CLASS(UGameSettingListEntryBase, UCommonUserWidget)

  virtual void SetSetting(UGameSetting* InSetting);
  UGameSetting* GetSetting() const { return Setting.Get(); }
  // The list takes the row back.
  virtual void NativeOnEntryReleased();
  // The row shows the setting's name, and greys out while the setting may not be edited.
  void RefreshEditableState();
  // The list's selected row draws highlighted.
  void SetSelectedInternal(bool bInSelected) { bSelected = bInSelected; }
  bool IsSelected() const { return bSelected; }
  // The row holds the keyboard focus (itself or a widget inside it).
  bool HasFocusedDescendants() const;

  static FLinearColor GetTextColor(bool bEnabled);
  static FLinearColor GetRowColor(bool bSelected, bool bHovered);

 protected:
  virtual void OnSettingChanged() {}
  bool PaintSelf(FWidgetDrawElement& Element) const override;
  virtual FLinearColor GetNameColor(bool bEnabled) const;
  // The row's texts besides name and warning, greyed with them.
  virtual void GetValueTexts(TArray<UTextBlock*>& OutTexts) const {}
  // The name's text block, when the row has one.
  UTextBlock* Text_SettingName = nullptr;
  // Why the setting may not be edited, shown while it may not; when the row has one.
  UTextBlock* Text_Warning = nullptr;

 private:
  TWeakObjectPtr<UGameSetting> Setting;
  FDelegateHandle SettingChangedHandle;
  FDelegateHandle EditConditionHandle;
  bool bSelected = false;
};

// A row for a setting that has a value (the rows of the game derive from it).
class UGameSettingListEntry_Setting : public UGameSettingListEntryBase {
  QD_CLASS(UGameSettingListEntry_Setting, UGameSettingListEntryBase)
};

// The heading of a section.
class UGameSettingListEntry_Heading : public UGameSettingListEntryBase {
  QD_CLASS(UGameSettingListEntry_Heading, UGameSettingListEntryBase)
  static FLinearColor GetBandColor();

 protected:
  void BuildWidgetTree() override;
  bool PaintSelf(FWidgetDrawElement& Element) const override;
  FLinearColor GetNameColor(bool bEnabled) const override;
};

// A discrete value: its name, the option in force between a previous and a next button.
class UGameSettingListEntrySetting_Discrete : public UGameSettingListEntry_Setting {
  QD_CLASS(UGameSettingListEntrySetting_Discrete, UGameSettingListEntry_Setting)
  void SetSetting(UGameSetting* InSetting) override;
  // Steps through the options, wrapping at either end.
  void SelectNext(int32 Direction);
  UTextBlock* GetValueText() const { return Text_Value; }

 protected:
  void BuildWidgetTree() override;
  void OnSettingChanged() override { Refresh(); }
  void GetValueTexts(TArray<UTextBlock*>& OutTexts) const override { OutTexts.push_back(Text_Value); }
  void Refresh();
  UTextBlock* Text_Value = nullptr;
  UButton* Button_Decrease = nullptr;
  UButton* Button_Increase = nullptr;
};

// A two-option discrete value shown as a switch.
class UGameSettingListEntrySetting_Switch : public UGameSettingListEntrySetting_Discrete {
  QD_CLASS(UGameSettingListEntrySetting_Switch, UGameSettingListEntrySetting_Discrete)
};

// A scalar: its name, a slider and the formatted value.
class UGameSettingListEntrySetting_Scalar : public UGameSettingListEntry_Setting {
  QD_CLASS(UGameSettingListEntrySetting_Scalar, UGameSettingListEntry_Setting)
  void SetSetting(UGameSetting* InSetting) override;
  USlider* GetSlider() const { return Slider_SettingValue; }
  UTextBlock* GetValueText() const { return Text_Value; }

 protected:
  void BuildWidgetTree() override;
  void OnSettingChanged() override { Refresh(); }
  void GetValueTexts(TArray<UTextBlock*>& OutTexts) const override { OutTexts.push_back(Text_Value); }
  void Refresh();
  USlider* Slider_SettingValue = nullptr;
  UTextBlock* Text_Value = nullptr;
};

// An action: its name and a button with the action's text (or the button alone).
class UGameSettingListEntrySetting_Action : public UGameSettingListEntryBase {
  QD_CLASS(UGameSettingListEntrySetting_Action, UGameSettingListEntryBase)
  void SetSetting(UGameSetting* InSetting) override;
  UButton* GetActionButton() const { return Button_Action; }

 protected:
  void BuildWidgetTree() override;
  void GetValueTexts(TArray<UTextBlock*>& OutTexts) const override { OutTexts.push_back(Text_Action); }
  UButton* Button_Action = nullptr;
  UTextBlock* Text_Action = nullptr;
};
