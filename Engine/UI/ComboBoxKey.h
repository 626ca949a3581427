#pragma once
// A combo box of names (keys). What it shows for the selected key and for each option in its
// list comes from generator delegates; without one it shows the key's name.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "UI/Widget.h"

DECLARE_DELEGATE_RetVal_OneParam(UWidget*, FGenerateWidgetEvent, FName);
DECLARE_MULTICAST_DELEGATE_TwoParams(FOnKeySelectionChangedEvent, FName, uint8);

class UComboBoxKey : public UWidget {
  QD_CLASS(UComboBoxKey, UWidget)
  UComboBoxKey();

  void AddOption(FName Option) { Options.push_back(Option); }
  bool RemoveOption(FName Option);
  void ClearOptions();
  const TArray<FName>& GetOptions() const { return Options; }
  // Selecting an option the box does not hold clears the selection.
  void SetSelectedOption(FName Option);
  FName GetSelectedOption() const { return SelectedOption; }

  // The widget for the selected key (content) and for each key of the open list (items).
  FGenerateWidgetEvent OnGenerateContentWidget;
  FGenerateWidgetEvent OnGenerateItemWidget;
  FOnKeySelectionChangedEvent OnSelectionChanged;

 protected:
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  bool PaintSelf(FWidgetDrawElement& Element) const override;

 private:
  TArray<FName> Options;
  FName SelectedOption;
};
