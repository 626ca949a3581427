#include "UI/CommonButtonBase.h"

#include "Object/Reflection.h"
#include "UI/Button.h"

QD_IMPLEMENT_CLASS(UCommonButtonBase, CommonUI) {
  R.Function("SetIsSelected", &UCommonButtonBase::SetIsSelected, FUNC_Native | FUNC_BlueprintCallable);
  R.Function("GetSelected", &UCommonButtonBase::GetSelected, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
}

UCommonButtonBase::UCommonButtonBase() { bIsFocusable = true; }

void UCommonButtonBase::BuildWidgetTree() {
  RootButton = WidgetTree->ConstructWidget<UButton>(UButton::StaticClass(), FName("InternalRootButton"));
  WidgetTree->RootWidget = RootButton;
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
  if (RootButton && RootButton->GetIsEnabled()) HandleButtonClicked();
}

void UCommonButtonBase::SetIsSelected(bool bInSelected, bool bGiveClickFeedback) {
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
  if (RootButton) RootButton->SetIsEnabled(bInEnabled);
}
