#pragma once
// Text blocks: plain text, and rich text whose markup picks a style per run:
//   "Press <Key>E</> to <Bold>open</> the door"   (styles by name; "</>" closes a run)
// "&lt;", "&gt;", "&amp;" and "&quot;" stand for the characters themselves. A tag naming no
// known style shows its text in the default style.

#include "Core/CoreMinimal.h"
#include "UI/Widget.h"

enum class ETextJustify : uint8 { Left, Center, Right };

class UTextLayoutWidget : public UWidget {
  QD_CLASS(UTextLayoutWidget, UWidget)
  bool GetAutoWrapText() const { return bAutoWrapText; }
  void SetAutoWrapText(bool bIn) { bAutoWrapText = bIn; }
  float GetWrapTextAt() const { return WrapTextAt; }
  void SetWrapTextAt(float In) { WrapTextAt = In; }
  void SetJustification(ETextJustify In) { Justification = In; }
  // The lines of the last layout.
  const TArray<FString>& GetWrappedLines() const { return WrappedLines; }

 protected:
  // The width lines wrap at when offered AvailableWidth; 0 for none.
  float GetEffectiveWrapWidth(float AvailableWidth) const;
  FVector2D MeasureText(const FString& Plain, const FSlateFontInfo& Font, float AvailableWidth) const;
  void LayoutText(const FString& Plain, const FSlateFontInfo& Font, float Width);

  bool bAutoWrapText = false;
  float WrapTextAt = 0.f;
  ETextJustify Justification = ETextJustify::Left;
  TArray<FString> WrappedLines;
};

class UTextBlock : public UTextLayoutWidget {
  QD_CLASS(UTextBlock, UTextLayoutWidget)
  FText GetText() const { return Text; }
  virtual void SetText(const FText& InText) { Text = InText; }
  void SetFont(const FSlateFontInfo& InFont) { Font = InFont; }
  const FSlateFontInfo& GetFont() const { return Font; }
  void SetColorAndOpacity(const FLinearColor& In) { ColorAndOpacity = In; }
  FLinearColor GetColorAndOpacity() const { return ColorAndOpacity; }

  FText Text;
  FSlateFontInfo Font;
  FLinearColor ColorAndOpacity = FLinearColor::White;

 protected:
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  void ArrangeChildren(const FGeometry& MyGeometry) override;
  bool PaintSelf(FWidgetDrawElement& Element) const override;
};

struct FTextBlockStyle {
  FSlateFontInfo Font;
  FLinearColor ColorAndOpacity = FLinearColor::White;
};

struct FRichTextRun {
  FName Style;  // None: the default style
  FString Text;
};

namespace QD::UI {
// Splits markup into runs. Parsing is linear and never fails: unmatched tags are text.
TArray<FRichTextRun> ParseRichText(const FString& Markup);
}  // namespace QD::UI

class URichTextBlock : public UTextLayoutWidget {
  QD_CLASS(URichTextBlock, UTextLayoutWidget)
  FText GetText() const { return Text; }
  void SetText(const FText& InText);
  // The text without markup, as shown.
  FString GetPlainText() const;
  const TArray<FRichTextRun>& GetRuns() const { return Runs; }
  // Styles by the name the markup uses; the default style shows untagged text.
  void SetTextStyle(FName StyleName, const FTextBlockStyle& Style) { TextStyleSet.insert_or_assign(StyleName, Style); }
  void SetDefaultTextStyle(const FTextBlockStyle& Style) { DefaultTextStyle = Style; }
  const FTextBlockStyle& GetDefaultTextStyle() const { return DefaultTextStyle; }
  bool HasTextStyle(FName StyleName) const { return TextStyleSet.contains(StyleName); }

 protected:
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  void ArrangeChildren(const FGeometry& MyGeometry) override;
  bool PaintSelf(FWidgetDrawElement& Element) const override;
  // Runs paint as elements of their own after the block ("RichTextRun", style = the run's).
  void PaintAfterSelf(FWidgetDrawList& OutList, int32 Layer) const override;

 private:
  FText Text;
  TArray<FRichTextRun> Runs;
  FTextBlockStyle DefaultTextStyle;
  TMap<FName, FTextBlockStyle> TextStyleSet;
};
