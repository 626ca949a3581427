/*
 * Hands out user widgets from two lists, one for those in use and one for those waiting, both
 * reported to the collector. A request purges the waiting list, searches it for an exact class and
 * player match, and creates a widget only when none is found. Releasing only moves a widget
 * between the lists and detaches it from nothing, so one that still has a parent is dropped at the
 * next request.
 */
#include "UI/UserWidgetPool.h"

#include <algorithm>

#include "Object/ReferenceCollector.h"
#include "UI/UserWidget.h"

namespace {
// A released widget someone else took meanwhile is theirs now.
bool IsFree(const UUserWidget& Widget) {
  return !Widget.GetLogicalParent() && !QD::UI::GetParentWidget(&Widget) && !Widget.IsInViewport();
}
}  // namespace

UUserWidget* FUserWidgetPool::GetOrCreateInstance(UClass* WidgetClass, UObject* Owner, ULocalPlayer* Player) {
  if (!WidgetClass || !WidgetClass->IsChildOf(UUserWidget::StaticClass())) return nullptr;
  // Must run before the search, which dereferences each entry without checking it.
  std::erase_if(InactiveWidgets, [](const TObjectPtr<UUserWidget>& W) { return !IsValid(W.Get()) || !IsFree(*W); });
  const auto It = std::find_if(InactiveWidgets.begin(), InactiveWidgets.end(), [&](const TObjectPtr<UUserWidget>& W) {
    return W->GetClass() == WidgetClass && W->GetOwningLocalPlayer() == Player;
  });
  UUserWidget* Widget = nullptr;
  if (It != InactiveWidgets.end()) {
    Widget = It->Get();
    InactiveWidgets.erase(It);
  } else {
    Widget = CreateWidget(Owner, WidgetClass);
  }
  if (Widget) ActiveWidgets.emplace_back(Widget);
  return Widget;
}

bool FUserWidgetPool::Release(UUserWidget* Widget) {
  const auto It = std::find_if(ActiveWidgets.begin(), ActiveWidgets.end(),
                               [Widget](const TObjectPtr<UUserWidget>& W) { return W.Get() == Widget; });
  // A widget released twice fails here the second time, so it cannot enter the inactive list
  // twice.
  if (!Widget || It == ActiveWidgets.end()) return false;
  ActiveWidgets.erase(It);
  if (IsValid(Widget)) InactiveWidgets.emplace_back(Widget);
  return true;
}

void FUserWidgetPool::ReleaseAll() {
  for (TObjectPtr<UUserWidget>& Widget : ActiveWidgets) {
    if (IsValid(Widget.Get())) InactiveWidgets.emplace_back(Widget.Get());
  }
  ActiveWidgets.clear();
}

void FUserWidgetPool::ResetPool() {
  ActiveWidgets.clear();
  InactiveWidgets.clear();
}

void FUserWidgetPool::AddReferencedObjects(FReferenceCollector& Collector) {
  Collector.AddReferencedObjects(ActiveWidgets);
  Collector.AddReferencedObjects(InactiveWidgets);
}
