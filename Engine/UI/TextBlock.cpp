/*
 * Measures, wraps and paints plain and rich text. Measuring wraps the text for the width on offer
 * and returns only a size; arranging wraps it again for the final width and stores the lines,
 * which painting then copies, so a paint needs an arrange before it. Rich text is first split into
 * styled runs when it is set, goes through the same steps as plain text, and adds one element per
 * styled run.
 */
#include "UI/TextBlock.h"

#include <cmath>

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UTextLayoutWidget, UMG) {}
QD_IMPLEMENT_CLASS(UTextBlock, UMG) {
  QD_FUNCTION(R, SetText, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetText, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
}
QD_IMPLEMENT_CLASS(URichTextBlock, UMG) {
  QD_FUNCTION(R, SetText, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetText, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

// A fixed wrap width wins over the automatic one: with WrapTextAt at 200 and 120 available the
// result is 200. The result 0 means no wrapping, also when the available width is infinite or not
// positive.
float UTextLayoutWidget::GetEffectiveWrapWidth(float AvailableWidth) const {
  if (WrapTextAt > 0.f) return WrapTextAt;
  if (bAutoWrapText && std::isfinite(AvailableWidth) && AvailableWidth > 0.f) return AvailableWidth;
  return 0.f;
}

// Leaves WrappedLines untouched, so layout can ask about several widths before settling on one.
FVector2D UTextLayoutWidget::MeasureText(const FString& Plain, const FSlateFontInfo& Font, float AvailableWidth) const {
  return QD::UI::MeasureLines(QD::UI::WrapText(Plain, Font, GetEffectiveWrapWidth(AvailableWidth)), Font);
}

void UTextLayoutWidget::LayoutText(const FString& Plain, const FSlateFontInfo& Font, float Width) {
  WrappedLines = QD::UI::WrapText(Plain, Font, GetEffectiveWrapWidth(Width));
}

FVector2D UTextBlock::ComputeDesiredSize(float AvailableWidth) const {
  return MeasureText(Text.ToString(), Font, AvailableWidth);
}

void UTextBlock::ArrangeChildren(const FGeometry& MyGeometry) {
  LayoutText(Text.ToString(), Font, static_cast<float>(MyGeometry.Size.X));
}

bool UTextBlock::PaintSelf(FWidgetDrawElement& Element) const {
  Element.Text = Text.ToString();
  Element.Lines = WrappedLines;
  Element.Font = Font;
  Element.Color = ColorAndOpacity;
  return true;
}

namespace QD::UI {
namespace {
// Replaces the four escapes; anything else after '&' stays as written.
FString Unescape(const FString& In) {
  if (In.find('&') == std::string::npos) return In;
  static const std::pair<const char*, char> Escapes[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}};
  FString Out;
  Out.reserve(In.size());
  // The step is one character or a whole escape, hence no increment here. Replaced text isn't
  // scanned again, so an escaped ampersand followed by "lt;" does not turn into a bracket.
  for (std::size_t I = 0; I < In.size();) {
    bool bReplaced = false;
    if (In[I] == '&') {
      for (const auto& [Code, Char] : Escapes) {
        if (In.compare(I, std::char_traits<char>::length(Code), Code) == 0) {
          Out.push_back(Char);
          I += std::char_traits<char>::length(Code);
          bReplaced = true;
          break;
        }
      }
    }
    if (!bReplaced) Out.push_back(In[I++]);
  }
  return Out;
}
bool IsStyleNameChar(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' || C == '.';
}
void AddRun(TArray<FRichTextRun>& Runs, FName Style, const FString& Raw) {
  // Dropping empty text avoids blank runs between adjacent tags and lets two Key spans written
  // back to back merge into one run below.
  if (Raw.empty()) return;
  // Unescaped only after the markup was split, so an escaped bracket can't start a tag.
  FString Text = Unescape(Raw);
  if (!Runs.empty() && Runs.back().Style == Style) {
    Runs.back().Text += Text;
  } else {
    Runs.push_back({Style, std::move(Text)});
  }
}
}  // namespace

// One pass in which TextStart marks where the text not yet added begins. In "Press <Key>E</> to
// open" the tag at 6 adds "Press " and text resumes at 11; the closing tag at 12 adds "E" as Key,
// and text resumes at 15.
TArray<FRichTextRun> ParseRichText(const FString& Markup) {
  TArray<FRichTextRun> Runs;
  FName Current;
  std::size_t TextStart = 0;
  std::size_t I = 0;
  while (I < Markup.size()) {
    if (Markup[I] != '<') {
      ++I;
      continue;
    }
    // With no style open this falls through, and the closing tag remains text.
    if (Markup.compare(I, 3, "</>") == 0 && !Current.IsNone()) {
      AddRun(Runs, Current, Markup.substr(TextStart, I - TextStart));
      Current = FName();
      I += 3;
      TextStart = I;
      continue;
    }
    std::size_t J = I + 1;
    while (J < Markup.size() && IsStyleNameChar(Markup[J])) ++J;
    // A tag needs no style open, a name of 1 to 64 allowed characters and the closing bracket
    // right after it.
    if (Current.IsNone() && J > I + 1 && J < Markup.size() && Markup[J] == '>' && J - I - 1 <= 64) {
      AddRun(Runs, FName(), Markup.substr(TextStart, I - TextStart));
      Current = FName(Markup.substr(I + 1, J - I - 1).c_str());
      I = J + 1;
      TextStart = I;
      continue;
    }
    // TextStart stays put, so the bracket is added with the text around it.
    ++I;  // not a tag: the '<' is text
  }
  // A style left open covers the rest; after a final tag the rest is empty and AddRun drops it.
  AddRun(Runs, Current, Markup.substr(TextStart));
  return Runs;
}
}  // namespace QD::UI

void URichTextBlock::SetText(const FText& InText) {
  Text = InText;
  // Measuring, arranging and painting read Runs, not Text, so the two have to change together.
  Runs = QD::UI::ParseRichText(Text.ToString());
}

FString URichTextBlock::GetPlainText() const {
  FString Plain;
  for (const FRichTextRun& Run : Runs) Plain += Run.Text;
  return Plain;
}

FVector2D URichTextBlock::ComputeDesiredSize(float AvailableWidth) const {
  // Every style shares the grid of the default font, so runs line up on one grid.
  return MeasureText(GetPlainText(), DefaultTextStyle.Font, AvailableWidth);
}

void URichTextBlock::ArrangeChildren(const FGeometry& MyGeometry) {
  LayoutText(GetPlainText(), DefaultTextStyle.Font, static_cast<float>(MyGeometry.Size.X));
}

bool URichTextBlock::PaintSelf(FWidgetDrawElement& Element) const {
  Element.Text = GetPlainText();
  Element.Lines = WrappedLines;
  Element.Font = DefaultTextStyle.Font;
  Element.Color = DefaultTextStyle.ColorAndOpacity;
  return true;
}

void URichTextBlock::PaintAfterSelf(FWidgetDrawList& OutList, int32 Layer) const {
  for (const FRichTextRun& Run : Runs) {
    // Default runs are already covered by the element PaintSelf fills.
    if (Run.Style.IsNone()) continue;
    auto Found = TextStyleSet.find(Run.Style);
    FWidgetDrawElement Element;
    Element.Kind = FName("RichTextRun");
    Element.Name = GetFName();
    // The rectangle of the whole block, not of the run's own text.
    Element.Geometry = GetCachedGeometry();
    Element.Text = Run.Text;
    Element.Style = Run.Style;
    // A style name missing from the set falls back to the default style.
    const FTextBlockStyle& Style = Found != TextStyleSet.end() ? Found->second : DefaultTextStyle;
    Element.Font = Style.Font;
    Element.Color = Style.ColorAndOpacity;
    // Scales the run's alpha by the widget's opacity: 0.8 at opacity 0.5 gives 0.4.
    Element.Color.A *= RenderOpacity;
    Element.Layer = Layer;
    OutList.Elements.push_back(std::move(Element));
  }
}
