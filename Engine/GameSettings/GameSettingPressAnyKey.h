#pragma once
// Key-capture panels of the controls page. UGameSettingPressAnyKey waits on a layer for the next
// key: Escape cancels, any other key is chosen; either way the panel leaves. UKeyAlreadyBoundWarning
// is such a panel that first says which actions the key already serves.

#include "Input/InputCoreTypes.h"
#include "Object/Delegates.h"
#include "UI/CommonActivatableWidget.h"

class UGameSettingPressAnyKey;
class UTextBlock;

DECLARE_MULTICAST_DELEGATE_TwoParams(FOnKeySelected, FKey, UGameSettingPressAnyKey*);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnKeySelectionCanceled, UGameSettingPressAnyKey*);

class UGameSettingPressAnyKey : public UCommonActivatableWidget {
  QD_CLASS(UGameSettingPressAnyKey, UCommonActivatableWidget)

  UGameSettingPressAnyKey();

  FOnKeySelected OnKeySelected;
  FOnKeySelectionCanceled OnKeySelectionCanceled;

  FReply NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;

 protected:
  void BuildWidgetTree() override;
  void NativeOnActivated() override;

 private:
  // Each panel answers once.
  bool bKeySelected = false;
};

class UKeyAlreadyBoundWarning : public UGameSettingPressAnyKey {
  QD_CLASS(UKeyAlreadyBoundWarning, UGameSettingPressAnyKey)

  void SetWarningText(const FText& InText);
  void SetCancelText(const FText& InText);

 protected:
  void BuildWidgetTree() override;

 private:
  UTextBlock* WarningText = nullptr;
  UTextBlock* CancelText = nullptr;
};
