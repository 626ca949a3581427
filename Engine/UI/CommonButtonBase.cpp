/*
 * Wraps a subclass's content in an inner button and turns mouse clicks, Enter, Space and
 * ClickButton into one path, HandleButtonClicked. That path settles the selection first and then
 * reports the click, so click listeners read the new state. Selection changes from code or clicks
 * meet in SetIsSelected, which runs the hooks and broadcasts. Construction subscribes to input
 * method changes and destruction unsubscribes.
 */
#include "UI/CommonButtonBase.h"

#include "Object/Reflection.h"
#include "UI/Button.h"
#include "UI/CommonButtonStyle.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UCommonTextStyle, CommonUI) {}
QD_IMPLEMENT_CLASS(UCommonButtonStyle, CommonUI) {}

QD_IMPLEMENT_CLASS(UCommonButtonBase, CommonUI) {
  QD_FUNCTION(R, SetIsSelected, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, GetSelected, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

UCommonButtonBase::UCommonButtonBase() { bIsFocusable = true; }

void UCommonButtonBase::BuildWidgetTree() {
  RootButton = WidgetTree->ConstructWidget<UButton>(UButton::StaticClass(), FName("InternalRootButton"));
  WidgetTree->RootWidget = RootButton;
  // A subclass without content leaves a bare button.
  if (UWidget* Content = BuildButtonContent()) RootButton->SetContent(Content);
  RootButton->OnClicked.AddUObject(this, &UCommonButtonBase::HandleButtonClicked);
  SetDesiredFocusWidget(RootButton);
}

void UCommonButtonBase::NativePreConstruct() {
  Super::NativePreConstruct();
  SynchronizeProperties();
}

void UCommonButtonBase::SynchronizeProperties() {}

void UCommonButtonBase::HandleButtonClicked() {
  if (!bInteractionEnabled) return;
  // A selectable button that is not toggleable stays selected on a second click, but the click is
  // still reported; a toggleable one goes from selected to deselected.
  if (bSelectable) {
    if (!bSelected) {
      SetIsSelected(true);
    } else if (bToggleable) {
      SetIsSelected(false);
    }
  }
  NativeOnClicked();
}

void UCommonButtonBase::NativeOnClicked() {
  BP_OnClicked();
  ClickedEvent.Broadcast(this);
}

void UCommonButtonBase::ClickButton() {
  // Does nothing before the tree is built or while the inner button is disabled.
  if (RootButton && RootButton->GetIsEnabled()) HandleButtonClicked();
}

void UCommonButtonBase::SetIsSelected(bool bInSelected, bool bGiveClickFeedback) {
  // Setting the current value again raises no events, which also lets listeners call back without
  // looping. A button that is not selectable ignores both values.
  if (!bSelectable || bSelected == bInSelected) return;
  bSelected = bInSelected;
  if (bSelected) {
    NativeOnSelected(true);
    BP_OnSelected();
  } else {
    NativeOnDeselected(true);
    BP_OnDeselected();
  }
  SelectedChangedEvent.Broadcast(this, bSelected);
}

void UCommonButtonBase::SetIsInteractionEnabled(bool bInEnabled) {
  bInteractionEnabled = bInEnabled;
  // The inner button follows the flag, so it is disabled along with the interaction.
  if (RootButton) RootButton->SetIsEnabled(bInEnabled);
}

void UCommonButtonBase::SetStyle(TSubclassOf<UCommonButtonStyle> InStyle) { Style = InStyle; }

const UCommonButtonStyle* UCommonButtonBase::GetStyleCDO() const {
  return Style ? Style.Get()->GetDefaultObject<UCommonButtonStyle>() : nullptr;
}

UClass* UCommonButtonBase::GetCurrentTextStyleClass() const {
  const UCommonButtonStyle* StyleCDO = GetStyleCDO();
  if (!StyleCDO) return nullptr;
  if (!GetIsEnabled() || !bInteractionEnabled) {
    // Without a disabled style, a disabled button falls through to the style for its selected and
    // hovered state.
    if (StyleCDO->DisabledTextStyle) return StyleCDO->DisabledTextStyle.Get();
  }
  const bool bHoveredNow = IsHovered();
  if (bSelected) return (bHoveredNow ? StyleCDO->SelectedHoveredTextStyle : StyleCDO->SelectedTextStyle).Get();
  return (bHoveredNow ? StyleCDO->NormalHoveredTextStyle : StyleCDO->NormalTextStyle).Get();
}

void UCommonButtonBase::SetTriggeringInputAction(const FDataTableRowHandle& InInputAction) {
  // Stored first, since the update hook may read it.
  TriggeringInputAction = InInputAction;
  UpdateInputActionWidget();
}

FText UCommonButtonBase::GetInputActionDisplayText() const {
  const FCommonInputActionDataBase* Row = TriggeringInputAction.GetRow("UCommonButtonBase::GetInputActionDisplayText");
  return Row ? Row->DisplayName : FText();
}

ECommonInputType UCommonButtonBase::GetCurrentInputType() const {
  const UCommonInputSubsystem* Input = UCommonInputSubsystem::Get(GetOwningLocalPlayer());
  return Input ? Input->GetCurrentInputType() : ECommonInputType::MouseAndKeyboard;
}

FReply UCommonButtonBase::NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) {
  if (Event.Key != EKeys::Enter && Event.Key != EKeys::SpaceBar) return Super::NativeOnKeyDown(Geometry, Event);
  // A held key clicks once; its repeats are swallowed.
  if (Event.bRepeat) return FReply::Handled();
  if (GetIsEnabled() && (!RootButton || RootButton->GetIsEnabled())) HandleButtonClicked();
  // Handled even when the button is disabled, so the key goes no further.
  return FReply::Handled();
}

void UCommonButtonBase::NativeOnMouseEnter() {
  Super::NativeOnMouseEnter();
  NativeOnHovered();
}

void UCommonButtonBase::NativeOnMouseLeave() {
  Super::NativeOnMouseLeave();
  NativeOnUnhovered();
}

void UCommonButtonBase::NativeConstruct() {
  Super::NativeConstruct();
  if (UCommonInputSubsystem* Input = UCommonInputSubsystem::Get(GetOwningLocalPlayer())) {
    // Paired with RemoveAll in NativeDestruct, so a button constructed again does not listen
    // twice.
    Input->OnInputMethodChangedNative.AddUObject(this, &UCommonButtonBase::NativeOnInputMethodChanged);
  }
  UpdateInputActionWidget();
}

void UCommonButtonBase::NativeDestruct() {
  if (UCommonInputSubsystem* Input = UCommonInputSubsystem::Get(GetOwningLocalPlayer())) {
    Input->OnInputMethodChangedNative.RemoveAll(this);
  }
  Super::NativeDestruct();
}
