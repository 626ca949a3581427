/*
 * Turns the FDebugData an IKestruneDebugMenu source hands out into widgets and sends button
 * presses back to that source. InitializePanel takes a snapshot and creates text blocks, menu
 * buttons and performance groups. RefreshData takes new snapshots later but touches texts only, so
 * the set of buttons stays as first built. A menu button reports its press to the source itself,
 * while a performance button goes through a delegate to its group, which makes the call. Each of
 * these buttons keeps its own copy of its FDebugButtonData, and that copy carries the on/off state
 * from press to press.
 */
#include "KestruneGame/UI/DebugMenu/KestruneUWDebugMenuWidgets.h"

#include <cmath>
#include <limits>

#include "Object/Reflection.h"
#include "QD_ConsoleOutputLabel.h"
#include "Tags/GameplayTagsManager.h"
#include "UI/Button.h"
#include "UI/ComboBoxString.h"
#include "UI/EditableText.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"

QD_IMPLEMENT_CLASS(UKestruneUWDebugMenuButton, KestruneGame) {
  QD_PROPERTY(R, DebugMenuInterface, CPF_None);
  QD_PROPERTY(R, Button, CPF_None);
  QD_PROPERTY(R, RichText, CPF_None);
  QD_PROPERTY(R, TagContainer, CPF_None);
  QD_PROPERTY(R, TextContainer, CPF_None);
  QD_PROPERTY(R, ComboBox, CPF_None);
  QD_PROPERTY(R, EditText, CPF_None);
  QD_PROPERTY(R, DebugButtonData, CPF_None);
  QD_PROPERTY(R, CachedTags, CPF_None);
  QD_PROPERTY(R, CachedTexts, CPF_None);
}
QD_IMPLEMENT_CLASS(UKestruneUWDebugSystemButton, KestruneGame) {
  QD_PROPERTY(R, SystemButton, CPF_None);
  QD_PROPERTY(R, ButtonText, CPF_None);
}
QD_IMPLEMENT_CLASS(UKestruneUWDebugPerformanceButton, KestruneGame) {
  QD_PROPERTY(R, PerformanceButton, CPF_None);
  QD_PROPERTY(R, ButtonText, CPF_None);
  QD_PROPERTY(R, ParagraphText, CPF_None);
  QD_PROPERTY(R, DebugButtonData, CPF_BlueprintVisible);
}
QD_IMPLEMENT_CLASS(UKestruneUWDebugMenuListedButtons, KestruneGame) {
  QD_PROPERTY(R, DebugMenuInterface, CPF_None);
  QD_PROPERTY(R, RichText, CPF_None);
  QD_PROPERTY(R, VerticalButtonBox, CPF_None);
  QD_PROPERTY(R, ToggleButton, CPF_None);
  QD_PROPERTY(R, Buttons, CPF_None);
  // CPF_Edit marks the widget class as a setting, so it may differ from the constructor's default;
  // AddPerformanceButton therefore checks its type before use.
  QD_PROPERTY(R, KestruneDebugPerformanceButton, CPF_Edit);
  QD_PROPERTY(R, DebugButtonData, CPF_None);
  QD_PROPERTY(R, CachedTexts, CPF_None);
}
QD_IMPLEMENT_STRUCT(FTitleAndParagraphRichTextElementData, KestruneGame) {
  QD_PROPERTY(R, Title, CPF_None);
  QD_PROPERTY(R, Paragraph, CPF_None);
}
QD_IMPLEMENT_CLASS(UKestruneUWDebugMenuDataPanel, KestruneGame) {
  QD_PROPERTY(R, Headline, CPF_None);
  QD_PROPERTY(R, VerticalBox, CPF_None);
  QD_PROPERTY(R, VerticalButtonBox, CPF_None);
  QD_PROPERTY(R, HorizontalButtonBoxes, CPF_None);
  QD_PROPERTY(R, TextElements, CPF_None);
  QD_PROPERTY(R, TitleObjectClass, CPF_Edit);
  QD_PROPERTY(R, ParagraphObjectClass, CPF_Edit);
  QD_PROPERTY(R, ButtonObjectClass, CPF_Edit);
  QD_PROPERTY(R, ListedButtonsObjectClass, CPF_Edit);
  QD_PROPERTY(R, Buttons, CPF_None);
  QD_PROPERTY(R, ListedButtons, CPF_None);
  QD_PROPERTY(R, TitleAndParagraphs, CPF_None);
  QD_PROPERTY(R, DebugMenuInterface, CPF_None);
}

namespace KestruneDebugMenuText {
// Tag is the complete opening tag and goes in unescaped, so it must come from code and not from
// data. Styled("<Title>", "Ammo") gives "<Title>Ammo</>".
FText Styled(const char* Tag, const FString& Text) {
  // Inserted text is escaped so that a "<" or "</>" in it cannot rewrite the markup.
  return FText::FromString(FString(Tag) + FQD_ConsoleRichText::Escape(Text) + "</>");
}
FText Styled(const char* Tag, const FText& Text) { return Styled(Tag, Text.ToString()); }
}  // namespace KestruneDebugMenuText

using KestruneDebugMenuText::Styled;

namespace {
void ApplyLook(UButton* Button, const FKestruneDebugButtonStyle& Style, bool bPressed) {
  if (Button) Button->SetBackgroundColor(bPressed ? Style.Pressed : Style.Normal);
}

// Reads only the normal colour; Pressed keeps the struct's default, as does Normal when Button is
// null. It has to run before the first ApplyLook, or a pressed colour already applied would be
// taken for the normal one.
FKestruneDebugButtonStyle CaptureStyle(const UButton* Button) {
  FKestruneDebugButtonStyle Style;
  if (Button) Style.Normal = Button->BackgroundColor;
  return Style;
}

// Owner must already have its WidgetTree. The new widget is not placed anywhere yet: the caller
// makes it the root or hands it to SetContent or AddChild.
template <typename T>
T* Make(UUserWidget* Owner, FName Name) {
  return Owner->WidgetTree->ConstructWidget<T>(T::StaticClass(), Name);
}

// The leaves below Category, depth first in child order; the category itself when it has no
// children.
void CollectLeaves(const FGameplayTagNode* Node, TArray<const FGameplayTagNode*>& Out) {
  // FindTagNode's result is passed straight in, so a null node simply adds nothing.
  if (!Node) return;
  if (Node->GetChildTagNodes().empty()) {
    Out.push_back(Node);
    return;
  }
  // If A has the children A.B and A.C, and A.C has the child A.C.D, the result is A.B, A.C.D: a
  // node with children is never listed itself.
  for (const FGameplayTagNode* Child : Node->GetChildTagNodes()) CollectLeaves(Child, Out);
}

// Tests the object as well as the interface pointer, because the source can be destroyed while a
// panel still refers to it.
bool IsLive(const TScriptInterface<IKestruneDebugMenu>& Source) {
  return IsValid(Source.GetObject()) && Source.GetInterface();
}
}  // namespace

// ---- Menu button ------------------------------------------------------------------------------

void UKestruneUWDebugMenuButton::BuildWidgetTree() {
  // Lays out the button, the tag chooser and the number field side by side. The chooser and the
  // field each sit in a border, so SetupButton can show or hide them by their container.
  auto* Row = Make<UHorizontalBox>(this, "DebugMenuButtonRow");
  WidgetTree->RootWidget = Row;
  Button = Make<UButton>(this, "Button");
  RichText = Make<URichTextBlock>(this, "RichText");
  Button->SetContent(RichText);
  Row->AddChild(Button);
  TagContainer = Make<UBorder>(this, "TagContainer");
  ComboBox = Make<UComboBoxString>(this, "ComboBox");
  TagContainer->SetContent(ComboBox);
  Row->AddChild(TagContainer);
  TextContainer = Make<UBorder>(this, "TextContainer");
  EditText = Make<UEditableText>(this, "EditText");
  TextContainer->SetContent(EditText);
  Row->AddChild(TextContainer);
}

// Meant to run once per widget: AddUObject adds another handler on each call, so a second setup
// would make one click count twice.
void UKestruneUWDebugMenuButton::SetupButton(TScriptInterface<IKestruneDebugMenu> InInterface,
                                             const FDebugButtonData& InData) {
  DefaultStyle = CaptureStyle(Button);
  DebugMenuInterface = InInterface;
  DebugButtonData = InData;
  if (Button) Button->OnClicked.AddUObject(this, &UKestruneUWDebugMenuButton::OnButtonClicked);
  if (RichText) RichText->SetText(Styled("<SmallButton>", InData.ButtonName));
  // Both inputs start hidden and at most one is shown again below. A tag entry wins over a number
  // entry if both flags are set.
  if (TagContainer) TagContainer->SetVisibility(ESlateVisibility::Collapsed);
  if (TextContainer) TextContainer->SetVisibility(ESlateVisibility::Collapsed);
  // The arrow in the label points at the input beside the button: "Speed" becomes "Speed ->".
  const FText Chooser = Styled("<SmallButton>", InData.ButtonName.ToString() + " ->");
  if (InData.bIsGameplayTag) {
    if (TagContainer) TagContainer->SetVisibility(ESlateVisibility::Visible);
    if (ComboBox) ComboBox->ClearOptions();
    // Emptied together with the combo box options, because OnButtonClicked uses the selected
    // option's index to look up CachedTags.
    CachedTags.clear();
    if (InData.TagCategory.IsValid()) {
      TArray<const FGameplayTagNode*> Leaves;
      CollectLeaves(UGameplayTagsManager::Get().FindTagNode(InData.TagCategory), Leaves);
      for (const FGameplayTagNode* Leaf : Leaves) {
        // The option shows just the short name, while the complete tag is stored at the same
        // index. Both lists must grow in step, with no sorting or filtering of one alone.
        if (ComboBox) ComboBox->AddOption(Leaf->GetSimpleTagName().ToString());
        CachedTags.push_back(Leaf->GetCompleteTag());
      }
    }
    if (RichText) RichText->SetText(Chooser);
  } else if (InData.bIsInt || InData.bIsFloat) {
    if (TextContainer) TextContainer->SetVisibility(ESlateVisibility::Visible);
    if (RichText) RichText->SetText(Chooser);
    if (EditText) EditText->SetText(FText());
  }
  UpdateButtonStyle();
}

// Brings DebugButtonData up to date from the toggle state and the inputs, then hands it to the
// source. The changes stay in the member, so the next press starts from them.
void UKestruneUWDebugMenuButton::OnButtonClicked() {
  if (!DebugMenuInterface.GetObject() || !DebugMenuInterface.GetInterface()) return;
  if (DebugButtonData.bIsToggle) DebugButtonData.bValue = !DebugButtonData.bValue;
  if ((DebugButtonData.bIsInt || DebugButtonData.bIsFloat) && EditText) {
    const FString Entered = EditText->GetText().ToString();
    // Text that is not a number leaves the earlier FValue and IValue in place, and the press is
    // still reported with them.
    if (Entered.IsNumeric()) {
      // Parsed as a double because it holds every int32 exactly, which a float does not.
      const double Value = FCString_Atod(*Entered);
      DebugButtonData.FValue = static_cast<float>(Value);
      // Truncated toward zero as the integer parse does, and kept inside int32.
      constexpr double Lowest = std::numeric_limits<int32>::min();
      // Converting an out-of-range double to int32 is undefined in C++, so the clamp must come
      // before the cast. An entry of 3000000000 gives IValue 2147483647, and -2.7 gives -2; FValue
      // is not clamped.
      constexpr double Highest = std::numeric_limits<int32>::max();
      DebugButtonData.IValue = static_cast<int32>(std::trunc(std::clamp(Value, Lowest, Highest)));
    }
  }
  if (DebugButtonData.bIsGameplayTag) {
    const int32 Index = ComboBox ? ComboBox->GetSelectedIndex() : INDEX_NONE;
    // With no option selected the index is negative, and the press ends here so that the source
    // never gets a tag press without a chosen tag.
    if (Index < 0 || Index >= Num(CachedTags)) return;
    DebugButtonData.TagValue = CachedTags[static_cast<std::size_t>(Index)];
  }
  DebugMenuInterface->OnDebugButtonClicked(DebugButtonData);
  UpdateButtonStyle();
}

void UKestruneUWDebugMenuButton::UpdateButtonStyle() { ApplyLook(Button, DefaultStyle, !DebugButtonData.bValue); }

// ---- System button ----------------------------------------------------------------------------

void UKestruneUWDebugSystemButton::BuildWidgetTree() {
  SystemButton = Make<UButton>(this, "SystemButton");
  ButtonText = Make<URichTextBlock>(this, "ButtonText");
  SystemButton->SetContent(ButtonText);
  WidgetTree->RootWidget = SystemButton;
}

// Resets the button to "panel hidden" but does not touch the panel itself; its visibility changes
// only through SetPanelShown.
void UKestruneUWDebugSystemButton::SetupSystemButton(const FText& Headline) {
  bPanelShown = false;
  if (!SystemButton || !ButtonText) return;
  DefaultStyle = CaptureStyle(SystemButton);
  SystemButton->OnClicked.AddUObject(this, &UKestruneUWDebugSystemButton::ButtonClicked);
  ButtonText->SetText(Styled("<SmallButton>", Headline));
  // Built the same way as the data panel's HeadlineName, so equal headlines give equal names.
  HeadlineName = FName(Headline.ToString());
  UpdateButtonStyle();
}

void UKestruneUWDebugSystemButton::ButtonClicked() { SetPanelShown(!bPanelShown); }

// Sets the state outright instead of flipping it, so repeated calls with the same value do no
// harm. ButtonClicked does the flipping.
void UKestruneUWDebugSystemButton::SetPanelShown(bool bShown) {
  bPanelShown = bShown;
  UpdateButtonStyle();
  UKestruneUWDebugMenuDataPanel* Panel = PanelToToggle.Get();
  // The panel is held weakly and may be gone. The button then falls back to its normal look, since
  // there is nothing it could be showing.
  if (!IsValid(Panel)) {
    bPanelShown = false;
    UpdateButtonStyle();
    return;
  }
  // Collapsed also gives up the panel's layout space, so the panels around it move together;
  // Hidden would leave a gap.
  Panel->SetVisibility(bShown ? ESlateVisibility::Visible : ESlateVisibility::Collapsed);
}

void UKestruneUWDebugSystemButton::UpdateButtonStyle() { ApplyLook(SystemButton, DefaultStyle, bPanelShown); }

// ---- Performance button -----------------------------------------------------------------------

void UKestruneUWDebugPerformanceButton::BuildWidgetTree() {
  auto* Column = Make<UVerticalBox>(this, "PerformanceColumn");
  WidgetTree->RootWidget = Column;
  PerformanceButton = Make<UButton>(this, "PerformanceButton");
  ButtonText = Make<URichTextBlock>(this, "ButtonText");
  PerformanceButton->SetContent(ButtonText);
  Column->AddChild(PerformanceButton);
  ParagraphText = Make<URichTextBlock>(this, "ParagraphText");
  Column->AddChild(ParagraphText);
}

// The colour is captured before UpdateButtonStyle paints the button as pressed, which happens at
// once because the button starts as on.
void UKestruneUWDebugPerformanceButton::SetupPerformanceButton(const FPerformanceButtonData& Record) {
  if (!PerformanceButton) return;
  DefaultStyle = CaptureStyle(PerformanceButton);
  DebugButtonData = Record.Button;
  PerformanceButton->OnClicked.AddUObject(this, &UKestruneUWDebugPerformanceButton::OnButtonClickedResponse);
  if (ButtonText) ButtonText->SetText(Styled("<PerformanceButton>", Record.Button.ButtonName));
  // Opens as on whatever the record says; the first press reports off.
  DebugButtonData.bValue = true;
  UpdateButtonStyle();
}

void UKestruneUWDebugPerformanceButton::OnButtonClickedResponse() {
  // Without a listener the press is dropped before the flip, so the look never shows a state that
  // nobody was told about.
  if (!OnPerformanceButtonClicked.IsBound()) return;
  // Flipped before Execute, because the listener reads DebugButtonData from the button and must
  // see the new value.
  DebugButtonData.bValue = !DebugButtonData.bValue;
  UpdateButtonStyle();
  OnPerformanceButtonClicked.Execute(this);
}

void UKestruneUWDebugPerformanceButton::UpdateButtonStyle() {
  ApplyLook(PerformanceButton, DefaultStyle, DebugButtonData.bValue);
}

// ---- Listed buttons ---------------------------------------------------------------------------

UKestruneUWDebugMenuListedButtons::UKestruneUWDebugMenuListedButtons() {
  KestruneDebugPerformanceButton = UKestruneUWDebugPerformanceButton::StaticClass();
}

void UKestruneUWDebugMenuListedButtons::BuildWidgetTree() {
  auto* Column = Make<UVerticalBox>(this, "ListedColumn");
  WidgetTree->RootWidget = Column;
  ToggleButton = Make<UButton>(this, "ToggleButton");
  RichText = Make<URichTextBlock>(this, "RichText");
  ToggleButton->SetContent(RichText);
  Column->AddChild(ToggleButton);
  VerticalButtonBox = Make<UVerticalBox>(this, "VerticalButtonBox");
  Column->AddChild(VerticalButtonBox);
}

// The toggle handler is bound here and not in SetupListedButtons, so filling the group again does
// not bind it twice.
void UKestruneUWDebugMenuListedButtons::NativeOnInitialized() {
  Super::NativeOnInitialized();
  if (ToggleButton) {
    ToggleButton->OnClicked.AddUObject(this, &UKestruneUWDebugMenuListedButtons::OnToggleButtonClickResponse);
  }
}

// Unbinds the handler first so that the toggle button cannot call into a group being destroyed.
// The IsValid checks are needed because the child widgets may be destroyed before the group.
void UKestruneUWDebugMenuListedButtons::BeginDestroy() {
  if (IsValid(ToggleButton)) ToggleButton->OnClicked.RemoveAll(this);
  for (UKestruneUWDebugPerformanceButton* Button : Buttons) {
    if (IsValid(Button)) Button->MarkAsGarbage();
  }
  Buttons.clear();
  if (IsValid(VerticalButtonBox)) VerticalButtonBox->ClearChildren();
  Super::BeginDestroy();
}

// Replaces whatever the group showed. Buttons follow the order of Records, which RefreshData
// relies on when it pairs the two by index.
void UKestruneUWDebugMenuListedButtons::SetupListedButtons(TScriptInterface<IKestruneDebugMenu> InInterface,
                                                           FName GroupName,
                                                           const TArray<FPerformanceButtonData>& Records) {
  DebugMenuInterface = InInterface;
  if (RichText) RichText->SetText(Styled("<Title>", GroupName.ToString()));
  if (VerticalButtonBox) VerticalButtonBox->ClearChildren();
  Buttons.clear();
  Buttons.reserve(Records.size());
  for (const FPerformanceButtonData& Record : Records) AddPerformanceButton(Record);
}

void UKestruneUWDebugMenuListedButtons::AddPerformanceButton(const FPerformanceButtonData& Record) {
  // A null or unrelated widget class adds no button, so Buttons can be shorter than Records.
  if (!VerticalButtonBox || !KestruneDebugPerformanceButton ||
      !KestruneDebugPerformanceButton->IsChildOf(UKestruneUWDebugPerformanceButton::StaticClass())) {
    return;
  }
  auto* Button = CreateWidget<UKestruneUWDebugPerformanceButton>(this, KestruneDebugPerformanceButton);
  if (!Button) return;
  // Bound before the button is placed, because a performance button ignores presses while its
  // delegate is unbound.
  Button->OnPerformanceButtonClicked.BindUObject(this, &UKestruneUWDebugMenuListedButtons::OnButtonClickedResponse);
  Buttons.push_back(Button);
  VerticalButtonBox->AddChild(Button);
  Button->SetupPerformanceButton(Record);
}

// Passes on the pressed button's own data, whose bValue has already been flipped. If the source is
// gone, the button keeps its new look but nothing is reported.
void UKestruneUWDebugMenuListedButtons::OnButtonClickedResponse(UKestruneUWDebugPerformanceButton* Clicked) {
  if (IsLive(DebugMenuInterface) && Clicked) DebugMenuInterface->OnDebugButtonClicked(Clicked->DebugButtonData);
}

void UKestruneUWDebugMenuListedButtons::OnToggleButtonClickResponse() {
  if (!IsValid(VerticalButtonBox)) return;
  // Anything but Collapsed counts as open, so the first press on a new group closes it.
  VerticalButtonBox->SetVisibility(VerticalButtonBox->GetVisibility() == ESlateVisibility::Collapsed
                                       ? ESlateVisibility::Visible
                                       : ESlateVisibility::Collapsed);
}

// ---- Data panel -------------------------------------------------------------------------------

UKestruneUWDebugMenuDataPanel::UKestruneUWDebugMenuDataPanel() {
  TitleObjectClass = URichTextBlock::StaticClass();
  ParagraphObjectClass = URichTextBlock::StaticClass();
  ButtonObjectClass = UKestruneUWDebugMenuButton::StaticClass();
  ListedButtonsObjectClass = UKestruneUWDebugMenuListedButtons::StaticClass();
}

// Order from top to bottom: headline, text blocks, button rows. Texts and rows have separate
// boxes, so a text block added by a later refresh still lands above the buttons.
void UKestruneUWDebugMenuDataPanel::BuildWidgetTree() {
  auto* Frame = Make<UBorder>(this, "PanelFrame");
  Frame->SetPadding(FMargin(8.f));
  WidgetTree->RootWidget = Frame;
  auto* Column = Make<UVerticalBox>(this, "PanelColumn");
  Frame->SetContent(Column);
  Headline = Make<URichTextBlock>(this, "Headline");
  Column->AddChild(Headline);
  VerticalBox = Make<UVerticalBox>(this, "VerticalBox");
  Column->AddChild(VerticalBox);
  VerticalButtonBox = Make<UVerticalBox>(this, "VerticalButtonBox");
  Column->AddChild(VerticalButtonBox);
}

// Builds the panel from one snapshot. The interface is stored even when it is not live, and
// RefreshData checks it again on each call.
void UKestruneUWDebugMenuDataPanel::InitializePanel(TScriptInterface<IKestruneDebugMenu> InInterface) {
  DebugMenuInterface = InInterface;
  if (!IsLive(InInterface)) return;
  const FDebugData Data = InInterface->GetDebugData();
  HeadlineName = FName(Data.Headline.ToString());
  if (Headline) Headline->SetText(Styled("<Headline>", Data.Headline));
  UpdateTitlesAndParagraphs(Data);
  const bool bCanMakeButtons = ButtonObjectClass && ButtonObjectClass->IsChildOf(UKestruneUWDebugMenuButton::StaticClass());
  for (const FDebugButtonData& Entry : Data.DebugButtons) {
    // The row is fetched before the button exists. If creation fails, the row keeps its free place
    // and the next entry gets it.
    UHorizontalBox* Row = GetOrCreateButtonRow();
    auto* Button = bCanMakeButtons ? CreateWidget<UKestruneUWDebugMenuButton>(this, ButtonObjectClass) : nullptr;
    if (!Button || !Row) continue;
    Button->SetupButton(InInterface, Entry);
    Row->AddChild(Button);
    Buttons.push_back(Button);
  }
  const bool bCanMakeGroups =
      ListedButtonsObjectClass && ListedButtonsObjectClass->IsChildOf(UKestruneUWDebugMenuListedButtons::StaticClass());
  for (const auto& [Group, Records] : Data.PerformanceButtons) {
    // Groups continue in the rows the menu buttons began. Six buttons and one group give a first
    // row of four buttons and a second with two buttons and the group.
    UHorizontalBox* Row = GetOrCreateButtonRow();
    auto* Listed = bCanMakeGroups ? CreateWidget<UKestruneUWDebugMenuListedButtons>(this, ListedButtonsObjectClass) : nullptr;
    if (!Listed || !Row) continue;
    Row->AddChild(Listed);
    Listed->SetupListedButtons(InInterface, Group, Records);
    // Stored under the group's name, which is how RefreshData finds the widget again.
    ListedButtons[Group] = Listed;
  }
}

UHorizontalBox* UKestruneUWDebugMenuDataPanel::GetOrCreateButtonRow() {
  for (UHorizontalBox* Row : HorizontalButtonBoxes) {
    // Takes the first row with room: with 4 and 2 widgets the second row is returned, with 4 and 4
    // a new one is made.
    if (IsValid(Row) && Row->GetChildrenCount() < ButtonsPerRow) return Row;
  }
  auto* Row = NewObject<UHorizontalBox>(this);
  HorizontalButtonBoxes.push_back(Row);
  if (VerticalButtonBox) VerticalButtonBox->AddChild(Row);
  return Row;
}

namespace {
// Styles each paragraph separately and joins them with line breaks outside the tags. Paragraphs
// "a" and "b" with Indent 1 give "<Paragraph>   a</>", a line break, then "<Paragraph>   b</>".
// The result is empty only if the block has no paragraphs, since even an empty paragraph brings
// its tags.
FString ParagraphText(const FTitleWithParagraph& Block, int32 Indent) {
  FString Indentation;
  for (int32 I = 0; I < Indent; ++I) Indentation += "   ";
  FString Text;
  for (std::size_t I = 0; I < Block.Paragraphs.size(); ++I) {
    if (I) Text += "\n";
    Text += Styled("<Paragraph>", Indentation + Block.Paragraphs[I].ToString()).ToString();
  }
  return Text;
}

// Skips the call when the widget is already collapsed, as this runs again on every refresh. Widget
// must not be null.
void Collapse(UWidget* Widget) {
  if (Widget->GetVisibility() != ESlateVisibility::Collapsed) Widget->SetVisibility(ESlateVisibility::Collapsed);
}
}  // namespace

void UKestruneUWDebugMenuDataPanel::UpdateTitlesAndParagraphs(const FDebugData& Data) {
  for (std::size_t I = 0; I < Data.TitlesWithParagraphs.size(); ++I) {
    // A pair that could not be created is still stored, with null members. This keeps the indices
    // aligned and stops the next refresh from trying again.
    if (I >= TitleAndParagraphs.size()) TitleAndParagraphs.push_back(CreateTitleAndParagraph());
    URichTextBlock* Title = TitleAndParagraphs[I].Title.Get();
    URichTextBlock* Paragraph = TitleAndParagraphs[I].Paragraph.Get();
    if (!IsValid(Title) || !IsValid(Paragraph)) continue;
    const FTitleWithParagraph& Block = Data.TitlesWithParagraphs[I];
    FString Text;
    // A block without a title gives up the title's space, and its paragraphs are not indented.
    if (Block.Title.IsEmpty()) {
      Collapse(Title);
      Text = ParagraphText(Block, 0);
    } else {
      Title->SetText(Styled("<Title>", Block.Title));
      // HitTestInvisible draws the text but lets clicks pass through it.
      if (Title->GetVisibility() == ESlateVisibility::Collapsed) Title->SetVisibility(ESlateVisibility::HitTestInvisible);
      Text = ParagraphText(Block, 1);
      if (!Text.empty()) {
        Paragraph->SetText(FText::FromString(Text));
        if (Paragraph->GetVisibility() == ESlateVisibility::Collapsed) {
          Paragraph->SetVisibility(ESlateVisibility::HitTestInvisible);
        }
        continue;
      }
      // Reached only when a titled block has no paragraphs, so Text is empty here and the
      // paragraph widget is collapsed below.
      Text = ParagraphText(Block, 0);
    }
    if (!Text.empty()) {
      Paragraph->SetText(FText::FromString(Text));
    } else {
      Collapse(Paragraph);
    }
  }
}

// Returns a pair with both members set or both null, and adds nothing to the panel in the null
// case.
FTitleAndParagraphRichTextElementData UKestruneUWDebugMenuDataPanel::CreateTitleAndParagraph() {
  FTitleAndParagraphRichTextElementData Element;
  const UClass* RichText = URichTextBlock::StaticClass();
  if (!TitleObjectClass || !ParagraphObjectClass || !TitleObjectClass->IsChildOf(RichText) ||
      !ParagraphObjectClass->IsChildOf(RichText) || !VerticalBox) {
    return Element;
  }
  auto* Title = Cast<URichTextBlock>(NewObject<UObject>(this, TitleObjectClass));
  auto* Paragraph = Cast<URichTextBlock>(NewObject<UObject>(this, ParagraphObjectClass));
  if (!Title || !Paragraph) return Element;
  // The title goes in first so that it stands directly above its paragraph.
  VerticalBox->AddChild(Title);
  VerticalBox->AddChild(Paragraph);
  TextElements.push_back(Title);
  TextElements.push_back(Paragraph);
  Element.Title = Title;
  Element.Paragraph = Paragraph;
  return Element;
}

// Pulls a new snapshot and rewrites texts. Entries in DebugButtons are not looked at again, and a
// group that did not exist when the panel was built is skipped.
void UKestruneUWDebugMenuDataPanel::RefreshData() {
  if (!IsLive(DebugMenuInterface)) return;
  const FDebugData Data = DebugMenuInterface->GetDebugData();
  UpdateTitlesAndParagraphs(Data);
  for (const auto& [Group, Records] : Data.PerformanceButtons) {
    const auto It = ListedButtons.find(Group);
    if (It == ListedButtons.end() || !IsValid(It->second)) continue;
    const TArray<UKestruneUWDebugPerformanceButton*>& Shown = It->second->Buttons;
    for (std::size_t I = 0; I < Records.size() && I < Shown.size(); ++I) {
      UKestruneUWDebugPerformanceButton* Button = Shown[I];
      const FPerformanceButtonData& Record = Records[I];
      // Index and Id must both match, so a reordered record list cannot put one button's text
      // under another. A button that is switched off is skipped and keeps the last text it had.
      if (!IsValid(Button) || Record.Button.Id != Button->DebugButtonData.Id || !Record.PerformanceText ||
          !Button->DebugButtonData.bValue || !Button->ParagraphText) {
        continue;
      }
      Button->ParagraphText->SetText(Styled("<PerformanceText>", *Record.PerformanceText));
    }
  }
}

void UKestruneUWDebugMenuDataPanel::ClearTextElements() {
  for (URichTextBlock* Element : TextElements) {
    if (IsValid(Element)) {
      Element->RemoveFromParent();
      Element->MarkAsGarbage();
    }
  }
  TextElements.clear();
  // Must be cleared along with TextElements: pairs left behind would point at dead widgets, and
  // UpdateTitlesAndParagraphs would skip them instead of creating new ones.
  TitleAndParagraphs.clear();
}

// Drops the references in the lists as well as marking the widgets, so that no later call finds a
// dead row or group.
void UKestruneUWDebugMenuDataPanel::NativeDestruct() {
  ClearTextElements();
  for (UHorizontalBox* Row : HorizontalButtonBoxes) {
    if (IsValid(Row)) Row->MarkAsGarbage();
  }
  HorizontalButtonBoxes.clear();
  for (auto& [Group, Listed] : ListedButtons) {
    if (IsValid(Listed)) Listed->MarkAsGarbage();
  }
  ListedButtons.clear();
  if (VerticalBox) VerticalBox->ClearChildren();
  if (VerticalButtonBox) VerticalButtonBox->ClearChildren();
  Super::NativeDestruct();
}
