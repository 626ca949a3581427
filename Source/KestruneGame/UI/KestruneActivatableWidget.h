#pragma once
// UKestruneActivatableWidget: the base of the game's screens. A screen may follow a visible-UI
// tag as plain widgets do (without the enforced lock), and holds its AdditionalUIWidgets in the
// owning player's set exactly while it is active (through the server on a client).

#include "Tags/GameplayTagContainer.h"
#include "UI/CommonActivatableWidget.h"

class UKestruneActivatableWidget : public UCommonActivatableWidget {
  QD_CLASS(UKestruneActivatableWidget, UCommonActivatableWidget)

  FGameplayTagContainer AdditionalUIWidgets;
  FGameplayTag WidgetGameplayTag;
  ESlateVisibility WidgetUnlockedVisibility = ESlateVisibility::SelfHitTestInvisible;
  ESlateVisibility WidgetLockedVisibility = ESlateVisibility::Hidden;

  void OnVisibleUIGameplayTagsChanged(const FGameplayTagContainer& VisibleUIGameplayTagsContainer);

 protected:
  void NativeConstruct() override;
  void NativeDestruct() override;
  void NativeOnActivated() override;
  void NativeOnDeactivated() override;
  // Taking the focus by mouse refreshes the input configuration: a click back into the screen
  // after something outside it (a console) took the input gives the screen's cursor and mode back.
  void NativeOnFocusReceived(const FFocusEvent& InFocusEvent) override;
};
