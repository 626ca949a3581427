/*
 * Builds a button holding a text block inside a horizontal box and fills that text from the data
 * table row of the represented action. SetRepresentedAction drives it, through the base class's
 * triggering action and its update hook.
 */
#include "UI/CommonBoundActionButton.h"

#include "Object/Reflection.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"

QD_IMPLEMENT_CLASS(UCommonBoundActionButton, CommonUI) {}

FText FUIActionBindingHandle::GetDisplayName() const {
  const FCommonInputActionDataBase* Row = Action.GetRow("FUIActionBindingHandle::GetDisplayName");
  // A missing row gives an empty name.
  return Row ? Row->DisplayName : FText();
}

UWidget* UCommonBoundActionButton::BuildButtonContent() {
  ContentBox = WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), FName("ContentBox"));
  Text_ActionName = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Text_ActionName"));
  ContentBox->AddChild(Text_ActionName);
  return ContentBox;
}

void UCommonBoundActionButton::SetRepresentedAction(const FUIActionBindingHandle& InBindingHandle) {
  // Stored before the base call, because that call runs UpdateInputActionWidget, which reads the
  // name from BindingHandle.
  BindingHandle = InBindingHandle;
  SetTriggeringInputAction(InBindingHandle.Action);
}

FText UCommonBoundActionButton::GetActionNameText() const { return Text_ActionName ? Text_ActionName->GetText() : FText(); }

void UCommonBoundActionButton::UpdateInputActionWidget() {
  Super::UpdateInputActionWidget();
  if (Text_ActionName && Text_ActionName->GetText().IsEmpty()) Text_ActionName->SetText(BindingHandle.GetDisplayName());
}
