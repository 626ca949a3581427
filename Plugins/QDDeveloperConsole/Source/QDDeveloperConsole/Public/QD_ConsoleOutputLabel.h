#pragma once
// How console output becomes rich text: escaping, the category markup of output lines, the
// text colour of each output level, and the output label widget that shows one message.

#include "Core/CoreMinimal.h"
#include "QD_ConsoleTypes.h"
#include "UI/PanelWidget.h"

class URichTextBlock;

struct FQD_ConsoleRichText {
  // "&" first, then "<", ">" and the double quote, so that inserted text cannot open or close a
  // style.
  static FString Escape(std::string_view Text);
  // A line starting with "[<Category>]" shows that prefix in the "Category" style; the rest, and
  // every other line, is escaped text. Without a category the whole text is escaped.
  static FString OutputMarkup(const FQD_ConsoleOutputMessage& Message);
  // The base colour of an output line of that level.
  static FLinearColor LevelColor(EQD_ConsoleOutputLevel Level);
  // A rich text block showing the message: its level's style, the "Category" style, wrapping.
  static URichTextBlock* MakeOutputText(UObject* Outer, const FQD_ConsoleOutputMessage& Message, bool bWrap);
  static void ApplyLevelStyle(URichTextBlock* Block, EQD_ConsoleOutputLevel Level);
};

// Shows one output message; the rich text is rebuilt only for what changed. It holds the rich
// text block as its content, so layout and paint are the content widget's.
class UQD_ConsoleOutputLabel : public UContentWidget {
  QD_CLASS(UQD_ConsoleOutputLabel, UContentWidget)
  using UContentWidget::SetContent;
  void SetContent(const FQD_ConsoleOutputMessage& InMessage, bool bInWrap);
  URichTextBlock* GetRichText() const;
  const FQD_ConsoleOutputMessage& GetMessage() const { return Message; }
  bool GetWrap() const { return bWrap; }
  // Drops the built block; the message and wrap flag stay for the next rebuild.
  void ReleaseSlateResources(bool bReleaseChildren = true) override;

 private:
  URichTextBlock* Rebuild();
  FQD_ConsoleOutputMessage Message;
  bool bWrap = false;
};
