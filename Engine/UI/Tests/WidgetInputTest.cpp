/*
 * Feeds mouse, wheel and key input to widgets through the viewport and checks the resulting
 * clicks, focus, selection, scrolling and geometry. The viewport keeps the keyboard focus between
 * steps, so a key press acts on whatever an earlier click or key focused, and the steps within a
 * test can't be reordered freely. Lambdas and small helper classes record what the widgets report.
 * The expected numbers come from the viewport size, the fixed text cells and the sizes set on
 * slots.
 */
#include <gtest/gtest.h>

#include "Object/Reflection.h"
#include "UI/Button.h"
#include "UI/CommonButtonBase.h"
#include "UI/Image.h"
#include "UI/ComboBoxString.h"
#include "UI/ListView.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"
#include "UITestFixture.h"

class UTestListItem : public UObject {
  QD_CLASS(UTestListItem, UObject)
  FString Label;
};
QD_IMPLEMENT_CLASS(UTestListItem, UITests) {}

// Row widget that the list builds from EntryWidgetClass. The item arrives through one callback and
// the selection state through another, so the tests can see both reach the entry.
class UTestListEntry : public UUserWidget, public IUserObjectListEntry {
  QD_CLASS(UTestListEntry, UUserWidget)
  void NativeOnListItemObjectSet(UObject* Item) override {
    // An item of another class leaves the text as it was. Text is used unchecked, so the widget
    // tree has to be built before an item is set.
    if (auto* Typed = Cast<UTestListItem>(Item)) Text->SetText(FText::FromString(Typed->Label));
  }
  void NativeOnItemSelectionChanged(bool bSelected) override { bIsSelected = bSelected; }
  UTextBlock* Text = nullptr;
  bool bIsSelected = false;

 protected:
  // The text block is the root and only widget, so each entry paints one TextBlock element and the
  // list test can count those.
  void BuildWidgetTree() override {
    Text = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("EntryText"));
    WidgetTree->RootWidget = Text;
  }
};
// Inheriting the interface is plain C++; this body also records it on the reflected class.
QD_IMPLEMENT_CLASS(UTestListEntry, UITests) { R.Interface<UUserObjectListEntry>(); }

namespace {
using WidgetInputTest = FUITestFixture;
}  // namespace

TEST_F(WidgetInputTest, ButtonsClickOnReleaseOverThemAndNotWhenDisabled) {
  auto* Canvas = NewWidget<UCanvasPanel>(GameInstance, FName("Canvas"));
  auto* Button = NewWidget<UButton>(GameInstance, FName("Go"));
  auto* Check = NewWidget<UCheckBox>(GameInstance, FName("Check"));
  UCanvasPanelSlot* ButtonSlot = Canvas->AddChildToCanvas(Button);
  // The button covers x 100 to 180 and y 100 to 130, so (120, 110) hits it and (600, 600) misses.
  ButtonSlot->SetPosition(FVector2D(100, 100));
  ButtonSlot->SetSize(FVector2D(80, 30));
  UCanvasPanelSlot* CheckSlot = Canvas->AddChildToCanvas(Check);
  CheckSlot->SetPosition(FVector2D(300, 100));
  CheckSlot->SetAutoSize(true);
  Viewport->AddWidget(Canvas);
  // The clicks below use screen coordinates, so the canvas has to be arranged first.
  Viewport->LayoutAndPaint();
  int32 Clicks = 0;
  Button->OnClicked.AddLambda([&Clicks] { ++Clicks; });
  TArray<bool> Checks;
  Check->OnCheckStateChanged.AddLambda([&Checks](bool b) { Checks.push_back(b); });

  EXPECT_TRUE(Viewport->ClickAt(FVector2D(120, 110)));
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(Viewport->GetKeyboardFocusedWidget(), Button);
  // The click gave the button the focus, so Enter presses it without the pointer.
  Viewport->PressKey(EKeys::Enter);
  EXPECT_EQ(Clicks, 2);
  // Pressed on the button, released elsewhere: no click.
  Viewport->ProcessMouseButtonDownEvent(FVector2D(120, 110));
  Viewport->ProcessMouseButtonUpEvent(FVector2D(600, 600));
  EXPECT_EQ(Clicks, 2);
  // A disabled button must ignore both routes, pointer and key, so the count stays at 2.
  Button->SetIsEnabled(false);
  Viewport->ClickAt(FVector2D(120, 110));
  Viewport->PressKey(EKeys::Enter);
  EXPECT_EQ(Clicks, 2);
  // Nothing under the pointer: focus goes.
  Viewport->ClickAt(FVector2D(700, 500));
  EXPECT_EQ(Viewport->GetKeyboardFocusedWidget(), nullptr);

  Viewport->ClickWidget(Check);
  Viewport->PressKey(EKeys::SpaceBar);
  // The click ticks the box and focuses it, then the space bar unticks it.
  EXPECT_EQ(Checks, (TArray<bool>{true, false}));
  // Suspended input reaches nobody.
  Viewport->SuspendInput(FName("Test"));
  Viewport->PressKey(EKeys::SpaceBar);
  Viewport->ResumeInput(FName("Test"));
  // Read after input resumes, so a key that was held back and replayed on resume would fail here
  // too.
  EXPECT_EQ(Num(Checks), 2);
}

namespace {
// Records the focus changes it hears, with their causes.
class UFocusRecordingButton : public UButton {
  QD_CLASS(UFocusRecordingButton, UButton)
  void NativeOnFocusReceived(const FFocusEvent& Event) override { Record("received", Event); }
  void NativeOnFocusLost(const FFocusEvent& Event) override { Record("lost", Event); }
  // One list for all instances keeps the order of events between two buttons. It outlives a test,
  // so users clear it before and after.
  static TArray<FString>& Heard() {
    static TArray<FString> Lines;
    return Lines;
  }

 private:
  void Record(const char* What, const FFocusEvent& Event) {
    // Indexed by the numeric value of the cause, so the order has to follow the enum and a new
    // cause needs an entry here.
    static const char* const Causes[] = {"Mouse", "Navigation", "SetDirectly", "Cleared"};
    Heard().push_back(GetName() + " " + What + " " + Causes[static_cast<int32>(Event.GetCause())]);
  }
};
}  // namespace
QD_IMPLEMENT_CLASS(UFocusRecordingButton, UITests) {}

TEST_F(WidgetInputTest, FocusEventsCarryTheirCause) {
  UFocusRecordingButton::Heard().clear();
  auto* Row = NewWidget<UHorizontalBox>(GameInstance, FName("Row"));
  auto* A = NewWidget<UFocusRecordingButton>(GameInstance, FName("A"));
  auto* B = NewWidget<UFocusRecordingButton>(GameInstance, FName("B"));
  for (UButton* Button : {static_cast<UButton*>(A), static_cast<UButton*>(B)}) {
    Button->SetContent(NewWidget<UTextBlock>(GameInstance));
    Row->AddChild(Button);
  }
  Viewport->AddWidget(Row);
  Viewport->LayoutAndPaint();

  // Asserted because the following steps all start from A holding the focus.
  ASSERT_TRUE(Viewport->ClickWidget(A));
  Viewport->PressKey(EKeys::Tab);
  A->SetFocus();
  Viewport->ClearKeyboardFocus();
  // On a move the old holder hears the loss before the new one hears the gain, both with the same
  // cause. Four actions give 1 + 2 + 2 + 1 = 6 lines, as the first has no loser and the last no
  // receiver.
  EXPECT_EQ(UFocusRecordingButton::Heard(), (TArray<FString>{"A received Mouse", "A lost Navigation", "B received Navigation",
                                                               "B lost SetDirectly", "A received SetDirectly", "A lost Cleared"}));
  UFocusRecordingButton::Heard().clear();
}

TEST_F(WidgetInputTest, ComboBoxOpensSelectsByClickAndKeysAndCloses) {
  auto* Canvas = NewWidget<UCanvasPanel>(GameInstance, FName("Canvas"));
  auto* Combo = NewWidget<UComboBoxString>(GameInstance, FName("Quality"));
  for (const char* O : {"Low", "Medium", "High"}) Combo->AddOption(O);
  UCanvasPanelSlot* Slot = Canvas->AddChildToCanvas(Combo);
  Slot->SetPosition(FVector2D(50, 50));
  Slot->SetSize(FVector2D(200, 24));
  Viewport->AddWidget(Canvas);
  TArray<std::pair<FString, ESelectInfo::Type>> Changes;
  Combo->OnSelectionChanged.AddLambda([&](const FString& S, ESelectInfo::Type How) { Changes.push_back({S, How}); });

  Viewport->ClickWidget(Combo);
  ASSERT_TRUE(Combo->IsOpen());
  // The open options are found in the draw list by kind, so they are clicked by position, 5 units
  // in from the row's corner.
  const auto Rows = Viewport->LayoutAndPaint().FindAllOfKind(FName("ComboBoxOption"));
  ASSERT_EQ(Rows.size(), 3u);
  EXPECT_EQ(Rows[2]->Text, "High");
  Viewport->ClickAt(FVector2D(Rows[2]->Geometry.Position.X + 5, Rows[2]->Geometry.Position.Y + 5));
  EXPECT_FALSE(Combo->IsOpen());
  EXPECT_EQ(Combo->GetSelectedOption(), "High");

  // From High at index 2 this goes to Medium at index 1 and reports a change.
  Viewport->PressKey(EKeys::Up);  // closed: moves the selection
  Viewport->PressKey(EKeys::Enter);  // opens
  // With the list open this only moves the highlight, which Escape then discards, so Medium stays
  // selected.
  Viewport->PressKey(EKeys::Up);
  Viewport->PressKey(EKeys::Escape);  // closes without choosing
  EXPECT_EQ(Combo->GetSelectedOption(), "Medium");
  Combo->SetSelectedOption("Low");
  Combo->SetSelectedOption("Ultra");  // not an option: nothing changes
  // High by click, Medium by key and Low by call. The discarded move and the unknown option report
  // nothing.
  ASSERT_EQ(Num(Changes), 3);
  EXPECT_EQ(Changes[0].second, ESelectInfo::OnMouseClick);
  EXPECT_EQ(Changes[1].second, ESelectInfo::OnNavigation);
  EXPECT_EQ(Changes[2], (std::pair<FString, ESelectInfo::Type>{"Low", ESelectInfo::Direct}));
}

TEST_F(WidgetInputTest, ListViewShowsOneEntryPerItemAndSelectsByClick) {
  auto* List = NewWidget<UListView>(GameInstance, FName("Saves"));
  List->EntryWidgetClass = UTestListEntry::StaticClass();
  TArray<UObject*> Items;
  for (const char* Label : {"World1", "World2", "World3"}) {
    auto* Item = NewObject<UTestListItem>(GameInstance);
    Item->Label = Label;
    Items.push_back(Item);
  }
  List->SetListItems(Items);
  Viewport->AddWidget(List);
  const FWidgetDrawList& Drawn = Viewport->LayoutAndPaint();
  const auto Texts = Drawn.FindAllOfKind(FName("TextBlock"));
  ASSERT_EQ(Texts.size(), 3u);
  EXPECT_EQ(Texts[1]->Text, "World2");
  // Rows are 20 high, so the entry at index 1 starts at 20.
  EXPECT_EQ(Texts[1]->Geometry.Position.Y, 20);

  UObject* Clicked = nullptr;
  List->OnItemClicked.AddLambda([&Clicked](UObject* Item) { Clicked = Item; });
  // One click on an entry has to raise the item event, select the item and tell the entry it is
  // selected.
  Viewport->ClickWidget(List->GetEntryWidgetFromItem(Items[1]));
  EXPECT_EQ(Clicked, Items[1]);
  EXPECT_EQ(List->GetSelectedItem(), Items[1]);
  EXPECT_TRUE(Cast<UTestListEntry>(List->GetEntryWidgetFromItem(Items[1]))->bIsSelected);
  // The click also focused the list, so Down moves the selection from index 1 to 2.
  Viewport->PressKey(EKeys::Down);
  EXPECT_EQ(List->GetSelectedItem(), Items[2]);
  List->RemoveItem(Items[2]);
  // Removing the selected item clears the selection instead of passing it to a neighbour.
  EXPECT_EQ(List->GetSelectedItem(), nullptr);
  EXPECT_EQ(List->GetNumItems(), 2);
}

TEST_F(WidgetInputTest, ScrollBoxScrollsWithinItsContent) {
  auto* Scroll = NewWidget<UScrollBox>(GameInstance, FName("Scroll"));
  for (int32 I = 0; I < 100; ++I) {
    auto* Line = NewWidget<UTextBlock>(GameInstance, FName(*FString::Printf("Line%d", I)));
    Line->SetText(FText::FromString("line"));
    Scroll->AddChild(Line);
  }
  Viewport->AddWidget(Scroll);
  Viewport->LayoutAndPaint();  // 100 lines of 20 in 720
  // 100 x 20 = 2000 of content less the 720 visible leaves 1280 to scroll.
  EXPECT_EQ(Scroll->GetScrollOffsetOfEnd(), 1280.f);
  Viewport->ProcessMouseWheelEvent(FVector2D(10, 10), -2.f);
  // A negative delta scrolls towards the end, 48 units a notch: 2 x 48 = 96.
  EXPECT_EQ(Scroll->GetScrollOffset(), 96.f);
  Scroll->SetScrollOffset(1e9f);
  // An offset past the end is clamped to it.
  EXPECT_EQ(Scroll->GetScrollOffset(), 1280.f);
  const FWidgetDrawList& List = Viewport->LayoutAndPaint();
  EXPECT_EQ(List.FindByName(FName("Line0")), nullptr);  // scrolled out of view
  // 99 x 20 - 1280 = 700, so the last line fills the bottom 20 of 720.
  EXPECT_EQ(List.FindByName(FName("Line99"))->Geometry.Position.Y, 700);
}

// A colour swatch as a game would build one on the button base.
class UTestSwatchButton : public UCommonButtonBase {
  QD_CLASS(UTestSwatchButton, UCommonButtonBase)
  FLinearColor PickColor;
  UImage* Swatch = nullptr;
  int32 ScriptClicks = 0;
  TArray<FString> Order;
  void SynchronizeProperties() override {
    Super::SynchronizeProperties();
    // The image is null until BuildButtonContent has run, so an earlier call has to pass
    // harmlessly.
    if (Swatch) Swatch->SetColorAndOpacity(PickColor);
  }

 protected:
  UWidget* BuildButtonContent() override {
    Swatch = WidgetTree->ConstructWidget<UImage>(UImage::StaticClass(), FName("ColorVisualizer"));
    return Swatch;
  }
  void BP_OnClicked() override { Order.push_back("script"); }
  // Recorded after the base call, so whatever the base triggers is noted before "native".
  void NativeOnClicked() override {
    Super::NativeOnClicked();
    Order.push_back("native");
  }
};
QD_IMPLEMENT_CLASS(UTestSwatchButton, UITests) {}

TEST_F(WidgetInputTest, CommonButtonsRunTheScriptClickFirstAndSynchroniseTheirProperties) {
  auto* Swatch = CreateWidget<UTestSwatchButton>(Player);
  Swatch->PickColor = FLinearColor(1.f, 0.f, 0.f, 1.f);
  Swatch->AddToViewport();  // construction synchronises
  EXPECT_EQ(Swatch->Swatch->GetColorAndOpacity(), Swatch->PickColor);
  Swatch->PickColor = FLinearColor(0.f, 1.f, 0.f, 1.f);
  // PickColor is a plain field: assigning it leaves the image alone until this call copies it
  // over.
  Swatch->SynchronizeProperties();
  EXPECT_EQ(Swatch->Swatch->GetColorAndOpacity(), Swatch->PickColor);

  int32 Broadcasts = 0;
  Swatch->OnClicked().AddLambda([&](UCommonButtonBase* B) {
    EXPECT_EQ(B, Swatch);
    Swatch->Order.push_back("event");
    ++Broadcasts;
  });
  Viewport->ClickWidget(Swatch->Swatch);  // the swatch sits inside the internal button
  Viewport->PressKey(EKeys::Enter);       // and the click gave it the focus
  EXPECT_EQ(Broadcasts, 2);
  // One round of three for the click and one for Enter, each with the script hook ahead of the
  // event.
  EXPECT_EQ(Swatch->Order, (TArray<FString>{"script", "event", "native", "script", "event", "native"}));
  Swatch->SetIsInteractionEnabled(false);
  // Disabled interaction has to stop a click made from code too.
  Swatch->ClickButton();
  EXPECT_EQ(Broadcasts, 2);
}

TEST_F(WidgetInputTest, PanelsOverTheScreenLetClicksThroughButBordersTakeThem) {
  auto* Lower = NewWidget<UCanvasPanel>(GameInstance, FName("Lower"));
  auto* Button = NewWidget<UButton>(GameInstance, FName("Below"));
  UCanvasPanelSlot* Slot = Lower->AddChildToCanvas(Button);
  Slot->SetPosition(FVector2D(10, 10));
  Viewport->AddWidget(Lower, 0);
  auto* Upper = NewWidget<UVerticalBox>(GameInstance, FName("Upper"));  // fills the screen
  // Lies above the button's layer at 0, yet an empty panel must not catch the click.
  Viewport->AddWidget(Upper, 10);
  int32 Clicks = 0;
  Button->OnClicked.AddLambda([&Clicks] { ++Clicks; });
  Viewport->ClickWidget(Button);
  EXPECT_EQ(Clicks, 1);
  auto* Cover = NewWidget<UBorder>(GameInstance, FName("Cover"));
  Viewport->AddWidget(Cover, 20);
  Viewport->ClickWidget(Button);
  EXPECT_EQ(Clicks, 1);
  // The border fills the screen at layer 20, so it is found first even over the button.
  EXPECT_EQ(Viewport->FindWidgetUnderPoint(FVector2D(20, 20)), Cover);
}

TEST_F(WidgetInputTest, TileViewLaysEntriesOutRowByRow) {
  auto* Canvas = NewWidget<UCanvasPanel>(GameInstance, FName("Canvas"));
  auto* Tiles = NewWidget<UTileView>(GameInstance, FName("Tiles"));
  Tiles->EntryWidgetClass = UTestListEntry::StaticClass();
  Tiles->EntryWidth = 100.f;
  Tiles->EntryHeight = 50.f;
  TArray<UObject*> Items;
  // The items carry no labels, as only positions are checked.
  for (int32 I = 0; I < 5; ++I) Items.push_back(NewObject<UTestListItem>(GameInstance));
  Tiles->SetListItems(Items);
  UCanvasPanelSlot* Slot = Canvas->AddChildToCanvas(Tiles);
  Slot->SetSize(FVector2D(320, 200));
  Viewport->AddWidget(Canvas);
  Viewport->LayoutAndPaint();
  // 320 / 100 gives three columns with 20 left over, so index 2 ends the first row at x 200.
  EXPECT_EQ(Tiles->GetEntryWidgetFromItem(Items[2])->GetCachedGeometry().Position, FVector2D(200, 0));
  // Index 4 is row 1, column 1: x 100, y 50.
  EXPECT_EQ(Tiles->GetEntryWidgetFromItem(Items[4])->GetCachedGeometry(), (FGeometry{FVector2D(100, 50), FVector2D(100, 50)}));
  // Only whole columns count: 3 x 100 wide and, for five tiles, 2 x 50 high.
  EXPECT_EQ(Tiles->GetDesiredSize(320.f), FVector2D(300, 100));
}
