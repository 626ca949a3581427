#pragma once
// A combo box of strings. A click (or Enter) opens the list below the box; a click on an
// option, or Up/Down and Enter, selects it; Escape or a click elsewhere closes the list.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "UI/Widget.h"

namespace ESelectInfo {
enum Type : uint8 { OnKeyPress, OnNavigation, OnMouseClick, Direct };
}
DECLARE_MULTICAST_DELEGATE_TwoParams(FOnSelectionChangedEvent, const FString&, ESelectInfo::Type);
DECLARE_MULTICAST_DELEGATE(FOnOpeningEvent);

class UComboBoxString : public UWidget {
  QD_CLASS(UComboBoxString, UWidget)
  UComboBoxString();

  void AddOption(const FString& Option) { Options.push_back(Option); }
  bool RemoveOption(const FString& Option);
  int32 FindOptionIndex(const FString& Option) const;
  FString GetOptionAtIndex(int32 Index) const;
  int32 GetOptionCount() const { return Num(Options); }
  void ClearOptions();
  void ClearSelection();
  // Selecting by code raises the event with Direct, as the engine does.
  void SetSelectedOption(const FString& Option);
  void SetSelectedIndex(int32 Index);
  FString GetSelectedOption() const { return SelectedIndex >= 0 ? Options[static_cast<std::size_t>(SelectedIndex)] : FString(); }
  int32 GetSelectedIndex() const { return SelectedIndex; }
  bool IsOpen() const { return bIsOpen; }

  FOnSelectionChangedEvent OnSelectionChanged;
  FOnOpeningEvent OnOpening;
  FSlateFontInfo Font;

  FReply NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) override;
  FReply NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;
  void NativeOnFocusLost(const FFocusEvent&) override { bIsOpen = false; }
  UWidget* FindWidgetUnderPoint(const FVector2D& Point) override;

 protected:
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  bool PaintSelf(FWidgetDrawElement& Element) const override;
  void PaintAfterSelf(FWidgetDrawList& OutList, int32 Layer) const override;

 private:
  void Select(int32 Index, ESelectInfo::Type How);
  FGeometry GetOptionGeometry(int32 Index) const;
  float GetRowHeight() const;

  TArray<FString> Options;
  int32 SelectedIndex = INDEX_NONE;
  int32 HighlightedIndex = INDEX_NONE;
  bool bIsOpen = false;
};
