#pragma once
// Single-line text fields. With keyboard focus a field takes characters and editing keys:
// Left/Right (Shift extends the selection), Home/End, BackSpace/Delete, Ctrl+A (select all),
// Ctrl+C/X/V (copy, cut, paste through the viewport's clipboard), Enter (commit), Escape
// (commit as cleared and give up focus). Losing focus commits as "user moved focus".
// The cursor and selection are byte offsets that always sit on character boundaries.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "UI/Widget.h"

namespace ETextCommit {
enum Type : uint8 { Default, OnEnter, OnUserMovedFocus, OnCleared };
}

DECLARE_MULTICAST_DELEGATE_OneParam(FOnEditableTextChangedEvent, const FText&);
DECLARE_MULTICAST_DELEGATE_TwoParams(FOnEditableTextCommittedEvent, const FText&, ETextCommit::Type);

class UEditableText : public UWidget {
  QD_CLASS(UEditableText, UWidget)
  UEditableText();

  FText GetText() const { return Text; }
  // Sets the text as code does: no change event, the cursor moves to the end.
  void SetText(const FText& InText);
  void SetHintText(const FText& In) { HintText = In; }
  void SetIsReadOnly(bool bIn) { bIsReadOnly = bIn; }
  void SetIsPassword(bool bIn) { bIsPassword = bIn; }
  // Characters the text may hold (0: no limit). Typing and pasting stop at it.
  void SetMaximumLength(int32 In) { MaximumLength = In < 0 ? 0 : In; }

  int32 GetCursorPosition() const { return CursorIndex; }
  FString GetSelectedText() const;
  bool HasSelection() const { return SelectionAnchor != CursorIndex; }
  void SelectAllText();
  void ClearSelection() { SelectionAnchor = CursorIndex; }

  FOnEditableTextChangedEvent OnTextChanged;
  FOnEditableTextCommittedEvent OnTextCommitted;

  FReply NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;
  FReply NativeOnKeyChar(const FGeometry& Geometry, uint32 Character) override;
  FReply NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) override;
  void NativeOnFocusReceived(const FFocusEvent& InFocusEvent) override;
  void NativeOnFocusLost(const FFocusEvent& InFocusEvent) override;

  FText Text;
  FText HintText;
  FSlateFontInfo Font;
  FLinearColor ColorAndOpacity = FLinearColor::White;

 protected:
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  bool PaintSelf(FWidgetDrawElement& Element) const override;
  virtual FMargin GetTextPadding() const { return FMargin(); }

  void InsertAtCursor(const FString& Inserted);
  void DeleteSelection();
  void MoveCursor(int32 NewIndex, bool bExtendSelection);
  void Commit(ETextCommit::Type How);

  int32 CursorIndex = 0;
  int32 SelectionAnchor = 0;
  int32 MaximumLength = 0;
  bool bIsReadOnly = false;
  bool bIsPassword = false;
  // Escape commits and drops focus; the focus-lost commit that follows is not a second one.
  bool bCommittingOnEscape = false;
};

// A field drawn in a box.
class UEditableTextBox : public UEditableText {
  QD_CLASS(UEditableTextBox, UEditableText)
  FLinearColor BackgroundColor = FLinearColor(0.08f, 0.08f, 0.1f, 1.f);

 protected:
  FMargin GetTextPadding() const override { return FMargin(6.f, 3.f); }
  bool PaintSelf(FWidgetDrawElement& Element) const override;
};
