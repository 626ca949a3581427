/*
 * Keeps an ordered list of widgets and shows the one its subclass chooses: the back of the list
 * for a stack, the front for a queue. Adding, removing and a shown widget's own deactivation all
 * end in UpdateDisplayedWidget, which compares the choice with DisplayedWidget, deactivates the
 * old one, activates the new one and broadcasts the change. Layout and child enumeration read
 * DisplayedWidget alone, so covered widgets stay listed but take no part.
 */
#include "UI/CommonActivatableWidgetContainer.h"

#include <algorithm>

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(UCommonActivatableWidgetContainerBase, CommonUI) {}
QD_IMPLEMENT_CLASS(UCommonActivatableWidgetStack, CommonUI) {}
QD_IMPLEMENT_CLASS(UCommonActivatableWidgetQueue, CommonUI) {}

void UCommonActivatableWidgetContainerBase::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // The list and the pool report their widgets to the collector; DisplayedWidget is weak and
  // relies on the list to keep its widget alive.
  Collector.AddReferencedObjects(WidgetList);
  GeneratedWidgetsPool.AddReferencedObjects(Collector);
}

void UCommonActivatableWidgetContainerBase::SetOwningLocalPlayer(ULocalPlayer* Player) { OwningLocalPlayer = Player; }

UCommonActivatableWidget* UCommonActivatableWidgetContainerBase::AddWidget(
    UClass* ActivatableWidgetClass, const std::function<void(UCommonActivatableWidget&)>& InitFunc) {
  if (!ActivatableWidgetClass || !ActivatableWidgetClass->IsChildOf(UCommonActivatableWidget::StaticClass())) {
    return nullptr;
  }
  ULocalPlayer* Player = Cast<ULocalPlayer>(OwningLocalPlayer.Get());
  // Without a local player, the container's own outer owns the new widget.
  UObject* Owner = Player ? static_cast<UObject*>(Player) : GetOuter();
  auto* Widget = Cast<UCommonActivatableWidget>(GeneratedWidgetsPool.GetOrCreateInstance(ActivatableWidgetClass, Owner, Player));
  if (!Widget) return nullptr;
  // Must run before the add, which may activate the widget at once.
  if (InitFunc) InitFunc(*Widget);
  AddWidgetInstance(*Widget);
  return Widget;
}

void UCommonActivatableWidgetContainerBase::AddWidgetInstance(UCommonActivatableWidget& Widget) {
  // A second add would bind the deactivation handler twice.
  if (Contains(WidgetList, &Widget)) return;
  Widget.RemoveFromParent();
  WidgetList.emplace_back(&Widget);
  Widget.SetLogicalParentInternal(this);
  // The weak pointer lets the handler receive null instead of a dangling widget.
  Widget.OnDeactivated().AddWeakLambda(this, [this, Weak = TWeakObjectPtr<UCommonActivatableWidget>(&Widget)]() {
    HandleWidgetDeactivated(Weak.Get());
  });
  QD::UI::NotifyAddedToTree(&Widget);
  OnWidgetAddedToList(Widget);
  UpdateDisplayedWidget();
}

void UCommonActivatableWidgetContainerBase::RemoveWidget(UCommonActivatableWidget& Widget) {
  auto It = std::find_if(WidgetList.begin(), WidgetList.end(),
                         [&Widget](const TObjectPtr<UCommonActivatableWidget>& W) { return W.Get() == &Widget; });
  if (It == WidgetList.end()) return;
  WidgetList.erase(It);
  // Unbound before DeactivateWidget below, so that call does not come back here through
  // HandleWidgetDeactivated.
  Widget.OnDeactivated().RemoveAll(this);
  const bool bWasDisplayed = DisplayedWidget.Get() == &Widget;
  if (bWasDisplayed) {
    DisplayedWidget = nullptr;
    // Does nothing when the widget's own deactivation led here, as its flag is already off.
    Widget.DeactivateWidget();
  }
  QD::UI::NotifyRemovedFromTree(&Widget);
  Widget.SetLogicalParentInternal(nullptr);
  GeneratedWidgetsPool.Release(&Widget);
  UpdateDisplayedWidget();
  // The update reports a widget shown in its place; the last one leaving is reported here.
  if (bWasDisplayed && !DisplayedWidget.IsValid()) DisplayedWidgetChanged.Broadcast(nullptr);
}

void UCommonActivatableWidgetContainerBase::ClearWidgets() {
  // Goes from the back, so a stack activates each widget it uncovers before removing it: with [A,
  // B], B leaves, A activates, then A leaves. A queue's waiting widgets leave without being
  // activated.
  while (!WidgetList.empty()) {
    UCommonActivatableWidget* Last = WidgetList.back().Get();
    if (!Last) {
      WidgetList.pop_back();
      continue;
    }
    RemoveWidget(*Last);
  }
}

void UCommonActivatableWidgetContainerBase::HandleWidgetDeactivated(UCommonActivatableWidget* Widget) {
  if (bSwitchingDisplayedWidget || !Widget || DisplayedWidget.Get() != Widget) return;
  // A shown widget that deactivates itself leaves its layer.
  RemoveWidget(*Widget);
}

void UCommonActivatableWidgetContainerBase::UpdateDisplayedWidget() {
  // Drops dead entries first, so the subclass chooses among valid widgets.
  std::erase_if(WidgetList, [](const TObjectPtr<UCommonActivatableWidget>& W) { return !IsValid(W.Get()); });
  UCommonActivatableWidget* Next = ChooseDisplayedWidget();
  UCommonActivatableWidget* Previous = DisplayedWidget.Get();
  // An unchanged choice is not broadcast. Adding B to a queue showing A ends here, and B waits.
  if (Next == Previous) {
    if (Next && !Next->IsActivated()) Next->ActivateWidget();
    return;
  }
  // Set before Previous deactivates, so HandleWidgetDeactivated finds another widget shown and
  // keeps Previous in the list; the switching flag guards the same case. For a stack [A] receiving
  // B, A deactivates but stays, and returns when B leaves.
  DisplayedWidget = Next;
  if (Previous) {
    bSwitchingDisplayedWidget = true;
    Previous->DeactivateWidget();
    bSwitchingDisplayedWidget = false;
  }
  if (Next) Next->ActivateWidget();
  DisplayedWidgetChanged.Broadcast(Next);
}

void UCommonActivatableWidgetContainerBase::GetChildWidgets(TArray<UWidget*>& OutChildren) const {
  // Only the shown widget takes part in layout, paint and input.
  if (UCommonActivatableWidget* Shown = DisplayedWidget.Get()) OutChildren.push_back(Shown);
}

FVector2D UCommonActivatableWidgetContainerBase::ComputeDesiredSize(float AvailableWidth) const {
  const UCommonActivatableWidget* Shown = DisplayedWidget.Get();
  return Shown ? Shown->GetDesiredSize(AvailableWidth) : FVector2D(0.0, 0.0);
}

void UCommonActivatableWidgetContainerBase::ArrangeChildren(const FGeometry& MyGeometry) {
  // The shown widget gets the container's whole geometry.
  if (UCommonActivatableWidget* Shown = DisplayedWidget.Get()) Shown->Arrange(MyGeometry);
}

UCommonActivatableWidget* UCommonActivatableWidgetStack::ChooseDisplayedWidget() const {
  return WidgetList.empty() ? nullptr : WidgetList.back().Get();
}

UCommonActivatableWidget* UCommonActivatableWidgetQueue::ChooseDisplayedWidget() const {
  return WidgetList.empty() ? nullptr : WidgetList.front().Get();
}
