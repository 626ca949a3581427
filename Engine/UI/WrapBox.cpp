/*
 * Places children in rows, with one routine, Flow, behind both measuring and arranging so that the
 * two wrap alike for the same width. ComputeDesiredSize keeps only the total size from Flow;
 * ArrangeChildren keeps the places and shifts them by the box's position.
 */
#include "UI/WrapBox.h"

#include <cmath>
#include <limits>

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UWrapBoxSlot, UMG) {}
QD_IMPLEMENT_CLASS(UWrapBox, UMG) {}
QD_IMPLEMENT_CLASS(USpacer, UMG) {}

namespace {
constexpr float Unbounded = std::numeric_limits<float>::infinity();
}

USpacer::USpacer() { Visibility = ESlateVisibility::SelfHitTestInvisible; }

TArray<FGeometry> UWrapBox::Flow(double Width, FVector2D* OutSize) const {
  // One entry per slot, skipped ones included, so ArrangeChildren can index Places and Slots
  // alike.
  TArray<FGeometry> Places(Slots.size());
  double X = 0.0, Y = 0.0, RowHeight = 0.0, Widest = 0.0;
  bool bRowEmpty = true;
  for (std::size_t I = 0; I < Slots.size(); ++I) {
    const UPanelSlot* S = Slots[I].Get();
    if (!S || !S->Content || !IsVisibleForLayout(S->Content->GetVisibility())) continue;
    const FVector2D Desired = S->Content->GetDesiredSize(Unbounded);
    const double ChildWidth = Desired.X + S->Padding.GetTotalHorizontal();
    const double ChildHeight = Desired.Y + S->Padding.GetTotalVertical();
    double Start = bRowEmpty ? 0.0 : X + InnerSlotPadding.X;
    // A child that does not fit starts the next row; a row holds at least one child.
    if (!bRowEmpty && Start + ChildWidth > Width) {
      Y += RowHeight + InnerSlotPadding.Y;
      RowHeight = 0.0;
      Start = 0.0;
    }
    Places[I] = FGeometry{FVector2D(Start + S->Padding.Left, Y + S->Padding.Top), Desired};
    X = Start + ChildWidth;
    RowHeight = std::max(RowHeight, ChildHeight);
    Widest = std::max(Widest, X);
    bRowEmpty = false;
  }
  if (OutSize) *OutSize = FVector2D(Widest, bRowEmpty ? 0.0 : Y + RowHeight);
  return Places;
}

FVector2D UWrapBox::ComputeDesiredSize(float AvailableWidth) const {
  // Without a finite width nothing wraps, and the result is a single row.
  const double Width = bExplicitWrapSize ? WrapSize : (std::isfinite(AvailableWidth) ? AvailableWidth : Unbounded);
  FVector2D Size;
  Flow(Width, &Size);
  return Size;
}

void UWrapBox::ArrangeChildren(const FGeometry& MyGeometry) {
  const TArray<FGeometry> Places = Flow(bExplicitWrapSize ? WrapSize : MyGeometry.Size.X, nullptr);
  for (std::size_t I = 0; I < Slots.size(); ++I) {
    const UPanelSlot* S = Slots[I].Get();
    if (!S || !S->Content) continue;
    if (!IsVisibleForLayout(S->Content->GetVisibility())) {
      // Children left out of layout have no place from Flow, so they get an empty rectangle at the
      // box's corner.
      S->Content->Arrange(FGeometry{MyGeometry.Position, FVector2D(0.0, 0.0)});
      continue;
    }
    S->Content->Arrange(FGeometry{MyGeometry.Position + Places[I].Position, Places[I].Size});
  }
}
