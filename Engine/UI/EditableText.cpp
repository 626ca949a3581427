/*
 * Edits one line of text through a cursor and a selection anchor, and the selection is whatever
 * lies between the two. Key, character and mouse handlers turn input into calls to MoveCursor,
 * InsertAtCursor and DeleteSelection, or edit the text directly for a single-character delete.
 * Those helpers raise no event: the handlers compare the text before and after and broadcast
 * OnTextChanged only on a real difference. Since offsets count bytes while limits and masking
 * count characters, steps go through the boundary helpers.
 */
#include "UI/EditableText.h"

#include <algorithm>

#include "Object/Reflection.h"
#include "UI/GameViewportSubsystem.h"

QD_IMPLEMENT_CLASS(UEditableText, UMG) {
  QD_FUNCTION(R, SetText, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetText, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
}
QD_IMPLEMENT_CLASS(UEditableTextBox, UMG) {}

UEditableText::UEditableText() { bIsFocusable = true; }

void UEditableText::SetText(const FText& InText) {
  Text = InText;
  // Both offsets move together, or the old ones could select part of the new text or lie past its
  // end.
  CursorIndex = SelectionAnchor = Text.ToString().Len();
}

FString UEditableText::GetSelectedText() const {
  // The anchor may lie on either side of the cursor. In "hello", anchor 4 and cursor 1 give Start
  // 1 and End 4, so "ell".
  const int32 Start = std::min(CursorIndex, SelectionAnchor);
  const int32 End = std::max(CursorIndex, SelectionAnchor);
  return Text.ToString().Mid(Start, End - Start);
}

void UEditableText::SelectAllText() {
  SelectionAnchor = 0;
  CursorIndex = Text.ToString().Len();
}

void UEditableText::MoveCursor(int32 NewIndex, bool bExtendSelection) {
  // The clamp only keeps the offset within the text; the caller must pass a character boundary.
  CursorIndex = std::clamp(NewIndex, 0, Text.ToString().Len());
  if (!bExtendSelection) SelectionAnchor = CursorIndex;
}

void UEditableText::DeleteSelection() {
  if (!HasSelection()) return;
  const int32 Start = std::min(CursorIndex, SelectionAnchor);
  const int32 End = std::max(CursorIndex, SelectionAnchor);
  FString S = Text.ToString();
  S.erase(static_cast<std::size_t>(Start), static_cast<std::size_t>(End - Start));
  Text = FText::FromString(S);
  // Collapses the selection at the cut, as the old End may now lie past the text.
  CursorIndex = SelectionAnchor = Start;
}

void UEditableText::InsertAtCursor(const FString& Inserted) {
  // Done first, so that replaced text frees room under the limit. With a maximum of 5 and "ell"
  // selected in "hello", "ho" remains and three characters fit.
  DeleteSelection();
  FString Add = Inserted;
  if (MaximumLength > 0) {
    const int32 Room = std::max(0, MaximumLength - QD::UI::CountCharacters(Text.ToString()));
    int32 Bytes = 0;
    // Turns the room in characters into a length in bytes, so the cut never splits a character.
    // With room for 2 and a first character of two bytes followed by "ab", Bytes goes 0, 2, 3.
    for (int32 K = 0; K < Room && Bytes < Add.Len(); ++K) Bytes = QD::UI::NextCharacterBoundary(Add, Bytes);
    Add = Add.Left(Bytes);
  }
  // The selection is already gone here, so the text may have changed even when nothing is
  // inserted.
  if (Add.empty()) return;
  FString S = Text.ToString();
  S.insert(static_cast<std::size_t>(CursorIndex), Add);
  Text = FText::FromString(S);
  CursorIndex = SelectionAnchor = CursorIndex + Add.Len();
}

void UEditableText::Commit(ETextCommit::Type How) { OnTextCommitted.Broadcast(Text, How); }

FReply UEditableText::NativeOnKeyChar(const FGeometry& Geometry, uint32 Character) {
  if (bIsReadOnly || !GetIsEnabled()) return FReply::Unhandled();
  // Control characters (Tab, Enter, BackSpace as characters) are keys, not text.
  if (Character < 32 || Character == 127) return FReply::Unhandled();
  const FString Encoded = QD::UI::EncodeCharacter(Character);
  if (Encoded.empty()) return FReply::Handled();
  const FString Before = Text.ToString();
  InsertAtCursor(Encoded);
  // A full field takes the character without changing, and so raises no event.
  if (Text.ToString() != Before) OnTextChanged.Broadcast(Text);
  return FReply::Handled();
}

FReply UEditableText::NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) {
  const FString& S = Text.ToString();
  // A separate copy, kept for the comparison after the edit.
  const FString Before = S;
  const FKey& Key = Event.Key;
  if (Key == EKeys::Left) {
    // Without Shift, an arrow key first collapses a selection to its edge instead of moving by a
    // character. With 1 to 4 selected, Left goes to 1 and Right to 4.
    if (HasSelection() && !Event.bShift) {
      MoveCursor(std::min(CursorIndex, SelectionAnchor), false);
    } else {
      MoveCursor(QD::UI::PreviousCharacterBoundary(S, CursorIndex), Event.bShift);
    }
  } else if (Key == EKeys::Right) {
    if (HasSelection() && !Event.bShift) {
      MoveCursor(std::max(CursorIndex, SelectionAnchor), false);
    } else {
      MoveCursor(QD::UI::NextCharacterBoundary(S, CursorIndex), Event.bShift);
    }
  } else if (Key == EKeys::Home) {
    MoveCursor(0, Event.bShift);
  } else if (Key == EKeys::End) {
    MoveCursor(S.Len(), Event.bShift);
  } else if (Key == EKeys::Enter) {
    Commit(ETextCommit::OnEnter);
  } else if (Key == EKeys::Escape) {
    // Set before the commit and reset after focus is cleared, so it covers every focus loss in
    // between, including one caused by a commit listener.
    bCommittingOnEscape = true;
    Commit(ETextCommit::OnCleared);
    if (UGameViewportSubsystem* Viewport = GetViewport()) {
      if (Viewport->GetKeyboardFocusedWidget() == this) Viewport->ClearKeyboardFocus();
    }
    bCommittingOnEscape = false;
  } else if (Event.bCtrl && Key == EKeys::A) {
    SelectAllText();
  } else if (Event.bCtrl && Key == EKeys::C) {
    // A password field never gives its text away.
    if (!bIsPassword && HasSelection()) {
      if (UGameViewportSubsystem* Viewport = GetViewport()) Viewport->ClipboardCopy(GetSelectedText());
    }
  } else if (Key == EKeys::BackSpace || Key == EKeys::Delete || (Event.bCtrl && (Key == EKeys::X || Key == EKeys::V))) {
    // The editing keys count as handled even where they may not edit.
    if (bIsReadOnly || !GetIsEnabled()) return FReply::Handled();
    // X and V need no further Ctrl test, since the outer condition lets them in only with Ctrl.
    if (Key == EKeys::X) {
      if (!bIsPassword && HasSelection()) {
        if (UGameViewportSubsystem* Viewport = GetViewport()) Viewport->ClipboardCopy(GetSelectedText());
        DeleteSelection();
      }
    } else if (Key == EKeys::V) {
      const UGameViewportSubsystem* Viewport = GetViewport();
      FString Pasted = Viewport ? Viewport->ClipboardPaste() : FString();
      // One line: line breaks become spaces, other control characters are dropped.
      FString Clean;
      Clean.reserve(Pasted.size());
      for (char C : Pasted) {
        if (C == '\n') {
          Clean.push_back(' ');
        } else if (static_cast<unsigned char>(C) >= 32 && C != 127) {
          Clean.push_back(C);
        }
      }
      InsertAtCursor(Clean);
    } else if (HasSelection()) {
      DeleteSelection();
    } else if (Key == EKeys::BackSpace && CursorIndex > 0) {
      const int32 Prev = QD::UI::PreviousCharacterBoundary(S, CursorIndex);
      FString Edited = S;
      // Removes every byte of the character before the cursor, then sets both offsets to where it
      // began. Delete below cuts after the cursor, so its offsets stay valid unchanged.
      Edited.erase(static_cast<std::size_t>(Prev), static_cast<std::size_t>(CursorIndex - Prev));
      Text = FText::FromString(Edited);
      CursorIndex = SelectionAnchor = Prev;
    } else if (Key == EKeys::Delete && CursorIndex < S.Len()) {
      const int32 Next = QD::UI::NextCharacterBoundary(S, CursorIndex);
      FString Edited = S;
      Edited.erase(static_cast<std::size_t>(CursorIndex), static_cast<std::size_t>(Next - CursorIndex));
      Text = FText::FromString(Edited);
    }
    // One test serves all the edits above; BackSpace at the start, or pasting the same text over
    // itself, raises nothing.
    if (Text.ToString() != Before) OnTextChanged.Broadcast(Text);
  } else {
    return FReply::Unhandled();
  }
  return FReply::Handled();
}

FReply UEditableText::NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) {
  // A click puts the cursor at the character under the pointer.
  const FMargin Pad = GetTextPadding();
  // Distance from the text's left edge in character widths, treating all characters as equally
  // wide.
  const double Column = (Event.ScreenPosition.X - Geometry.Position.X - Pad.Left) / QD::UI::GetCharacterWidth(Font);
  const FString& S = Text.ToString();
  int32 Index = 0;
  // Adding 0.5 picks the nearer gap between characters: column 2.4 gives 2 steps and 2.6 gives 3.
  // A click left of the text takes no step, and one past the end stops at the end.
  for (int32 K = 0; K < static_cast<int32>(Column + 0.5) && Index < S.Len(); ++K) Index = QD::UI::NextCharacterBoundary(S, Index);
  MoveCursor(Index, false);
  return FReply::Handled();
}

void UEditableText::NativeOnFocusReceived(const FFocusEvent&) { MoveCursor(Text.ToString().Len(), false); }

void UEditableText::NativeOnFocusLost(const FFocusEvent&) {
  if (!bCommittingOnEscape) Commit(ETextCommit::OnUserMovedFocus);
}

FVector2D UEditableText::ComputeDesiredSize(float AvailableWidth) const {
  const FMargin Pad = GetTextPadding();
  const FString& Shown = Text.ToString().empty() ? HintText.ToString() : Text.ToString();
  // The hint sets the width while the field is empty.
  const FVector2D Size = QD::UI::MeasureLines({Shown}, Font);
  // A field stays wide enough to click into when empty.
  return FVector2D(std::max(Size.X, 8.0 * QD::UI::GetCharacterWidth(Font)) + Pad.GetTotalHorizontal(),
                   QD::UI::GetLineHeight(Font) + Pad.GetTotalVertical());
}

bool UEditableText::PaintSelf(FWidgetDrawElement& Element) const {
  const FString& S = Text.ToString();
  if (S.empty()) {
    Element.Text = HintText.ToString();
    Element.Style = FName("Hint");
    Element.Color = FLinearColor(0.6f, 0.6f, 0.6f, 1.f);
  } else {
    // One star per character, not per byte, so the mask does not lengthen with multi-byte text.
    // The hint is shown unmasked.
    Element.Text = bIsPassword ? FString(static_cast<std::size_t>(QD::UI::CountCharacters(S)), '*') : S;
    Element.Color = ColorAndOpacity;
  }
  Element.Lines = {Element.Text};
  Element.Font = Font;
  return true;
}

bool UEditableTextBox::PaintSelf(FWidgetDrawElement& Element) const {
  // The base fills in text, font and colour first; the box only adds its background. Its padding
  // reaches sizing and clicks through GetTextPadding.
  Super::PaintSelf(Element);
  Element.BackgroundColor = BackgroundColor;
  return true;
}
