/*
 * Builds the rows of a settings list and ties each row to one setting at a time. SetSetting moves
 * the row's listeners to the new setting, then shows its name, edit state and value; clicks and
 * slider moves travel the other way, into the setting. Each BuildWidgetTree fills in the widget
 * pointers that the later methods use, and those methods check the pointers for null before
 * touching them. The setting is held weakly, so it is fetched and checked again at each use.
 */
#include "GameSettings/GameSettingListEntry.h"

#include "GameSettings/GameSettingAction.h"
#include "GameSettings/GameSettingValueDiscrete.h"
#include "GameSettings/GameSettingValueScalarDynamic.h"
#include "Object/Reflection.h"
#include "UI/Button.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/PanelWidget.h"
#include "UI/Slider.h"
#include "UI/TextBlock.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UGameSettingListEntryBase, QDGameSettings) {}
QD_IMPLEMENT_CLASS(UGameSettingListEntry_Setting, QDGameSettings) {}
QD_IMPLEMENT_CLASS(UGameSettingListEntry_Heading, QDGameSettings) {}
QD_IMPLEMENT_CLASS(UGameSettingListEntrySetting_Discrete, QDGameSettings) {}
QD_IMPLEMENT_CLASS(UGameSettingListEntrySetting_Switch, QDGameSettings) {}
QD_IMPLEMENT_CLASS(UGameSettingListEntrySetting_Scalar, QDGameSettings) {}
QD_IMPLEMENT_CLASS(UGameSettingListEntrySetting_Action, QDGameSettings) {}

namespace {
// A row: the name on the left with the given width share, then the value's widgets.
UHorizontalBox* MakeRow(UWidgetTree& Tree, UTextBlock*& OutName) {
  auto* Row = Tree.ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), FName("Box_Row"));
  OutName = Tree.ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Text_SettingName"));
  // Fill shares are relative: in a discrete row the name's 1.0 stands against the value's 0.6, so
  // the name gets 1 / 1.6, or 62.5%, of the width the two share.
  Row->AddChildToHorizontalBox(OutName)->SetSize(FSlateChildSize(ESlateSizeRule::Fill, 1.f));
  Tree.RootWidget = Row;
  return Row;
}

UTextBlock* MakeText(UWidgetTree& Tree, const char* Name, const char* Text = "") {
  auto* Block = Tree.ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName(Name));
  Block->SetText(FText::FromString(Text));
  return Block;
}

UTextBlock* AddWarning(UWidgetTree& Tree, UHorizontalBox& Row) {
  // Starts empty; RefreshEditableState writes a disabled reason into it when there is one.
  UTextBlock* Warning = MakeText(Tree, "Text_Warning");
  Warning->SetColorAndOpacity(FLinearColor(1.f, 0.75f, 0.3f, 1.f));
  Row.AddChildToHorizontalBox(Warning);
  return Warning;
}

UButton* MakeButton(UWidgetTree& Tree, const char* Name, UWidget* Content) {
  auto* Button = Tree.ConstructWidget<UButton>(UButton::StaticClass(), FName(Name));
  Button->SetContent(Content);
  return Button;
}
}  // namespace

// ---- Base ------------------------------------------------------------------------------------------

void UGameSettingListEntryBase::SetSetting(UGameSetting* InSetting) {
  // The old listeners go first, or a row given a new setting would keep reacting to the previous
  // one. If the old setting no longer exists, there is nothing left to unbind.
  if (UGameSetting* Old = Setting.Get()) {
    Old->OnSettingChangedEvent.Remove(SettingChangedHandle);
    Old->OnSettingEditConditionChangedEvent.Remove(EditConditionHandle);
  }
  Setting = InSetting;
  if (!InSetting) return;
  // Bound weakly to the row, so a setting that outlives it does not call into a destroyed widget.
  SettingChangedHandle = InSetting->OnSettingChangedEvent.AddWeakLambda(
      this, [this](UGameSetting*, EGameSettingChangeReason) { OnSettingChanged(); });
  EditConditionHandle = InSetting->OnSettingEditConditionChangedEvent.AddWeakLambda(
      this, [this](UGameSetting*) { RefreshEditableState(); });
  // The search by name is needed only when the pointer was not already set while the tree was
  // built.
  if (!Text_SettingName) Text_SettingName = Cast<UTextBlock>(GetWidgetFromName(FName("Text_SettingName")));
  if (Text_SettingName) Text_SettingName->SetText(InSetting->GetDisplayName());
  RefreshEditableState();
}

// Unbinds just as SetSetting does, so a released row no longer reacts to the setting it showed.
void UGameSettingListEntryBase::NativeOnEntryReleased() {
  if (UGameSetting* Old = Setting.Get()) {
    Old->OnSettingChangedEvent.Remove(SettingChangedHandle);
    Old->OnSettingEditConditionChangedEvent.Remove(EditConditionHandle);
  }
  Setting = nullptr;
}

void UGameSettingListEntryBase::RefreshEditableState() {
  const UGameSetting* Current = Setting.Get();
  // A row without a setting counts as enabled and so keeps the normal colours.
  const bool bEnabled = !Current || Current->GetEditState().IsEnabled();
  SetIsEnabled(bEnabled);
  if (Text_Warning) {
    // One branch is a reference and the other a temporary, so the result is a copy; binding it to
    // a const reference keeps it alive until the end of this block.
    const TArray<FText>& Reasons = Current ? Current->GetEditState().DisabledReasons : TArray<FText>();
    // When several conditions disable the setting, only the first reason is shown. An enabled row
    // clears the text, so an old reason does not linger.
    Text_Warning->SetText(!bEnabled && !Reasons.empty() ? Reasons.front() : FText());
  }
  // The warning keeps its own colour: it says why the rest is grey.
  if (Text_SettingName) Text_SettingName->SetColorAndOpacity(GetNameColor(bEnabled));
  TArray<UTextBlock*> Texts;
  GetValueTexts(Texts);
  for (UTextBlock* Text : Texts) {
    if (Text) Text->SetColorAndOpacity(GetTextColor(bEnabled));
  }
}

FLinearColor UGameSettingListEntryBase::GetNameColor(bool bEnabled) const { return GetTextColor(bEnabled); }

bool UGameSettingListEntryBase::HasFocusedDescendants() const {
  const UGameViewportSubsystem* Viewport = GetViewport();
  const UWidget* Focused = Viewport ? Viewport->GetKeyboardFocusedWidget() : nullptr;
  // The row itself counts as well as the widgets inside it. Without a viewport or a focused widget
  // the answer is false.
  return Focused && (Focused == this || IsAncestorOf(Focused));
}

FLinearColor UGameSettingListEntryBase::GetTextColor(bool bEnabled) {
  return bEnabled ? FLinearColor::White : FLinearColor(0.55f, 0.55f, 0.58f, 1.f);
}

FLinearColor UGameSettingListEntryBase::GetRowColor(bool bInSelected, bool bHovered) {
  // Selection is tested first, so a row that is both selected and hovered keeps the selected
  // colour. A row that is neither gets zero alpha and stays transparent.
  if (bInSelected) return FLinearColor(0.22f, 0.32f, 0.46f, 1.f);
  if (bHovered) return FLinearColor(0.18f, 0.22f, 0.28f, 1.f);
  return FLinearColor(0.f, 0.f, 0.f, 0.f);
}

bool UGameSettingListEntryBase::PaintSelf(FWidgetDrawElement& Element) const {
  Element.BackgroundColor = GetRowColor(bSelected, IsHovered());
  return true;
}

// ---- Heading ---------------------------------------------------------------------------------------

FLinearColor UGameSettingListEntry_Heading::GetBandColor() { return FLinearColor(0.f, 0.f, 0.f, 0.35f); }

void UGameSettingListEntry_Heading::BuildWidgetTree() {
  Text_SettingName = MakeText(*WidgetTree, "Text_SettingName");
  Text_SettingName->SetFont(FSlateFontInfo(FName("Bold"), 18));
  auto* Band = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), FName("Border_Heading"));
  // Fully transparent, because PaintSelf already gives the heading its band colour; a second dark
  // layer here would deepen it.
  Band->SetBrushColor(FLinearColor(0.f, 0.f, 0.f, 0.f));
  Band->SetPadding(FMargin(4.f, 10.f, 4.f, 4.f));
  Band->SetContent(Text_SettingName);
  WidgetTree->RootWidget = Band;
}

// Gives headings their own tint while enabled, but falls back to the grey shared with other rows
// when disabled.
FLinearColor UGameSettingListEntry_Heading::GetNameColor(bool bEnabled) const {
  return bEnabled ? FLinearColor(1.f, 0.85f, 0.55f, 1.f) : GetTextColor(false);
}

bool UGameSettingListEntry_Heading::PaintSelf(FWidgetDrawElement& Element) const {
  // A heading is never selected: it only names the section below it.
  Element.BackgroundColor = GetBandColor();
  return true;
}

// ---- Discrete --------------------------------------------------------------------------------------

void UGameSettingListEntrySetting_Discrete::BuildWidgetTree() {
  UHorizontalBox* Row = MakeRow(*WidgetTree, Text_SettingName);
  Text_Value = MakeText(*WidgetTree, "Text_Value");
  Button_Decrease = MakeButton(*WidgetTree, "Button_Decrease", MakeText(*WidgetTree, "Text_Decrease", "<"));
  Button_Increase = MakeButton(*WidgetTree, "Button_Increase", MakeText(*WidgetTree, "Text_Increase", ">"));
  Row->AddChildToHorizontalBox(Button_Decrease);
  Row->AddChildToHorizontalBox(Text_Value)->SetSize(FSlateChildSize(ESlateSizeRule::Fill, 0.6f));
  Row->AddChildToHorizontalBox(Button_Increase);
  Text_Warning = AddWarning(*WidgetTree, *Row);
  // The buttons pass only a direction; SelectNext looks up the current setting itself, so these
  // bindings stay right when the row is given another one.
  Button_Decrease->OnClicked.AddWeakLambda(this, [this] { SelectNext(-1); });
  Button_Increase->OnClicked.AddWeakLambda(this, [this] { SelectNext(1); });
}

void UGameSettingListEntrySetting_Discrete::SetSetting(UGameSetting* InSetting) {
  Super::SetSetting(InSetting);
  // Runs after the base call because it reads the value through GetSetting(), which must already
  // return the new setting.
  Refresh();
}

void UGameSettingListEntrySetting_Discrete::SelectNext(int32 Direction) {
  auto* Discrete = Cast<UGameSettingValueDiscrete>(GetSetting());
  // The edit state is asked directly, so a disabled setting stays unchanged whatever state the
  // buttons are in.
  if (!Discrete || !Discrete->GetEditState().IsEnabled()) return;
  const int32 Count = Num(Discrete->GetDiscreteOptions());
  // Without options the remainder below would divide by zero.
  if (Count == 0) return;
  const int32 Current = Discrete->GetDiscreteOptionIndex();
  // Wraps round at both ends. With 3 options, stepping back from 0 gives -1 % 3 = -1, and adding 3
  // makes it 2, the last option; stepping on from 2 gives 3 % 3 = 0. The added Count is needed
  // because the remainder of a negative number is not positive in C++. A negative current index
  // leads to option 0 in either direction.
  const int32 Next = ((Current < 0 ? 0 : Current + Direction) % Count + Count) % Count;
  Discrete->SetDiscreteOptionByIndex(Next);
}

void UGameSettingListEntrySetting_Discrete::Refresh() {
  const auto* Discrete = Cast<UGameSettingValueDiscrete>(GetSetting());
  // A setting that is not discrete, or no setting at all, clears the value text.
  if (Text_Value) Text_Value->SetText(Discrete ? Discrete->GetSelectedOptionText() : FText());
}

// ---- Scalar ----------------------------------------------------------------------------------------

void UGameSettingListEntrySetting_Scalar::BuildWidgetTree() {
  UHorizontalBox* Row = MakeRow(*WidgetTree, Text_SettingName);
  Slider_SettingValue = WidgetTree->ConstructWidget<USlider>(USlider::StaticClass(), FName("Slider_SettingValue"));
  Text_Value = MakeText(*WidgetTree, "Text_Value");
  Row->AddChildToHorizontalBox(Slider_SettingValue)->SetSize(FSlateChildSize(ESlateSizeRule::Fill, 0.6f));
  Row->AddChildToHorizontalBox(Text_Value)->SetSize(FSlateChildSize(ESlateSizeRule::Fill, 0.2f));
  Text_Warning = AddWarning(*WidgetTree, *Row);
  Slider_SettingValue->OnValueChanged.AddWeakLambda(this, [this](float Normalized) {
    // The setting is looked up on each move instead of being captured, so the one slider serves
    // whichever setting the row holds at that moment.
    if (auto* Scalar = Cast<UGameSettingValueScalarDynamic>(GetSetting())) Scalar->SetValueNormalized(Normalized);
  });
}

void UGameSettingListEntrySetting_Scalar::SetSetting(UGameSetting* InSetting) {
  Super::SetSetting(InSetting);
  Refresh();
}

void UGameSettingListEntrySetting_Scalar::Refresh() {
  const auto* Scalar = Cast<UGameSettingValueScalarDynamic>(GetSetting());
  if (!Scalar) return;
  if (Slider_SettingValue) {
    const double Range = Scalar->GetSourceUpper() - Scalar->GetSourceLower();
    // The slider works on the normalised value, so the step is scaled by the range: a source from
    // 0 to 100 with a step of 5 gives 0.05. An empty or reversed range uses 0.01 instead, which
    // also avoids dividing by zero.
    Slider_SettingValue->SetStepSize(Range > 0.0 ? static_cast<float>(Scalar->GetSourceStep() / Range) : 0.01f);
    Slider_SettingValue->SetValue(static_cast<float>(Scalar->GetValueNormalized()));
  }
  if (Text_Value) Text_Value->SetText(Scalar->GetFormattedText());
}

// ---- Action ----------------------------------------------------------------------------------------

void UGameSettingListEntrySetting_Action::BuildWidgetTree() {
  UHorizontalBox* Row = MakeRow(*WidgetTree, Text_SettingName);
  Text_Action = MakeText(*WidgetTree, "Text_Action");
  Button_Action = MakeButton(*WidgetTree, "Button_Action", Text_Action);
  Row->AddChildToHorizontalBox(Button_Action);
  Text_Warning = AddWarning(*WidgetTree, *Row);
  Button_Action->OnClicked.AddWeakLambda(this, [this] {
    // Goes through ExecuteAction so that its visibility and enabled checks apply to clicks too.
    if (auto* Action = Cast<UGameSettingAction>(GetSetting())) Action->ExecuteAction();
  });
}

void UGameSettingListEntrySetting_Action::SetSetting(UGameSetting* InSetting) {
  // Must come first: the base writes the display name, which a button-only action clears again
  // below.
  Super::SetSetting(InSetting);
  const auto* Action = Cast<UGameSettingAction>(InSetting);
  if (Text_Action && Action) Text_Action->SetText(Action->GetActionText());
  // A button-only action shows no name beside its button.
  if (Text_SettingName && Action && Action->ShowsAsButtonOnly()) Text_SettingName->SetText(FText());
}
