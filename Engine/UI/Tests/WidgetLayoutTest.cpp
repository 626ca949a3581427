/*
 * Checks where widgets end up, what they put in the draw list, and how text is wrapped, measured,
 * parsed and rasterised. The plain tests call the text helpers directly, while the fixture tests
 * build widgets and either arrange a panel by hand or run a viewport pass and look elements up by
 * widget name. Most expected numbers follow from 16-point text with cells of 8 x 20 and from
 * images that are 32 x 32 unless told otherwise.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "Object/Reflection.h"
#include "UI/Image.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"
#include "UI/UserWidget.h"
#include "UI/WidgetPicture.h"
#include "UITestFixture.h"

class UThreeLinesWidget : public UUserWidget {
  QD_CLASS(UThreeLinesWidget, UUserWidget)
 protected:
  void BuildWidgetTree() override {
    auto* Box = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName("Box"));
    WidgetTree->RootWidget = Box;
    const char* Texts[] = {"First", "Second line", "Third"};
    for (int32 I = 0; I < 3; ++I) {
      // The generated names, Line0 to Line2, are how the test finds each text in the draw list.
      auto* Text = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName(*FString::Printf("Line%d", I)));
      Text->SetText(FText::FromString(Texts[I]));
      // Left alignment keeps each text at its own width; stretched ones would all be as wide as
      // the box.
      Box->AddChild(Text)->SetHorizontalAlignment(HAlign_Left);
    }
  }
};

// Has nothing but a name, which is what the image test expects the icon to paint as its text.
class UTestTexture : public UObject {
  QD_CLASS(UTestTexture, UObject)
};
QD_IMPLEMENT_CLASS(UTestTexture, UITests) {}

namespace {
using WidgetLayoutTest = FUITestFixture;
}  // namespace

QD_IMPLEMENT_CLASS(UThreeLinesWidget, UITests) {}

// The width divided by 8 gives the characters a line: 40 holds 5, so the 16-letter word is cut
// into 5, 5, 5 and 1. Width 0 turns wrapping off, a line break in the text splits it even with
// room to spare, and empty text still yields one empty line.
TEST(TextWrapping, BreaksBetweenWordsCutsLongWordsAndKeepsLineBreaks) {
  const FSlateFontInfo Font(FName("Regular"), 16);  // 8 units a character
  struct FCase {
    const char* Text;
    float Width;
    TArray<FString> Lines;
  } Cases[] = {
      {"the quick brown fox", 80.f, {"the quick", "brown fox"}},  // 10 characters a line
      {"the quick brown fox", 0.f, {"the quick brown fox"}},
      {"abcdefghijklmnop", 40.f, {"abcde", "fghij", "klmno", "p"}},
      {"one\ntwo three", 1000.f, {"one", "two three"}},
      {"a    b", 16.f, {"a", "b"}},  // spaces at a break vanish
      {"", 80.f, {""}},
  };
  for (const FCase& Case : Cases) {
    EXPECT_EQ(QD::UI::WrapText(Case.Text, Font, Case.Width), Case.Lines) << Case.Text;
  }
  // The longest line sets the width, 6 x 8 = 48, and two lines give 2 x 20 = 40.
  EXPECT_EQ(QD::UI::MeasureLines({"abc", "abcdef"}, Font), FVector2D(48.0, 40.0));
}

TEST(TextPicture, EveryLabelIsDrawnWithinTheWidthLayoutMeasuredForIt) {
  // Wide glyphs ("m", "w") and narrow ones alike: a label never runs past its measured width,
  // so a tab sized to its label shows all of it.
  const FSlateFontInfo Font(FName("Regular"), 16);
  for (const char* Label : {"Gamma", "mmmmww", "Accessibility", "W"}) {
    const double Width = QD::UI::MeasureLines({Label}, Font).X;
    // Filled by hand, so rasterising is tested without a viewport or widgets.
    FWidgetDrawList List;
    FWidgetDrawElement& Text = List.Elements.emplace_back();
    Text.Kind = FName("TextBlock");
    Text.Text = Label;
    Text.Font = Font;
    Text.Color = FLinearColor(1.f, 0.f, 0.f, 1.f);
    Text.Geometry.Position = FVector2D(10, 10);
    Text.Geometry.Size = FVector2D(400, 40);  // room beyond the measured width
    TArray<uint8> Pixels;
    QD::UI::RasterizeDrawList(List, 420, 60, Pixels);
    int32 Rightmost = -1;
    for (int32 Y = 0; Y < 60; ++Y) {
      for (int32 X = 0; X < 420; ++X) {
        // Pixels are stored row by row with four bytes each.
        const uint8* P = &Pixels[(static_cast<std::size_t>(Y) * 420 + X) * 4];
        // Only strongly red pixels count as ink; fainter ones below the threshold are ignored.
        if (P[0] > 200 && P[1] < 60) Rightmost = std::max(Rightmost, X);
      }
    }
    // With nothing drawn Rightmost stays -1 and the next check would pass for the wrong reason.
    ASSERT_GE(Rightmost, 10) << Label << " drew nothing";
    // Text starts at x 10, so for Gamma, 5 x 8 = 40 wide, the last inked column has to be below
    // 50.
    EXPECT_LT(Rightmost, 10 + Width) << Label;
  }
}

TEST_F(WidgetLayoutTest, VerticalBoxOfThreeTextsHasTheSameGeometryEveryRun) {
  auto* Widget = CreateWidget<UThreeLinesWidget>(Player);
  Widget->AddToViewport();
  const FWidgetDrawList& List = Viewport->LayoutAndPaint();
  const FWidgetDrawElement* Lines[3] = {List.FindByName(FName("Line0")), List.FindByName(FName("Line1")),
                                        List.FindByName(FName("Line2"))};
  // A lookup that finds nothing gives null, so this has to stop the test before the pointers are
  // used.
  ASSERT_TRUE(Lines[0] && Lines[1] && Lines[2]);
  // 16-point text: cells of 8 x 20.
  EXPECT_EQ(Lines[0]->Geometry, (FGeometry{FVector2D(0, 0), FVector2D(40, 20)}));
  // 11 characters x 8 = 88, one line of 20 down.
  EXPECT_EQ(Lines[1]->Geometry, (FGeometry{FVector2D(0, 20), FVector2D(88, 20)}));
  EXPECT_EQ(Lines[2]->Geometry, (FGeometry{FVector2D(0, 40), FVector2D(40, 20)}));
  EXPECT_EQ(Lines[1]->Kind, FName("TextBlock"));
  EXPECT_EQ(Lines[1]->Text, "Second line");
  // Copied by value, as the frames ticked next may refill the list the pointers lead into.
  const FGeometry Before = Lines[1]->Geometry;
  TickFrames(3);
  EXPECT_EQ(Viewport->GetDrawList().FindByName(FName("Line1"))->Geometry, Before);
}

TEST_F(WidgetLayoutTest, AutoWrappedTextInAFixedWidthBoxWrapsAtTheSameWord) {
  auto* Root = NewWidget<UCanvasPanel>(GameInstance, FName("Canvas"));
  auto* SizeBox = NewWidget<USizeBox>(GameInstance, FName("Size"));
  SizeBox->SetWidthOverride(120.f);  // 15 characters
  auto* Text = NewWidget<UTextBlock>(GameInstance, FName("Story"));
  Text->SetAutoWrapText(true);
  Text->SetText(FText::FromString("A long road leads to the old mill by the river"));
  SizeBox->SetContent(Text);
  UCanvasPanelSlot* Slot = Root->AddChildToCanvas(SizeBox);
  // The slot takes the size the box asks for, so its height comes from the wrapped text.
  Slot->SetAutoSize(true);
  Slot->SetPosition(FVector2D(100, 50));
  Viewport->AddWidget(Root);
  // The second pass works on widgets already laid out and has to break at the same words.
  for (int32 Run = 0; Run < 2; ++Run) {
    const FWidgetDrawElement* E = Viewport->LayoutAndPaint().FindByName(FName("Story"));
    ASSERT_NE(E, nullptr);
    // At 15 characters a line, "A long road" has 11 and adding "leads" would make 17. "old mill by
    // the" fits at exactly 15.
    EXPECT_EQ(E->Lines, (TArray<FString>{"A long road", "leads to the", "old mill by the", "river"}));
    // Four lines x 20 = 80 high.
    EXPECT_EQ(E->Geometry, (FGeometry{FVector2D(100, 50), FVector2D(120, 80)}));
  }
  Viewport->RemoveWidget(Root);
}

TEST_F(WidgetLayoutTest, PanelsPlaceChildrenByTheirSlots) {
  auto* H = NewWidget<UHorizontalBox>(GameInstance, FName("Row"));
  auto* A = NewWidget<UImage>(GameInstance, FName("A"));
  auto* B = NewWidget<UImage>(GameInstance, FName("B"));
  auto* C = NewWidget<UImage>(GameInstance, FName("C"));
  H->AddChildToHorizontalBox(A)->SetPadding(FMargin(4.f, 0.f));
  H->AddChildToHorizontalBox(B)->SetSize(FSlateChildSize(ESlateSizeRule::Fill));
  H->AddChildToHorizontalBox(C)->SetVerticalAlignment(VAlign_Bottom);
  C->SetVisibility(ESlateVisibility::Collapsed);
  // Arranged directly, without a viewport, in a row 200 wide starting at x 10.
  H->Arrange(FGeometry{FVector2D(10, 10), FVector2D(200, 50)});
  // The side padding of 4 moves A from 10 to 14; it keeps its width of 32 and fills the height.
  EXPECT_EQ(A->GetCachedGeometry(), (FGeometry{FVector2D(14, 10), FVector2D(32, 50)}));
  // A uses 4 + 32 + 4 = 40 and the collapsed C nothing, so B starts at 50 and gets 200 - 40 = 160.
  EXPECT_EQ(B->GetCachedGeometry(), (FGeometry{FVector2D(50, 10), FVector2D(160, 50)}));  // the rest
  C->SetVisibility(ESlateVisibility::Visible);
  H->Arrange(FGeometry{FVector2D(10, 10), FVector2D(200, 50)});
  // C now takes 32 of B's 160.
  EXPECT_EQ(B->GetCachedGeometry().Size.X, 128);
  // C ends at the row's right edge, 210 - 32 = 178, and sits on its bottom, 60 - 32 = 28.
  EXPECT_EQ(C->GetCachedGeometry(), (FGeometry{FVector2D(178, 28), FVector2D(32, 32)}));

  auto* Grid = NewWidget<UGridPanel>(GameInstance, FName("Grid"));
  auto* G1 = NewWidget<UImage>(GameInstance, FName("G1"));
  auto* G2 = NewWidget<UImage>(GameInstance, FName("G2"));
  G1->Brush.ImageSize = FVector2D(50, 10);
  Grid->AddChildToGrid(G1, 0, 0);
  Grid->AddChildToGrid(G2, 1, 1);
  // Columns of 50 and 32 make 82, rows of 10 and 32 make 42.
  EXPECT_EQ(Grid->GetDesiredSize(1000.f), FVector2D(82, 42));
  Grid->Arrange(FGeometry{FVector2D(0, 0), FVector2D(82, 42)});
  // The first column's width and first row's height give the start of the second cell.
  EXPECT_EQ(G2->GetCachedGeometry().Position, FVector2D(50, 10));
  EXPECT_EQ(Grid->AddChildToGrid(G1, 2, 2)->Row, 2);  // re-adding moves it
  EXPECT_EQ(Grid->GetChildrenCount(), 2);
  // A panel has to refuse itself, or the tree would contain a cycle.
  EXPECT_FALSE(Grid->AddChild(Grid));
}

TEST_F(WidgetLayoutTest, HiddenAndCollapsedWidgetsAreNotPainted) {
  auto* Box = NewWidget<UVerticalBox>(GameInstance, FName("Box"));
  auto* Hidden = NewWidget<UTextBlock>(GameInstance, FName("Hidden"));
  auto* Collapsed = NewWidget<UTextBlock>(GameInstance, FName("Collapsed"));
  auto* Shown = NewWidget<UTextBlock>(GameInstance, FName("Shown"));
  for (UTextBlock* T : {Hidden, Collapsed, Shown}) {
    T->SetText(FText::FromString("x"));
    Box->AddChild(T);
  }
  Hidden->SetVisibility(ESlateVisibility::Hidden);
  Collapsed->SetVisibility(ESlateVisibility::Collapsed);
  Viewport->AddWidget(Box);
  const FWidgetDrawList& List = Viewport->LayoutAndPaint();
  EXPECT_EQ(List.FindByName(FName("Hidden")), nullptr);
  EXPECT_EQ(List.FindByName(FName("Collapsed")), nullptr);
  ASSERT_NE(List.FindByName(FName("Shown")), nullptr);
  EXPECT_EQ(List.FindByName(FName("Shown"))->Geometry.Position.Y, 20);  // the hidden one keeps its room
}

// Styles don't nest: inside Bold another opening tag is text, the first closing tag ends Bold and
// the second is text again. An unclosed style runs to the end, and a bracket that forms no tag
// stays as written.
TEST(RichText, MarkupSplitsIntoStyledRunsAndNeverFails) {
  struct FCase {
    const char* Markup;
    TArray<std::pair<const char*, const char*>> Runs;  // style ("" = default), text
  } Cases[] = {
      {"Press <Key>E</> to open", {{"", "Press "}, {"Key", "E"}, {"", " to open"}}},
      {"a &lt;b&gt; &amp; c", {{"", "a <b> & c"}}},
      {"<Bold>never closed", {{"Bold", "never closed"}}},
      {"1 < 2 and </> alone", {{"", "1 < 2 and </> alone"}}},
      {"<Bold><Nested>x</></>", {{"Bold", "<Nested>x"}, {"", "</>"}}},
  };
  for (const FCase& Case : Cases) {
    const TArray<FRichTextRun> Runs = QD::UI::ParseRichText(Case.Markup);
    // Asserted because the loop below indexes both arrays by the same count.
    ASSERT_EQ(Runs.size(), Case.Runs.size()) << Case.Markup;
    for (std::size_t I = 0; I < Runs.size(); ++I) {
      EXPECT_EQ(Runs[I].Style, FName(Case.Runs[I].first)) << Case.Markup;
      EXPECT_EQ(Runs[I].Text, Case.Runs[I].second) << Case.Markup;
    }
  }
}

TEST_F(WidgetLayoutTest, RichTextPaintsItsPlainTextAndOneElementPerStyledRun) {
  auto* Rich = NewWidget<URichTextBlock>(GameInstance, FName("Rich"));
  FTextBlockStyle Key;
  Key.ColorAndOpacity = FLinearColor(1.f, 0.8f, 0.f, 1.f);
  Rich->SetTextStyle(FName("Key"), Key);
  // Only Key was registered, so the Unknown run tests the fallback.
  Rich->SetText(FText::FromString("Press <Key>E</> to <Unknown>open</>"));
  Viewport->AddWidget(Rich);
  const FWidgetDrawList& List = Viewport->LayoutAndPaint();
  EXPECT_EQ(List.FindByName(FName("Rich"))->Text, "Press E to open");
  const auto Runs = List.FindAllOfKind(FName("RichTextRun"));
  // Unstyled runs get no element of their own; they show only in the widget's whole text.
  ASSERT_EQ(Runs.size(), 2u);
  EXPECT_EQ(Runs[0]->Style, FName("Key"));
  EXPECT_EQ(Runs[0]->Color, Key.ColorAndOpacity);
  EXPECT_EQ(Runs[1]->Text, "open");  // an unknown style shows in the default colour
  EXPECT_EQ(Runs[1]->Color, FLinearColor::White);
}

TEST_F(WidgetLayoutTest, ImagesAndProgressBarsPaintTheirDataRecords) {
  auto* Box = NewWidget<UVerticalBox>(GameInstance, FName("Box"));
  auto* Icon = NewWidget<UImage>(GameInstance, FName("Icon"));
  auto* Bar = NewWidget<UProgressBar>(GameInstance, FName("Bar"));
  Box->AddChild(Icon)->SetHorizontalAlignment(HAlign_Left);
  Box->AddChild(Bar)->SetHorizontalAlignment(HAlign_Left);
  Viewport->AddWidget(Box);
  UObject* Texture = NewObject<UTestTexture>(GameInstance, FName("T_Hat"));
  Icon->SetBrushFromTexture(Texture);  // keeps the brush's size
  EXPECT_EQ(Icon->GetBrush().ImageSize, FVector2D(32, 32));
  // With the flag set, the given size replaces the brush's.
  Icon->SetBrushFromTexture(Texture, true, FVector2D(64, 48));
  Icon->SetColorAndOpacity(FLinearColor(1.f, 0.5f, 0.f, 1.f));
  Icon->SetOpacity(0.5f);
  // Values are clamped to 0 to 1. NaN has its own case because comparisons with it are false, so a
  // simple clamp can let it through.
  for (const auto& [In, Out] : {std::pair{0.4f, 0.4f}, std::pair{-1.f, 0.f}, std::pair{7.f, 1.f}, std::pair{NAN, 0.f}}) {
    Bar->SetPercent(In);
    EXPECT_EQ(Bar->GetPercent(), Out);
  }
  // The loop ended on NaN and left the bar at 0.
  Bar->SetPercent(0.4f);
  const FWidgetDrawList& List = Viewport->LayoutAndPaint();
  const FWidgetDrawElement* I = List.FindByName(FName("Icon"));
  EXPECT_EQ(I->Geometry.Size, FVector2D(64, 48));
  EXPECT_EQ(I->Text, "T_Hat");
  // The opacity of 0.5 multiplies the colour's alpha of 1.
  EXPECT_EQ(I->Color, FLinearColor(1.f, 0.5f, 0.f, 0.5f));
  EXPECT_EQ(List.FindByName(FName("Bar"))->Text, "40%");
  // The bar sits directly below the icon, which is 48 high.
  EXPECT_EQ(List.FindByName(FName("Bar"))->Geometry.Position.Y, 48);
}
