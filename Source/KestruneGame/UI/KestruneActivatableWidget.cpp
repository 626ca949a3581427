/*
 * Links a screen to its player's visibility component in two directions. Between construct and
 * destruct it listens to the component's visible tags and shows or hides itself by
 * WidgetGameplayTag; between activation and deactivation it adds its own AdditionalUIWidgets to
 * those tags, which other widgets can follow. Without a component both parts do nothing.
 */
#include "KestruneGame/UI/KestruneActivatableWidget.h"

#include "KestruneGame/UI/QD_CommonUserWidget.h"
#include "KestruneGame/Player/QD_UIVisibilityComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestruneActivatableWidget, KestruneGame) {
  QD_PROPERTY(R, AdditionalUIWidgets, CPF_Edit);
  QD_PROPERTY(R, WidgetGameplayTag, CPF_Edit);
  QD_PROPERTY(R, WidgetUnlockedVisibility, CPF_Edit);
  QD_PROPERTY(R, WidgetLockedVisibility, CPF_Edit);
  QD_FUNCTION(R, OnVisibleUIGameplayTagsChanged, FUNC_Native,
             {"VisibleUIGameplayTagsContainer"});
}

void UKestruneActivatableWidget::NativeConstruct() {
  Super::NativeConstruct();
  // A screen without a tag keeps the visibility it has and does not subscribe.
  if (!WidgetGameplayTag.IsValid()) return;
  UQD_UIVisibilityComponent* Component = QD_UIVisibility::FindComponentForWidget(this);
  if (!Component) return;
  // The unique add keeps a repeated construct from subscribing twice.
  Component->OnVisibleUIGameplayTagsChangedEvent.AddUniqueDynamic(this,
                                                                  &UKestruneActivatableWidget::OnVisibleUIGameplayTagsChanged);
  // Applies the tags as they stand now; the event covers later changes.
  SetVisibility(Component->HasVisibleUIGameplayTag(WidgetGameplayTag) ? WidgetUnlockedVisibility : WidgetLockedVisibility);
}

void UKestruneActivatableWidget::OnVisibleUIGameplayTagsChanged(const FGameplayTagContainer& VisibleUIGameplayTagsContainer) {
  // The match is exact: holding a child tag such as A.B does not unlock a screen tagged A.
  const bool bUnlocked = WidgetGameplayTag.IsValid() && VisibleUIGameplayTagsContainer.HasTagExact(WidgetGameplayTag);
  SetVisibility(bUnlocked ? WidgetUnlockedVisibility : WidgetLockedVisibility);
}

void UKestruneActivatableWidget::NativeDestruct() {
  if (WidgetGameplayTag.IsValid()) {
    if (UQD_UIVisibilityComponent* Component = QD_UIVisibility::FindComponentForWidget(this)) {
      Component->OnVisibleUIGameplayTagsChangedEvent.RemoveDynamic(this,
                                                                   &UKestruneActivatableWidget::OnVisibleUIGameplayTagsChanged);
    }
  }
  Super::NativeDestruct();
}

void UKestruneActivatableWidget::NativeOnActivated() {
  Super::NativeOnActivated();
  if (AdditionalUIWidgets.IsEmpty()) return;
  if (UQD_UIVisibilityComponent* Component = QD_UIVisibility::FindComponentForWidget(this)) {
    Component->AddVisibleUIGameplayTags(AdditionalUIWidgets);
  }
}

void UKestruneActivatableWidget::NativeOnDeactivated() {
  // Mirrors activation in reverse: the tags go before the base deactivates, as they came after it
  // activated.
  if (!AdditionalUIWidgets.IsEmpty()) {
    if (UQD_UIVisibilityComponent* Component = QD_UIVisibility::FindComponentForWidget(this)) {
      Component->RemoveVisibleUIGameplayTags(AdditionalUIWidgets);
    }
  }
  Super::NativeOnDeactivated();
}

void UKestruneActivatableWidget::NativeOnFocusReceived(const FFocusEvent& InFocusEvent) {
  // Focus set by other causes, such as navigation, leaves the configuration alone.
  if (InFocusEvent.GetCause() == EFocusCause::Mouse) RequestRefreshInputConfig();
  Super::NativeOnFocusReceived(InFocusEvent);
}
