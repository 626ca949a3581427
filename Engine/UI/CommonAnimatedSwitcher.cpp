/*
 * Shows one child, picked by ActiveWidgetIndex, and passes size, arrangement and child enumeration
 * through to it. Both setters end in SetActiveWidgetIndex, which broadcasts when the index really
 * changes.
 */
#include "UI/CommonAnimatedSwitcher.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UCommonAnimatedSwitcher, CommonUI) {}

void UCommonAnimatedSwitcher::SetActiveWidgetIndex(int32 Index, bool bInstant) {
  // With three children, 0 to 2 pass; -1 and 3 leave everything as it was, the transition flag
  // included.
  if (Index < 0 || Index >= GetChildrenCount()) return;
  bLastSwitchTransitioned = !bInstant;
  if (Index == ActiveWidgetIndex) return;
  ActiveWidgetIndex = Index;
  OnActiveWidgetIndexChanged.Broadcast(Index);
}

void UCommonAnimatedSwitcher::SetActiveWidget(UWidget* Widget, bool bInstant) {
  const int32 Index = GetChildIndex(Widget);
  // A widget that is not a child is ignored.
  if (Index != INDEX_NONE) SetActiveWidgetIndex(Index, bInstant);
}

bool UCommonAnimatedSwitcher::HasWidget(const UWidget* Widget) const {
  return GetChildIndex(Widget) != INDEX_NONE;
}

void UCommonAnimatedSwitcher::GetChildWidgets(TArray<UWidget*>& OutChildren) const {
  // Only the shown child takes part in layout, paint and input.
  if (UWidget* Shown = GetActiveWidget()) OutChildren.push_back(Shown);
}

FVector2D UCommonAnimatedSwitcher::ComputeDesiredSize(float AvailableWidth) const {
  const UWidget* Shown = GetActiveWidget();
  // With nothing shown, the switcher asks for no space.
  return Shown ? Shown->GetDesiredSize(AvailableWidth) : FVector2D(0.0, 0.0);
}

void UCommonAnimatedSwitcher::ArrangeChildren(const FGeometry& MyGeometry) {
  if (UWidget* Shown = GetActiveWidget()) Shown->Arrange(MyGeometry);
}
