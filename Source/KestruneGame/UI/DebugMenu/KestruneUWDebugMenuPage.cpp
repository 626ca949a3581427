/*
 * Shows the data of the subsystem's debug interfaces as panels in two columns, with a row of
 * buttons that switch panels by headline. Each opening builds new panels from the subsystem's
 * present list, while buttons from earlier openings are kept and pointed at the new panels. Ticks
 * refresh the panels at a set interval. The callback for removed interfaces is bound on opening
 * and unbound on closing, and ClearDebugMenu takes the panels down for good.
 */
#include "KestruneGame/UI/DebugMenu/KestruneUWDebugMenuPage.h"

#include "KestruneGame/Core/DebugMenu/KestruneDebugMenuSubsystem.h"
#include "Object/Reflection.h"
#include "UI/Button.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"
#include "World/GameInstance.h"

QD_IMPLEMENT_CLASS(UKestruneUWDebugMenuPage, KestruneGame) {
  QD_PROPERTY(R, LeftVerticalBox, CPF_None);
  QD_PROPERTY(R, RightVerticalBox, CPF_None);
  QD_PROPERTY(R, SystemButtonVerticalBox, CPF_None);
  QD_PROPERTY(R, CloseButton, CPF_None);
  QD_PROPERTY(R, HideAllButton, CPF_None);
  QD_PROPERTY(R, DebugMenuDataPanels, CPF_None);
  QD_PROPERTY(R, DebugMenuDataPanelClass, CPF_Edit);
  QD_PROPERTY(R, ButtonObjectClass, CPF_Edit);
  QD_PROPERTY(R, DebugSystemButtons, CPF_None);
  QD_PROPERTY(R, UpdateIntervalTime, CPF_Edit);
  QD_FUNCTION(R, ToggleDebugMenuVisibility, FUNC_Native | FUNC_BlueprintCallable);
}

UKestruneUWDebugMenuPage::UKestruneUWDebugMenuPage() {
  // Both classes can be edited, so these are only defaults, and CreateDataPanel and
  // AddSystemButton check the type again before they create a widget.
  DebugMenuDataPanelClass = UKestruneUWDebugMenuDataPanel::StaticClass();
  ButtonObjectClass = UKestruneUWDebugSystemButton::StaticClass();
  // Closed until toggled open.
  Visibility = ESlateVisibility::Collapsed;
}

void UKestruneUWDebugMenuPage::BuildWidgetTree() {
  auto* Frame = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), "DebugMenuFrame");
  Frame->SetBrushColor(FLinearColor(0.f, 0.f, 0.f, 0.6f));
  Frame->SetPadding(FMargin(12.f));
  WidgetTree->RootWidget = Frame;
  auto* Column = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), "DebugMenuColumn");
  Frame->SetContent(Column);
  auto* Bar = WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), "DebugMenuBar");
  Column->AddChild(Bar);
  // Makes a labelled button and appends it to the bar, so the order of the calls is the order on
  // screen. The text widget's name is derived from the button's: CloseButton gives
  // CloseButtonText.
  auto MakeButton = [&](FName Name, const char* Label) {
    auto* Button = WidgetTree->ConstructWidget<UButton>(UButton::StaticClass(), Name);
    auto* Text = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName(FString(Name.ToString()) + "Text"));
    Text->SetText(FText::FromString(Label));
    Button->SetContent(Text);
    Bar->AddChild(Button);
    return Button;
  };
  CloseButton = MakeButton("CloseButton", "Close");
  HideAllButton = MakeButton("HideAllButton", "Hide all");
  SystemButtonVerticalBox = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), "SystemButtonVerticalBox");
  Column->AddChild(SystemButtonVerticalBox);
  auto* Columns = WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), "DebugMenuColumns");
  Column->AddChild(Columns);
  LeftVerticalBox = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), "LeftVerticalBox");
  RightVerticalBox = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), "RightVerticalBox");
  Columns->AddChild(LeftVerticalBox);
  Columns->AddChild(RightVerticalBox);
}

void UKestruneUWDebugMenuPage::NativeOnInitialized() {
  Super::NativeOnInitialized();
  DebugMenuSubsystem = UKestruneDebugMenuSubsystem::Get(GetGameInstance());
  if (CloseButton) CloseButton->OnClicked.AddUObject(this, &UKestruneUWDebugMenuPage::OnCloseButtonClicked);
  if (HideAllButton) HideAllButton->OnClicked.AddUObject(this, &UKestruneUWDebugMenuPage::OnHideAllButtonClicked);
  ClearColumns();
}

bool UKestruneUWDebugMenuPage::IsShown() const {
  // Being in the viewport is not enough: a page that is there but collapsed counts as closed, and
  // the next toggle opens it.
  return IsInViewport() && IsVisibleForPaint(GetVisibility());
}

void UKestruneUWDebugMenuPage::ClearColumns() {
  if (LeftVerticalBox) LeftVerticalBox->ClearChildren();
  if (RightVerticalBox) RightVerticalBox->ClearChildren();
}

void UKestruneUWDebugMenuPage::ToggleDebugMenuVisibility() {
  UKestruneDebugMenuSubsystem* Subsystem = DebugMenuSubsystem.Get();
  if (!IsValid(Subsystem)) return;
  if (IsShown()) {
    // Closing leaves the panels in place; the next opening clears them before it builds new ones.
    RemoveFromParent();
    SetVisibility(ESlateVisibility::Collapsed);
    SetIsEnabled(false);
    Subsystem->OnDebugMenuInterfaceRemoved.Unbind();
    return;
  }
  // DebugSystemButtons is deliberately not cleared with the panels: the buttons hold the shown or
  // hidden choice that carries over to the next opening.
  DebugMenuDataPanels.clear();
  ClearColumns();
  bPlaceNextPanelRight = false;
  // A copy, so that a change to the subsystem's list while panels are being made cannot disturb
  // the loop.
  const TArray<TScriptInterface<IKestruneDebugMenu>> Sources = Subsystem->DebugDataInterfaces;
  for (const TScriptInterface<IKestruneDebugMenu>& Source : Sources) {
    UKestruneUWDebugMenuDataPanel* Panel = CreateDataPanel();
    // The panel class is the same for each source, so one failure ends the loop.
    if (!Panel) break;
    Panel->InitializePanel(Source);
    const FText Headline = Source.GetInterface() ? Source->GetDebugData().Headline : FText();
    AddSystemButton(Headline, Panel);
  }
  // Bound weakly to the page, because the lambda captures this and the subsystem may outlive the
  // page.
  Subsystem->OnDebugMenuInterfaceRemoved.BindWeakLambda(this, [this] { HandleDebugMenuInterfaceRemoved(); });
  AddToViewport(0);
  SetVisibility(ESlateVisibility::Visible);
  SetIsEnabled(true);
}

UKestruneUWDebugMenuDataPanel* UKestruneUWDebugMenuPage::CreateDataPanel() {
  if (!DebugMenuDataPanelClass || !DebugMenuDataPanelClass->IsChildOf(UKestruneUWDebugMenuDataPanel::StaticClass())) {
    return nullptr;
  }
  auto* Panel = CreateWidget<UKestruneUWDebugMenuDataPanel>(this, DebugMenuDataPanelClass);
  if (!Panel) return nullptr;
  DebugMenuDataPanels.push_back(Panel);
  // Panels alternate between the columns: three sources go left, right, left. The flag turns even
  // when a column is missing, and the panel is already listed for refreshing by then.
  if (UVerticalBox* Column = bPlaceNextPanelRight ? RightVerticalBox : LeftVerticalBox) Column->AddChild(Panel);
  bPlaceNextPanelRight = !bPlaceNextPanelRight;
  return Panel;
}

void UKestruneUWDebugMenuPage::AddSystemButton(const FText& Headline, UKestruneUWDebugMenuDataPanel* Panel) {
  const FName Name(Headline.ToString());
  for (UKestruneUWDebugSystemButton* Known : DebugSystemButtons) {
    // A button is found again by its headline. It can point at one panel only, so when two sources
    // share a headline it ends up with the later one.
    if (IsValid(Known) && Known->HeadlineName == Name) {
      Known->PanelToToggle = Panel;
      // The button gets its own stored flag again once the panel has changed, so that the earlier
      // choice is applied to the new panel.
      Known->SetPanelShown(Known->bPanelShown);
      return;
    }
  }
  if (!ButtonObjectClass || !ButtonObjectClass->IsChildOf(UKestruneUWDebugSystemButton::StaticClass())) return;
  auto* Button = CreateWidget<UKestruneUWDebugSystemButton>(this, ButtonObjectClass);
  if (!Button) return;
  Button->SetupSystemButton(Headline);
  Button->PanelToToggle = Panel;
  Button->SetPanelShown(Button->bPanelShown);
  // Listed before it is placed, so a later opening finds it by headline even if there was no box
  // to put it in.
  DebugSystemButtons.push_back(Button);
  if (!SystemButtonVerticalBox) return;
  // Takes the first row with room, so gaps left by removed buttons fill up before a new row is
  // made. With a limit of 4, rows of 4 and 3 put the button in the second row, while rows of 4 and
  // 4 lead to a third.
  for (int32 I = 0; I < SystemButtonVerticalBox->GetChildrenCount(); ++I) {
    auto* Row = Cast<UHorizontalBox>(SystemButtonVerticalBox->GetChildAt(I));
    if (Row && Row->GetChildrenCount() < SystemButtonsPerRow) {
      Row->AddChild(Button);
      return;
    }
  }
  auto* Row = NewObject<UHorizontalBox>(this);
  SystemButtonVerticalBox->AddChild(Row);
  Row->AddChild(Button);
}

void UKestruneUWDebugMenuPage::OnHideAllButtonClicked() {
  for (UKestruneUWDebugSystemButton* Button : DebugSystemButtons) {
    if (!IsValid(Button)) continue;
    // The flag and style change even when the button's panel is gone, and the flag stays false for
    // the next opening. Collapsed panels remain in DebugMenuDataPanels and go on being refreshed.
    Button->bPanelShown = false;
    Button->UpdateButtonStyle();
    if (UKestruneUWDebugMenuDataPanel* Panel = Button->PanelToToggle.Get(); IsValid(Panel)) {
      Panel->SetVisibility(ESlateVisibility::Collapsed);
    }
  }
}

void UKestruneUWDebugMenuPage::NativeTick(const FGeometry& MyGeometry, float InDeltaTime) {
  Super::NativeTick(MyGeometry, InDeltaTime);
  AdvanceRefresh(InDeltaTime);
}

void UKestruneUWDebugMenuPage::AdvanceRefresh(float DeltaTime) {
  // The remainder is carried over instead of being reset. With an interval of 0.5, a frame of 1.2
  // refreshes once and leaves 0.7, so the next frame refreshes again however short it is. A total
  // exactly equal to the interval still waits.
  TimeSinceUpdate += DeltaTime;
  if (TimeSinceUpdate <= UpdateIntervalTime) return;
  // One interval per frame, so a long frame refreshes once.
  TimeSinceUpdate -= UpdateIntervalTime;
  for (UKestruneUWDebugMenuDataPanel* Panel : DebugMenuDataPanels) {
    if (IsValid(Panel)) Panel->RefreshData();
  }
}

void UKestruneUWDebugMenuPage::HandleDebugMenuInterfaceRemoved() {
  for (auto It = DebugMenuDataPanels.begin(); It != DebugMenuDataPanels.end();) {
    UKestruneUWDebugMenuDataPanel* Panel = *It;
    // The conditional yields a temporary copy whose life the const reference extends, so Source
    // can be read below even when there is no valid panel.
    const TScriptInterface<IKestruneDebugMenu>& Source =
        IsValid(Panel) ? Panel->DebugMenuInterface : TScriptInterface<IKestruneDebugMenu>();
    // Matches a source that was set but whose object is no longer valid. A panel that never had a
    // source is kept.
    if (IsValid(Panel) && Source.GetObject() && Source.GetInterface() && !IsValid(Source.GetObject())) {
      RemoveDataPanel(Panel);
      // RemoveDataPanel does not touch this list, so the iterator is still good here, and erase
      // supplies the next one.
      It = DebugMenuDataPanels.erase(It);
    } else {
      ++It;
    }
  }
}

void UKestruneUWDebugMenuPage::RemoveDataPanel(UKestruneUWDebugMenuDataPanel* Panel) {
  if (!IsValid(Panel)) return;
  for (auto It = DebugSystemButtons.begin(); It != DebugSystemButtons.end(); ++It) {
    UKestruneUWDebugSystemButton* Button = *It;
    // The link from panel to button is the headline, and the search ends at the first match.
    if (!Button || Button->HeadlineName != Panel->HeadlineName) continue;
    if (IsValid(Button)) {
      Button->RemoveFromParent();
      // Erasing invalidates the iterator, which is fine only because the loop is left straight
      // afterwards; Button is a copy of the pointer and stays usable.
      DebugSystemButtons.erase(It);
      Button->MarkAsGarbage();
    }
    break;
  }
  // The panel's column is not recorded, so removal is tried on both.
  if (LeftVerticalBox) LeftVerticalBox->RemoveChild(Panel);
  if (RightVerticalBox) RightVerticalBox->RemoveChild(Panel);
  Panel->MarkAsGarbage();
}

void UKestruneUWDebugMenuPage::ClearDebugMenu() {
  ClearColumns();
  bPlaceNextPanelRight = false;
  // Walks a copy and empties the real list once at the end, so the loop does not depend on what a
  // removal does to the list.
  for (UKestruneUWDebugMenuDataPanel* Panel : TArray<UKestruneUWDebugMenuDataPanel*>(DebugMenuDataPanels)) {
    RemoveDataPanel(Panel);
  }
  DebugMenuDataPanels.clear();
  // Only an open page still has the callback bound, since closing through the toggle unbinds it.
  if (IsShown()) {
    RemoveFromParent();
    SetVisibility(ESlateVisibility::Hidden);
    SetIsEnabled(false);
    if (UKestruneDebugMenuSubsystem* Subsystem = DebugMenuSubsystem.Get(); IsValid(Subsystem)) {
      Subsystem->OnDebugMenuInterfaceRemoved.Unbind();
    }
  }
}
