/*
 * Shows one console message as rich text, coloured by level, with its category prefix in a style
 * of its own. FQD_ConsoleRichText turns a message into escaped markup and a styled block; the
 * label owns such a block and updates it in place by comparing the new message with the stored
 * one. The stored Message and bWrap must therefore describe what the block currently shows.
 */
#include "QD_ConsoleOutputLabel.h"

#include "Object/UObjectGlobals.h"
#include "Object/Reflection.h"
#include "UI/TextBlock.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleOutputLabel, QDDeveloperConsole) {}

// Goes through the text once, so the ampersands it adds are not escaped again: "a<b" becomes
// "a&lt;b". Without it, message text could be taken for markup tags.
FString FQD_ConsoleRichText::Escape(std::string_view Text) {
  FString Out;
  Out.reserve(Text.size());
  for (const char C : Text) {
    switch (C) {
      case '&': Out += "&amp;"; break;
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      case '"': Out += "&quot;"; break;
      default: Out += C;
    }
  }
  return Out;
}

// Works line by line, since each line of a message may carry the prefix. With category Net, "[Net]
// a<b" becomes "<Category>[Net]</> a&lt;b"; a line without the prefix is only escaped.
FString FQD_ConsoleRichText::OutputMarkup(const FQD_ConsoleOutputMessage& Message) {
  if (Message.Category.empty()) return Escape(Message.Text);
  const FString Prefix = "[" + Message.Category + "]";
  FString Out;
  std::string_view Rest = Message.Text;
  while (true) {
    const std::size_t End = Rest.find('\n');
    // On the last line End is npos, and substr then takes all that is left.
    const std::string_view Line = Rest.substr(0, End);
    if (Line.starts_with(Prefix)) {
      Out += "<Category>" + Escape(Prefix) + "</>" + Escape(Line.substr(Prefix.size()));
    } else {
      Out += Escape(Line);
    }
    if (End == std::string_view::npos) break;
    Out += '\n';
    Rest.remove_prefix(End + 1);
  }
  return Out;
}

FLinearColor FQD_ConsoleRichText::LevelColor(EQD_ConsoleOutputLevel Level) {
  switch (Level) {
    case EQD_ConsoleOutputLevel::Warning: return FLinearColor(1.f, 0.73f, 0.2f, 1.f);
    case EQD_ConsoleOutputLevel::Error:
    case EQD_ConsoleOutputLevel::Fatal: return FLinearColor(1.f, 0.45f, 0.35f, 1.f);
    case EQD_ConsoleOutputLevel::Verbose:
    case EQD_ConsoleOutputLevel::VeryVerbose: return FLinearColor(0.5f, 0.56f, 0.63f, 1.f);
    default: return FLinearColor(0.8f, 0.85f, 0.9f, 1.f);
  }
}

void FQD_ConsoleRichText::ApplyLevelStyle(URichTextBlock* Block, EQD_ConsoleOutputLevel Level) {
  if (!Block) return;
  FTextBlockStyle Base;
  Base.Font = FSlateFontInfo(FName("Regular"), QD_ConsoleStyle::TextSize);
  Base.ColorAndOpacity = LevelColor(Level);
  Block->SetDefaultTextStyle(Base);
  FTextBlockStyle Category;
  Category.Font = FSlateFontInfo(FName("Regular"), QD_ConsoleStyle::TextSize);
  Category.ColorAndOpacity = FLinearColor(0.43f, 0.55f, 0.63f, 1.f);
  // The style name must match the tag that OutputMarkup writes.
  Block->SetTextStyle("Category", Category);
}

URichTextBlock* FQD_ConsoleRichText::MakeOutputText(UObject* Outer, const FQD_ConsoleOutputMessage& Message,
                                                    bool bWrap) {
  auto* Block = NewObject<URichTextBlock>(Outer);
  ApplyLevelStyle(Block, Message.Level);
  Block->SetText(FText::FromString(OutputMarkup(Message)));
  Block->SetAutoWrapText(bWrap);
  return Block;
}

URichTextBlock* UQD_ConsoleOutputLabel::GetRichText() const { return Cast<URichTextBlock>(GetContent()); }

URichTextBlock* UQD_ConsoleOutputLabel::Rebuild() {
  URichTextBlock* Block = FQD_ConsoleRichText::MakeOutputText(this, Message, bWrap);
  // The base class is named because this class's own SetContent hides the inherited one.
  UContentWidget::SetContent(Block);
  return Block;
}

void UQD_ConsoleOutputLabel::SetContent(const FQD_ConsoleOutputMessage& InMessage, bool bInWrap) {
  URichTextBlock* Block = GetRichText();
  if (!Block) {
    Message = InMessage;
    bWrap = bInWrap;
    Rebuild();
    return;
  }
  if (!QD::Ascii::Equals(InMessage.Text, Message.Text) || !QD::Ascii::Equals(InMessage.Category, Message.Category)) {
    Block->SetText(FText::FromString(FQD_ConsoleRichText::OutputMarkup(InMessage)));
  }
  if (InMessage.Level != Message.Level) FQD_ConsoleRichText::ApplyLevelStyle(Block, InMessage.Level);
  // Stored only after the comparisons above, which need the old message.
  Message = InMessage;
  if (bInWrap != bWrap) {
    Block->SetAutoWrapText(bInWrap);
    bWrap = bInWrap;
  }
}

// With the block gone, GetRichText finds nothing and the next SetContent builds a new one.
void UQD_ConsoleOutputLabel::ReleaseSlateResources(bool) { ClearChildren(); }
