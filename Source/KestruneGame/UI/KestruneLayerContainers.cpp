/*
 * Implements two layer containers that react to changes of their widget list. Both bind their own
 * handler to the base's displayed-widget event when a widget is added, not at construction. The
 * single container forwards the event to script listeners, while the stack uses it to empty its
 * widget pool.
 */
#include "KestruneGame/UI/KestruneLayerContainers.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UCommonActivatableWidgetContainerSingle, KestruneGame) {
  QD_PROPERTY(R, OnDisplayedWidgetChangedDelegate, CPF_BlueprintAssignable);
}
QD_IMPLEMENT_CLASS(UQD_CommonActivatableWidgetStack, KestruneGame) {}

UCommonActivatableWidget* UCommonActivatableWidgetContainerSingle::ChooseDisplayedWidget() const {
  // The last entry in the list wins, and an empty list displays nothing.
  return WidgetList.empty() ? nullptr : WidgetList.back().Get();
}

void UCommonActivatableWidgetContainerSingle::OnWidgetAddedToList(UCommonActivatableWidget& AddedWidget) {
  // Checked on each add, so repeated adds still leave one binding and one broadcast per change.
  if (!OnDisplayedWidgetChanged().IsBoundToObject(this)) {
    OnDisplayedWidgetChanged().AddUObject(this, &UCommonActivatableWidgetContainerSingle::RecieveOnDisplayedWidgetChanged);
  }
  // One widget remains: the one shown makes way for the new one.
  if (UCommonActivatableWidget* Shown = GetActiveWidget(); Shown && Shown != &AddedWidget) RemoveWidget(*Shown);
}

void UCommonActivatableWidgetContainerSingle::RecieveOnDisplayedWidgetChanged(UCommonActivatableWidget* Widget) {
  if (OnDisplayedWidgetChangedDelegate.IsBound()) OnDisplayedWidgetChangedDelegate.Broadcast(Widget);
}

void UQD_CommonActivatableWidgetStack::OnWidgetAddedToList(UCommonActivatableWidget& AddedWidget) {
  if (!OnDisplayedWidgetChanged().IsBoundToObject(this)) {
    OnDisplayedWidgetChanged().AddUObject(this, &UQD_CommonActivatableWidgetStack::HandleDisplayedWidgetChanged);
  }
  Super::OnWidgetAddedToList(AddedWidget);
}

void UQD_CommonActivatableWidgetStack::HandleDisplayedWidgetChanged(UCommonActivatableWidget*) {
  // With two widgets stacked, removing one leaves the list non-empty and the pool intact; removing
  // the second empties the pool.
  if (GetWidgetList().empty()) GeneratedWidgetsPool.ResetPool();
}

void UQD_CommonActivatableWidgetStack::ReleaseSlateResources(bool bReleaseChildren) {
  // Once the binding is dropped, the check in OnWidgetAddedToList fails, so the next add binds the
  // handler again.
  OnDisplayedWidgetChanged().RemoveAll(this);
  Super::ReleaseSlateResources(bReleaseChildren);
}
