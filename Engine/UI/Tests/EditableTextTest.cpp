/*
 * Sends typed characters, keys, clicks and clipboard text to a focused text box through the
 * viewport, then compares the resulting text, cursor position and events. SetUp puts two fields in
 * one column, so that focus can move between them, and clicks the first, so each test starts with
 * Field focused. Change and commit events are recorded for Field alone, which makes the counts in
 * Changes and Commits independent of what is typed into Other.
 */
#include <gtest/gtest.h>

#include "UI/EditableText.h"
#include "UI/PanelWidget.h"
#include "UITestFixture.h"

namespace {

class EditableTextTest : public FUITestFixture {
 protected:
  void SetUp() override {
    FUITestFixture::SetUp();
    auto* Root = NewWidget<UVerticalBox>(GameInstance, FName("Form"));
    Field = NewWidget<UEditableTextBox>(GameInstance, FName("Name"));
    Other = NewWidget<UEditableText>(GameInstance, FName("Other"));
    Root->AddChild(Field);
    Root->AddChild(Other);
    Viewport->AddWidget(Root);
    // Stores the whole text after each change, not the piece that was typed.
    Field->OnTextChanged.AddLambda([this](const FText& T) { Changes.push_back(T.ToString()); });
    Field->OnTextCommitted.AddLambda([this](const FText& T, ETextCommit::Type How) { Commits.push_back({T.ToString(), How}); });
    Viewport->LayoutAndPaint();
    // If this fails, gtest skips the test body, which would otherwise type with no field focused.
    ASSERT_TRUE(Viewport->ClickWidget(Field));
    ASSERT_EQ(Viewport->GetKeyboardFocusedWidget(), Field);
  }

  UEditableTextBox* Field = nullptr;
  UEditableText* Other = nullptr;
  TArray<FString> Changes;
  TArray<std::pair<FString, ETextCommit::Type>> Commits;
};

}  // namespace

TEST_F(EditableTextTest, TypingAndCursorKeysEditAtTheCursor) {
  Viewport->TypeText("helo");
  Viewport->PressKey(EKeys::Left);
  // The cursor stands between the l and the o of "helo", so the letter goes in there and not at
  // the end.
  Viewport->TypeText("l");
  EXPECT_EQ(Field->GetText().ToString(), "hello");
  Viewport->PressKey(EKeys::Home);
  Viewport->PressKey(EKeys::Delete);
  Viewport->TypeText("J");
  Viewport->PressKey(EKeys::End);
  Viewport->PressKey(EKeys::BackSpace);
  Viewport->TypeText("y!");
  // Home and Delete drop the h, J makes "Jello", End and BackSpace drop the o, and "y!" completes
  // the word.
  EXPECT_EQ(Field->GetText().ToString(), "Jelly!");
  // Shift extends a selection; typing replaces it.
  Viewport->PressKey(EKeys::Left, /*bShift=*/true);
  Viewport->PressKey(EKeys::Left, true);
  EXPECT_EQ(Field->GetSelectedText(), "y!");
  Viewport->TypeText("o");
  EXPECT_EQ(Field->GetText().ToString(), "Jello");
  // Multi-byte characters move and delete as one.
  Viewport->TypeText("\xC3\xA9");  // é
  Viewport->PressKey(EKeys::Left);
  Viewport->PressKey(EKeys::Right);
  // The letter takes two bytes in UTF-8. Deleting by byte would leave half of it behind, and the
  // text would no longer equal "Jello".
  Viewport->PressKey(EKeys::BackSpace);
  EXPECT_EQ(Field->GetText().ToString(), "Jello");
  // Control characters are keys, not text.
  Viewport->ProcessKeyCharEvent('\t');
  EXPECT_EQ(Field->GetText().ToString(), "Jello");
  EXPECT_EQ(Changes.back(), "Jello");
  EXPECT_TRUE(Commits.empty());
}

TEST_F(EditableTextTest, ALongPasteGoesInWholeAtTheCursorAsOneLine) {
  Viewport->TypeText("[]");
  Viewport->PressKey(EKeys::Left);
  FString Long;
  for (int32 I = 0; I < 5000; ++I) Long.push_back(static_cast<char>('a' + I % 26));
  Long[2500] = '\n';
  Viewport->ClipboardCopy(Long);
  Viewport->PressKey(EKeys::V, false, /*bCtrl=*/true);
  const FString Text = Field->GetText().ToString();
  // The 5000 pasted characters join the two brackets. The paste starts at cursor position 1, so
  // index 2500 of the source lands at 2501 and the cursor ends at 5001, just before the closing
  // bracket.
  ASSERT_EQ(Text.Len(), 5002);
  EXPECT_EQ(Text.front(), '[');
  EXPECT_EQ(Text.back(), ']');
  EXPECT_EQ(Text[2501], ' ');  // the line break became a space
  EXPECT_EQ(Field->GetCursorPosition(), 5001);
  EXPECT_EQ(Num(Changes), 3);  // "[", "[]", the paste

  // Select all, cut, and the field is empty with the text on the clipboard.
  Viewport->PressKey(EKeys::A, false, true);
  Viewport->PressKey(EKeys::X, false, true);
  EXPECT_TRUE(Field->GetText().ToString().empty());
  EXPECT_EQ(Viewport->ClipboardPaste().Len(), 5002);

  // A length limit cuts the paste.
  Field->SetMaximumLength(10);
  Viewport->PressKey(EKeys::V, false, true);
  // The clipboard still holds the cut text with its brackets, so ten characters are the opening
  // bracket and the letters a to i.
  EXPECT_EQ(Field->GetText().ToString(), "[abcdefghi");
}

TEST_F(EditableTextTest, EnterCommitsAndMovingFocusCommitsOnce) {
  Viewport->TypeText("Asgard");
  Viewport->PressKey(EKeys::Enter);
  ASSERT_EQ(Num(Commits), 1);
  EXPECT_EQ(Commits[0], (std::pair<FString, ETextCommit::Type>{"Asgard", ETextCommit::OnEnter}));
  EXPECT_EQ(Viewport->GetKeyboardFocusedWidget(), Field);  // Enter keeps the focus

  ASSERT_TRUE(Viewport->ClickWidget(Other));
  ASSERT_EQ(Num(Commits), 2);
  EXPECT_EQ(Commits[1].second, ETextCommit::OnUserMovedFocus);
  Viewport->TypeText("x");
  EXPECT_EQ(Other->GetText().ToString(), "x");
  EXPECT_EQ(Field->GetText().ToString(), "Asgard");

  Viewport->ClickWidget(Field);
  // Escape commits with OnCleared and gives up the focus, but the text stays: the field still
  // reads "Asgard" below.
  Viewport->PressKey(EKeys::Escape);
  ASSERT_EQ(Num(Commits), 3);  // the focus it gives up is not a second commit
  EXPECT_EQ(Commits[2].second, ETextCommit::OnCleared);
  EXPECT_EQ(Viewport->GetKeyboardFocusedWidget(), nullptr);

  // Read-only and password fields.
  Viewport->ClickWidget(Field);
  Field->SetIsReadOnly(true);
  // The field has the focus, yet typing leaves a read-only text as it is.
  Viewport->TypeText("zz");
  EXPECT_EQ(Field->GetText().ToString(), "Asgard");
  Field->SetIsReadOnly(false);
  Field->SetIsPassword(true);
  Viewport->ClipboardCopy("kept");
  Viewport->PressKey(EKeys::A, false, true);
  Viewport->PressKey(EKeys::C, false, true);
  // Copying from a password field leaves the clipboard untouched, so the text put there beforehand
  // is still found.
  EXPECT_EQ(Viewport->ClipboardPaste(), "kept");
  // One star is painted for each of the six letters of "Asgard".
  EXPECT_EQ(Viewport->LayoutAndPaint().FindByName(FName("Name"))->Text, "******");
}
