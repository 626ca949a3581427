/*
 * Builds an action-bar button from a key prompt and the action's name, and adapts both to the
 * input method and the bound action. NativeConstruct calls the input-method handler once itself,
 * so style and prompt visibility are right before the first change arrives.
 * UpdateInputActionWidget hands the binding to the prompt and writes the name, marked with a
 * player number if the action belongs to someone else.
 */
#include "KestruneGame/UI/QD_BoundActionButton.h"

#include "KestruneGame/UI/QD_ActionUserWidget.h"
#include "Object/Reflection.h"
#include "UI/CommonButtonStyle.h"
#include "UI/PanelWidget.h"
#include "UI/TextBlock.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UQD_BoundActionButton, KestruneGame) {
  QD_PROPERTY(R, ShowActionWidgetForInputType, CPF_Edit);
  QD_PROPERTY(R, KeyboardStyle, CPF_Edit);
  QD_PROPERTY(R, GamepadStyle, CPF_Edit);
  QD_PROPERTY(R, TouchStyle, CPF_Edit);
}

UWidget* UQD_BoundActionButton::BuildButtonContent() {
  // The prompt before the action's name.
  ContentBox = WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), FName("ContentBox"));
  GameInputActionWidget = WidgetTree->ConstructWidget<UQD_ActionUserWidget>(UQD_ActionUserWidget::StaticClass(),
                                                                           FName("GameInputActionWidget"));
  ContentBox->AddChild(GameInputActionWidget);
  Text_ActionName = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Text_ActionName"));
  ContentBox->AddChild(Text_ActionName);
  return ContentBox;
}

// Each known input method tests its own bit: a mask of 0b010 shows the prompt on a gamepad only,
// and 0 hides it for all three. Other input types show it regardless of the mask.
bool UQD_BoundActionButton::ShowsActionWidgetFor(ECommonInputType InputType) const {
  switch (InputType) {
    case ECommonInputType::MouseAndKeyboard: return (ShowActionWidgetForInputType & 0b001) != 0;
    case ECommonInputType::Gamepad: return (ShowActionWidgetForInputType & 0b010) != 0;
    case ECommonInputType::Touch: return (ShowActionWidgetForInputType & 0b100) != 0;
    default: return true;
  }
}

void UQD_BoundActionButton::NativeConstruct() {
  Super::NativeConstruct();
  NativeOnInputMethodChanged(GetCurrentInputType());
}

void UQD_BoundActionButton::NativeOnInputMethodChanged(ECommonInputType CurrentInputType) {
  const TSubclassOf<UCommonButtonStyle>& Style = CurrentInputType == ECommonInputType::Gamepad ? GamepadStyle
                                                 : CurrentInputType == ECommonInputType::Touch ? TouchStyle
                                                                                               : KeyboardStyle;
  // An unset style leaves the current one in place.
  if (Style) SetStyle(Style);
  Super::NativeOnInputMethodChanged(CurrentInputType);
  if (GameInputActionWidget) {
    // Follows the base call, so this choice stands over a visibility the base may have set.
    GameInputActionWidget->SetVisibility(ShowsActionWidgetFor(CurrentInputType) ? ESlateVisibility::SelfHitTestInvisible
                                                                                : ESlateVisibility::Collapsed);
  }
}

void UQD_BoundActionButton::UpdateInputActionWidget() {
  if (GameInputActionWidget && ShowsActionWidgetFor(GetCurrentInputType())) {
    GameInputActionWidget->SetInputActionBinding(BindingHandle);
  }
  FText Name = BindingHandle.GetDisplayName();
  const ULocalPlayer* ActionOwner = BindingHandle.BoundPlayer.Get();
  // The widget's own player sees the plain name. For another player with controller id 1, "Jump"
  // becomes "[P2] Jump".
  if (ActionOwner && ActionOwner != GetOwningLocalPlayer()) {
    // The player's platform user index counts from 0; players are told apart from 1.
    const int32 PlayerNum = ActionOwner->GetControllerId() + 1;
    // The action name goes in last, so braces inside it are not taken for the player number's
    // placeholder.
    Name = FText::FromString(FString("[P{PlayerNum}] {ActionName}")
                                 .Replace("{PlayerNum}", FString::FromInt(PlayerNum))
                                 .Replace("{ActionName}", Name.ToString()));
  }
  if (Text_ActionName) Text_ActionName->SetText(Name);
  Super::UpdateInputActionWidget();
}
