/*
 * Keeps the parent, slot and child links of the widget tree and computes the layout of each panel
 * kind. Layout has two halves: ComputeDesiredSize asks the children, through GetDesiredSize, how
 * much room they would like, and ArrangeChildren then splits the rectangle the panel was given and
 * passes each child its part through Arrange. Both halves read the layout data stored in Slots and
 * pass over slots without content. AddChild creates slots of the class GetSlotClass names, which
 * is what lets the panels cast their slots with static_cast. Most panels place a child inside its
 * part of the area with the shared AlignChild.
 */
#include "UI/PanelWidget.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Object/Class.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "UI/UserWidget.h"

QD_IMPLEMENT_CLASS(UPanelSlot, UMG) {}
QD_IMPLEMENT_CLASS(UVerticalBoxSlot, UMG) {}
QD_IMPLEMENT_CLASS(UHorizontalBoxSlot, UMG) {}
QD_IMPLEMENT_CLASS(UOverlaySlot, UMG) {}
QD_IMPLEMENT_CLASS(UScrollBoxSlot, UMG) {}
QD_IMPLEMENT_CLASS(UGridSlot, UMG) {}
QD_IMPLEMENT_CLASS(UCanvasPanelSlot, UMG) {}
QD_IMPLEMENT_CLASS(UBorderSlot, UMG) {}
QD_IMPLEMENT_CLASS(UPanelWidget, UMG) {}
QD_IMPLEMENT_CLASS(UContentWidget, UMG) {}
QD_IMPLEMENT_CLASS(UBorder, UMG) {}
QD_IMPLEMENT_CLASS(USizeBox, UMG) {}
QD_IMPLEMENT_CLASS(UVerticalBox, UMG) {}
QD_IMPLEMENT_CLASS(UHorizontalBox, UMG) {}
QD_IMPLEMENT_CLASS(UOverlay, UMG) {}
QD_IMPLEMENT_CLASS(UScrollBox, UMG) {}
QD_IMPLEMENT_CLASS(UCanvasPanel, UMG) {}
QD_IMPLEMENT_CLASS(UGridPanel, UMG) {}

namespace {
constexpr float Unbounded = std::numeric_limits<float>::infinity();
// Width left for a child once padding is taken off, never below zero: 10 with a padding of 14
// offers 0. An unbounded width passes through unchanged.
float Inner(float Width, float Padding) { return std::isfinite(Width) ? std::max(0.f, Width - Padding) : Width; }
FVector2D Padded(const FVector2D& Size, const FMargin& P) {
  return FVector2D(Size.X + P.GetTotalHorizontal(), Size.Y + P.GetTotalVertical());
}
// Children stacked top to bottom, each offered the width less its padding: the widest and the sum
// of the heights.
FVector2D StackedDesiredSize(const TArray<TObjectPtr<UPanelSlot>>& Slots, float AvailableWidth) {
  // Shared by the vertical box and the scroll box. An 80x20 child with 4 of padding on each side
  // counts as 88x28; with a bare 100x30 child below it the stack wants 100x58.
  FVector2D Size(0.0, 0.0);
  for (const TObjectPtr<UPanelSlot>& S : Slots) {
    if (!S || !S->Content) continue;
    const FVector2D Child = Padded(
        S->Content->GetDesiredSize(Inner(AvailableWidth, S->Padding.GetTotalHorizontal())), S->Padding);
    Size.X = std::max(Size.X, Child.X);
    Size.Y += Child.Y;
  }
  return Size;
}
}  // namespace

UPanelWidget::UPanelWidget() { Visibility = ESlateVisibility::SelfHitTestInvisible; }
// Borders, buttons and check boxes are boxes the pointer lands on.
UContentWidget::UContentWidget() { Visibility = ESlateVisibility::Visible; }

// Parent is a weak pointer and is not reported here, so references run downwards only: panel to
// slot to content.
void UPanelSlot::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(Content);
}

void UPanelWidget::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObjects(Slots);
}

// Every refusal comes before RemoveFromParent, so a widget that is turned down stays where it was.
// The ancestor test prevents a cycle in the tree, which would make the recursive layout endless. A
// full one-child panel refuses even the child it already holds; SetContent clears the panel first
// for that reason.
UPanelSlot* UPanelWidget::AddChild(UWidget* Content) {
  if (!IsValid(Content) || Content == this || Content->IsAncestorOf(this)) return nullptr;
  if (!CanHaveMultipleChildren() && !Slots.empty()) return nullptr;
  Content->RemoveFromParent();
  UPanelSlot* NewSlot = NewObject<UPanelSlot>(this, GetSlotClass());
  // Slot and widget are linked both ways and the slot is in the list before OnSlotAdded and
  // NotifyAddedToTree run, so both see a finished tree.
  NewSlot->Parent = this;
  NewSlot->Content = Content;
  Content->SetSlotInternal(NewSlot);
  Slots.push_back(NewSlot);
  OnSlotAdded(NewSlot);
  QD::UI::NotifyAddedToTree(Content);
  return NewSlot;
}

// An index out of range returns false and changes nothing. The content widget is only detached,
// not marked as garbage, so it can be added to another panel afterwards.
bool UPanelWidget::RemoveChildAt(int32 Index) {
  if (!IsValidIndex(Slots, Index)) return false;
  UPanelSlot* Removed = Slots[static_cast<std::size_t>(Index)].Get();
  // The slot leaves the list before OnSlotRemoved runs: the override sees a panel without it,
  // while the slot itself still has its Parent and Content.
  Slots.erase(Slots.begin() + Index);
  if (Removed) {
    UWidget* Content = Removed->Content.Get();
    OnSlotRemoved(Removed);
    if (Content) {
      Content->SetSlotInternal(nullptr);
      QD::UI::NotifyRemovedFromTree(Content);
    }
    // The links are cut last, because the steps above still need them. After this the slot is
    // garbage, so a caller must not go on using a slot pointer it kept from AddChild.
    Removed->Parent = nullptr;
    Removed->Content = nullptr;
    Removed->MarkAsGarbage();
  }
  return true;
}

// A widget that is not a child gives INDEX_NONE, which RemoveChildAt turns down with false.
bool UPanelWidget::RemoveChild(UWidget* Content) { return RemoveChildAt(GetChildIndex(Content)); }

void UPanelWidget::ClearChildren() {
  while (!Slots.empty()) RemoveChildAt(Num(Slots) - 1);
}

UWidget* UPanelWidget::GetChildAt(int32 Index) const {
  return IsValidIndex(Slots, Index) && Slots[static_cast<std::size_t>(Index)]
             ? Slots[static_cast<std::size_t>(Index)]->Content.Get()
             : nullptr;
}

int32 UPanelWidget::GetChildIndex(const UWidget* Content) const {
  // Without this test a null argument would match the first slot whose content is empty.
  if (!Content) return INDEX_NONE;
  for (int32 I = 0; I < Num(Slots); ++I) {
    if (Slots[static_cast<std::size_t>(I)] && Slots[static_cast<std::size_t>(I)]->Content.Get() == Content) return I;
  }
  return INDEX_NONE;
}

// Goes through the virtual GetChildWidgets, so a canvas returns its children by z-order and empty
// slots are left out. A position in this array is therefore not always an index for GetChildAt or
// RemoveChildAt.
TArray<UWidget*> UPanelWidget::GetAllChildren() const {
  TArray<UWidget*> Out;
  GetChildWidgets(Out);
  return Out;
}

void UPanelWidget::GetChildWidgets(TArray<UWidget*>& OutChildren) const {
  for (const TObjectPtr<UPanelSlot>& S : Slots) {
    if (S && S->Content) OutChildren.push_back(S->Content.Get());
  }
}

namespace QD::UI {
FGeometry AlignChild(const FGeometry& Area, const FVector2D& Desired, const FMargin& Padding,
                     EHorizontalAlignment HAlign, EVerticalAlignment VAlign) {
  // Room left after padding, held at zero so that padding wider than the area cannot give a
  // negative size.
  const double W = std::max(0.0, Area.Size.X - Padding.GetTotalHorizontal());
  const double H = std::max(0.0, Area.Size.Y - Padding.GetTotalVertical());
  FGeometry G;
  // Fill takes all the room; the other alignments take the desired size, cut to the room there is.
  G.Size.X = HAlign == HAlign_Fill ? W : std::min(W, Desired.X);
  G.Size.Y = VAlign == VAlign_Fill ? H : std::min(H, Desired.Y);
  G.Position.X = Area.Position.X + Padding.Left;
  G.Position.Y = Area.Position.Y + Padding.Top;
  // Fill and left add no shift. With an area 100 wide at X 10, 5 of padding on each side and a
  // desired width of 41, the room is 90 and the child starts at 15 + floor(49 / 2) = 39. The floor
  // avoids adding half pixels.
  if (HAlign == HAlign_Center) G.Position.X += std::floor((W - G.Size.X) / 2.0);
  if (HAlign == HAlign_Right) G.Position.X += W - G.Size.X;
  if (VAlign == VAlign_Center) G.Position.Y += std::floor((H - G.Size.Y) / 2.0);
  if (VAlign == VAlign_Bottom) G.Position.Y += H - G.Size.Y;
  return G;
}
}  // namespace QD::UI

// ---- Content widgets ------------------------------------------------------------------------

UPanelSlot* UContentWidget::SetContent(UWidget* Content) {
  // Clearing first makes room for the new child, and means that passing none simply empties the
  // widget. Setting the current content again gives it a new slot, so padding and alignment set on
  // the old slot are lost.
  ClearChildren();
  return Content ? AddChild(Content) : nullptr;
}

FVector2D UContentWidget::ComputeDesiredSize(float AvailableWidth) const {
  const UPanelSlot* S = GetContentSlot();
  const FMargin Own = GetContentPadding();
  // With no content the widget still asks for its own padding, so an empty border has a size.
  if (!S || !S->Content) return FVector2D(Own.GetTotalHorizontal(), Own.GetTotalVertical());
  // Both paddings come off the offered width before the child is measured and are added back to
  // the result. With 8 by 4 of own padding and none on the slot, a 50x20 child gives 58x24.
  const float Pad = Own.GetTotalHorizontal() + S->Padding.GetTotalHorizontal();
  return Padded(Padded(S->Content->GetDesiredSize(Inner(AvailableWidth, Pad)), S->Padding), Own);
}

void UContentWidget::ArrangeChildren(const FGeometry& MyGeometry) {
  const UPanelSlot* S = GetContentSlot();
  if (!S || !S->Content) return;
  const FMargin Own = GetContentPadding();
  // Only the widget's own padding is removed here; the slot's padding is left for AlignChild,
  // which would otherwise count it twice.
  FGeometry Area = MyGeometry;
  Area.Position.X += Own.Left;
  Area.Position.Y += Own.Top;
  Area.Size.X = std::max(0.0, Area.Size.X - Own.GetTotalHorizontal());
  Area.Size.Y = std::max(0.0, Area.Size.Y - Own.GetTotalVertical());
  const FVector2D Desired =
      S->Content->GetDesiredSize(static_cast<float>(Area.Size.X - S->Padding.GetTotalHorizontal()));
  S->Content->Arrange(QD::UI::AlignChild(Area, Desired, S->Padding, S->HorizontalAlignment, S->VerticalAlignment));
}

void UBorder::ArrangeChildren(const FGeometry& MyGeometry) {
  // The border's own alignment places its content unless the slot asks otherwise.
  if (UPanelSlot* S = GetContentSlot()) {
    // Fill is the slot's default and so stands for "nothing asked". The border's value is written
    // into the slot because the base class reads alignment from there.
    if (S->HorizontalAlignment == HAlign_Fill) S->HorizontalAlignment = HorizontalAlignment;
    if (S->VerticalAlignment == VAlign_Fill) S->VerticalAlignment = VerticalAlignment;
  }
  Super::ArrangeChildren(MyGeometry);
}

bool UBorder::PaintSelf(FWidgetDrawElement& Element) const {
  Element.BackgroundColor = BrushColor;
  return true;
}

FVector2D USizeBox::ComputeDesiredSize(float AvailableWidth) const {
  // The offer decides how wide the child is measured, and the limits are applied again to the
  // result. WidthOverride is applied last and so wins in the reported size: with an override of
  // 200 and a maximum of 150, the child is measured at 150 and the box reports 200. HeightOverride
  // replaces the height without affecting the measuring.
  float Offer = AvailableWidth;
  if (WidthOverride > 0.f) Offer = WidthOverride;
  if (MaxDesiredWidth > 0.f) Offer = std::min(Offer, MaxDesiredWidth);
  FVector2D Size = Super::ComputeDesiredSize(Offer);
  if (MaxDesiredWidth > 0.f) Size.X = std::min<double>(Size.X, MaxDesiredWidth);
  if (WidthOverride > 0.f) Size.X = WidthOverride;
  if (HeightOverride > 0.f) Size.Y = HeightOverride;
  return Size;
}

// ---- Boxes ----------------------------------------------------------------------------------

FVector2D UVerticalBox::ComputeDesiredSize(float AvailableWidth) const { return StackedDesiredSize(Slots, AvailableWidth); }

void UVerticalBox::ArrangeChildren(const FGeometry& MyGeometry) {
  const float Width = static_cast<float>(MyGeometry.Size.X);
  // The first pass adds up what is not shared out: the height of automatic children and the
  // padding of all shown ones. The fill shares can be worked out only once this sum is complete.
  double FixedHeight = 0.0, FillTotal = 0.0;
  TArray<FVector2D> Desired(Slots.size());
  for (std::size_t I = 0; I < Slots.size(); ++I) {
    const UVerticalBoxSlot* S = static_cast<const UVerticalBoxSlot*>(Slots[I].Get());
    if (!S || !S->Content) continue;
    Desired[I] = S->Content->GetDesiredSize(Inner(Width, S->Padding.GetTotalHorizontal()));
    if (S->Size.SizeRule == ESlateSizeRule::Fill && IsVisibleForLayout(S->Content->GetVisibility())) {
      FillTotal += S->Size.Value;
      FixedHeight += S->Padding.GetTotalVertical();
    } else {
      // A child that takes no part in layout adds no padding; the second pass makes the same
      // choice through Pad, and the two must agree or the fill shares would not fit the box.
      FixedHeight += Desired[I].Y + (IsVisibleForLayout(S->Content->GetVisibility()) ? S->Padding.GetTotalVertical() : 0.0);
    }
  }
  const double FillSpace = std::max(0.0, MyGeometry.Size.Y - FixedHeight);
  double Y = MyGeometry.Position.Y;
  for (std::size_t I = 0; I < Slots.size(); ++I) {
    const UVerticalBoxSlot* S = static_cast<const UVerticalBoxSlot*>(Slots[I].Get());
    if (!S || !S->Content) continue;
    const bool bShown = IsVisibleForLayout(S->Content->GetVisibility());
    const bool bFill = S->Size.SizeRule == ESlateSizeRule::Fill && bShown;
    // In a box 200 high with a 50 high automatic child and fills of 1 and 2, the 150 left splits
    // into 50 and 100. Rounding down can leave a few pixels unused at the bottom, but the shares
    // never exceed the space. The test on FillTotal avoids dividing by zero when the fill values
    // add up to 0.
    const double Height = bFill ? (FillTotal > 0.0 ? std::floor(FillSpace * S->Size.Value / FillTotal) : 0.0) : Desired[I].Y;
    const FMargin Pad = bShown ? S->Padding : FMargin();
    FGeometry Area{FVector2D(MyGeometry.Position.X, Y), FVector2D(MyGeometry.Size.X, Height + Pad.GetTotalVertical())};
    // The area is already exactly the child's height plus padding, so vertical alignment is always
    // Fill and the slot's own VerticalAlignment is not read.
    S->Content->Arrange(QD::UI::AlignChild(Area, Desired[I], Pad, S->HorizontalAlignment, VAlign_Fill));
    Y += Area.Size.Y;
  }
}

FVector2D UHorizontalBox::ComputeDesiredSize(float AvailableWidth) const {
  FVector2D Size(0.0, 0.0);
  for (const TObjectPtr<UPanelSlot>& S : Slots) {
    if (!S || !S->Content) continue;
    // Children are measured with no width limit, so AvailableWidth plays no part and the box may
    // ask for more than it was offered.
    const FVector2D Child = Padded(S->Content->GetDesiredSize(Unbounded), S->Padding);
    Size.X += Child.X;
    Size.Y = std::max(Size.Y, Child.Y);
  }
  return Size;
}

void UHorizontalBox::ArrangeChildren(const FGeometry& MyGeometry) {
  double FixedWidth = 0.0, FillTotal = 0.0;
  TArray<FVector2D> Desired(Slots.size());
  for (std::size_t I = 0; I < Slots.size(); ++I) {
    const UHorizontalBoxSlot* S = static_cast<const UHorizontalBoxSlot*>(Slots[I].Get());
    if (!S || !S->Content || !IsVisibleForLayout(S->Content->GetVisibility())) continue;
    // A fill child adds only its padding to the fixed width. It is not measured yet, since its
    // width depends on the total of all the others.
    if (S->Size.SizeRule == ESlateSizeRule::Fill) {
      FillTotal += S->Size.Value;
    } else {
      Desired[I] = S->Content->GetDesiredSize(Unbounded);
      FixedWidth += Desired[I].X;
    }
    FixedWidth += S->Padding.GetTotalHorizontal();
  }
  const double FillSpace = std::max(0.0, MyGeometry.Size.X - FixedWidth);
  double X = MyGeometry.Position.X;
  for (std::size_t I = 0; I < Slots.size(); ++I) {
    const UHorizontalBoxSlot* S = static_cast<const UHorizontalBoxSlot*>(Slots[I].Get());
    if (!S || !S->Content) continue;
    if (!IsVisibleForLayout(S->Content->GetVisibility())) {
      // A child left out of layout still gets an empty rectangle, which replaces its geometry from
      // an earlier layout. X does not move on, so no gap is left.
      S->Content->Arrange(FGeometry{FVector2D(X, MyGeometry.Position.Y), FVector2D(0.0, 0.0)});
      continue;
    }
    double Width = Desired[I].X;
    if (S->Size.SizeRule == ESlateSizeRule::Fill) {
      // In a box 300 wide with 70 of fixed width, fills of 1 and 3 share 230 and get 57 and 172
      // after rounding down.
      Width = FillTotal > 0.0 ? std::floor(FillSpace * S->Size.Value / FillTotal) : 0.0;
      // Measured at its final width, because the height at that width is what the vertical
      // alignment needs.
      Desired[I] = S->Content->GetDesiredSize(static_cast<float>(Width));
    }
    FGeometry Area{FVector2D(X, MyGeometry.Position.Y), FVector2D(Width + S->Padding.GetTotalHorizontal(), MyGeometry.Size.Y)};
    S->Content->Arrange(QD::UI::AlignChild(Area, Desired[I], S->Padding, HAlign_Fill, S->VerticalAlignment));
    X += Area.Size.X;
  }
}

FVector2D UOverlay::ComputeDesiredSize(float AvailableWidth) const {
  FVector2D Size(0.0, 0.0);
  for (const TObjectPtr<UPanelSlot>& S : Slots) {
    if (!S || !S->Content) continue;
    const FVector2D Child = Padded(
        S->Content->GetDesiredSize(Inner(AvailableWidth, S->Padding.GetTotalHorizontal())), S->Padding);
    Size.X = std::max(Size.X, Child.X);
    Size.Y = std::max(Size.Y, Child.Y);
  }
  return Size;
}

void UOverlay::ArrangeChildren(const FGeometry& MyGeometry) {
  for (const TObjectPtr<UPanelSlot>& S : Slots) {
    if (!S || !S->Content) continue;
    const FVector2D Desired = S->Content->GetDesiredSize(
        static_cast<float>(std::max(0.0, MyGeometry.Size.X - S->Padding.GetTotalHorizontal())));
    // Every child is given the same full area, so children do not push each other aside.
    S->Content->Arrange(QD::UI::AlignChild(MyGeometry, Desired, S->Padding, S->HorizontalAlignment, S->VerticalAlignment));
  }
}

// ---- Scroll box -----------------------------------------------------------------------------

void UScrollBox::SetScrollOffset(float NewOffset) {
  // The end comes from the heights stored by the last ArrangeChildren: content of 500 in a view of
  // 200 limits the offset to 300. Before the first layout both heights are 0, so any offset
  // becomes 0.
  ScrollOffset = std::clamp(NewOffset, 0.f, GetScrollOffsetOfEnd());
}

FReply UScrollBox::NativeOnMouseWheel(const FGeometry& Geometry, float Delta) {
  const float Before = ScrollOffset;
  // A positive delta moves towards the start. From offset 100 with a multiplier of 48, notches of
  // 1 lead to 52, 4 and 0; one more changes nothing and is reported as unhandled.
  SetScrollOffset(ScrollOffset - Delta * WheelScrollMultiplier);
  return Before != ScrollOffset ? FReply::Handled() : FReply::Unhandled();
}

FVector2D UScrollBox::ComputeDesiredSize(float AvailableWidth) const { return StackedDesiredSize(Slots, AvailableWidth); }

void UScrollBox::ArrangeChildren(const FGeometry& MyGeometry) {
  // Both heights must be refreshed before the offset is touched, since GetScrollOffsetOfEnd is
  // computed from them.
  ViewHeight = static_cast<float>(MyGeometry.Size.Y);
  ContentHeight = static_cast<float>(ComputeDesiredSize(static_cast<float>(MyGeometry.Size.X)).Y);
  // ScrollToEnd could only use the heights of the previous layout, so the request is carried out
  // again here, once, with the new ones.
  if (bScrollToEndPending) {
    bScrollToEndPending = false;
    ScrollOffset = GetScrollOffsetOfEnd();
  }
  // Clamps the kept offset again, as the content may have shrunk or the view grown since it was
  // set.
  SetScrollOffset(ScrollOffset);
  double Y = MyGeometry.Position.Y - ScrollOffset;
  for (const TObjectPtr<UPanelSlot>& S : Slots) {
    if (!S || !S->Content) continue;
    const FVector2D Desired = S->Content->GetDesiredSize(
        static_cast<float>(std::max(0.0, MyGeometry.Size.X - S->Padding.GetTotalHorizontal())));
    FGeometry Area{FVector2D(MyGeometry.Position.X, Y), FVector2D(MyGeometry.Size.X, Desired.Y + S->Padding.GetTotalVertical())};
    FGeometry G = QD::UI::AlignChild(Area, Desired, S->Padding, S->HorizontalAlignment, VAlign_Fill);
    // Children wholly outside the view are collapsed to nothing for painting and hit tests.
    const bool bOutside = Area.Position.Y + Area.Size.Y <= MyGeometry.Position.Y ||
                          Area.Position.Y >= MyGeometry.Position.Y + MyGeometry.Size.Y;
    // With a view from 0 to 200 and an offset of 60, a first child 50 high spans -60 to -10 and
    // gets no size, while the next, from -10 to 40, keeps its full size. Y below still moves on by
    // the full height, so later children keep their places.
    if (bOutside) G.Size = FVector2D(0.0, 0.0);
    S->Content->Arrange(G);
    Y += Area.Size.Y;
  }
}

// ---- Canvas ---------------------------------------------------------------------------------

void UCanvasPanel::GetChildWidgets(TArray<UWidget*>& OutChildren) const {
  TArray<const UCanvasPanelSlot*> Sorted;
  for (const TObjectPtr<UPanelSlot>& S : Slots) {
    if (S && S->Content) Sorted.push_back(static_cast<const UCanvasPanelSlot*>(S.Get()));
  }
  // The stable sort keeps children of equal ZOrder in the order they were added. Only this copy is
  // sorted; Slots, and with it every child index, keeps the order of adding.
  std::stable_sort(Sorted.begin(), Sorted.end(),
                   [](const UCanvasPanelSlot* A, const UCanvasPanelSlot* B) { return A->ZOrder < B->ZOrder; });
  for (const UCanvasPanelSlot* S : Sorted) OutChildren.push_back(S->Content.Get());
}

FVector2D UCanvasPanel::ComputeDesiredSize(float AvailableWidth) const {
  FVector2D Size(0.0, 0.0);
  for (const TObjectPtr<UPanelSlot>& P : Slots) {
    const UCanvasPanelSlot* S = static_cast<const UCanvasPanelSlot*>(P.Get());
    if (!S || !S->Content) continue;
    // Anchors and Alignment do not count here: anchors are fractions of a canvas size that is not
    // yet known. A child of width 100 at position 20 asks for 120.
    const FVector2D Child = S->bAutoSize ? S->Content->GetDesiredSize(Unbounded) : S->Size;
    Size.X = std::max(Size.X, S->Position.X + Child.X);
    Size.Y = std::max(Size.Y, S->Position.Y + Child.Y);
  }
  return Size;
}

void UCanvasPanel::ArrangeChildren(const FGeometry& MyGeometry) {
  for (const TObjectPtr<UPanelSlot>& P : Slots) {
    const UCanvasPanelSlot* S = static_cast<const UCanvasPanelSlot*>(P.Get());
    if (!S || !S->Content) continue;
    const FVector2D Size = S->bAutoSize ? S->Content->GetDesiredSize(Unbounded) : S->Size;
    FGeometry G;
    G.Size = Size;
    // On a canvas 800 wide at X 0, an anchor of 0.5, a position of 10, a width of 100 and an
    // alignment of 0.5 give 0 + 400 + 10 - 50 = 360. The result is not clamped, so a child may lie
    // partly or wholly outside the canvas.
    G.Position = MyGeometry.Position + MyGeometry.Size * S->Anchors + S->Position - Size * S->Alignment;
    S->Content->Arrange(G);
  }
}

// ---- Grid -----------------------------------------------------------------------------------

UGridSlot* UGridPanel::AddChildToGrid(UWidget* Content, int32 InRow, int32 InColumn) {
  UGridSlot* S = static_cast<UGridSlot*>(AddChild(Content));
  if (S) {
    // The setters raise a negative index to 0, which the unsigned casts in MeasureCells and
    // ArrangeChildren count on.
    S->SetRow(InRow);
    S->SetColumn(InColumn);
  }
  return S;
}

void UGridPanel::MeasureCells(float AvailableWidth, TArray<float>& OutColumns, TArray<float>& OutRows) const {
  // Cells are bounded by the children present, so a far-off row or column index costs one
  // entry per child rather than one per index.
  OutColumns.clear();
  OutRows.clear();
  for (const TObjectPtr<UPanelSlot>& P : Slots) {
    const UGridSlot* S = static_cast<const UGridSlot*>(P.Get());
    if (!S || !S->Content) continue;
    // Cells are measured without a width limit, so AvailableWidth does not affect the result.
    const FVector2D Child = Padded(S->Content->GetDesiredSize(Unbounded), S->Padding);
    // Indexes above 4095 share the last row or column. ArrangeChildren applies the same cap and
    // skips the same slots, which keeps its reads of Columns[C] and Rows[R] in range.
    const std::size_t C = static_cast<std::size_t>(std::min(S->Column, 4095));
    const std::size_t R = static_cast<std::size_t>(std::min(S->Row, 4095));
    if (OutColumns.size() <= C) OutColumns.resize(C + 1, 0.f);
    if (OutRows.size() <= R) OutRows.resize(R + 1, 0.f);
    // Children in the same cell do not add up; the largest one counts. A row or column without
    // children stays 0 and takes no space.
    OutColumns[C] = std::max(OutColumns[C], static_cast<float>(Child.X));
    OutRows[R] = std::max(OutRows[R], static_cast<float>(Child.Y));
  }
}

FVector2D UGridPanel::ComputeDesiredSize(float AvailableWidth) const {
  TArray<float> Columns, Rows;
  MeasureCells(AvailableWidth, Columns, Rows);
  double W = 0.0, H = 0.0;
  for (float C : Columns) W += C;
  for (float R : Rows) H += R;
  return FVector2D(W, H);
}

void UGridPanel::ArrangeChildren(const FGeometry& MyGeometry) {
  TArray<float> Columns, Rows;
  MeasureCells(static_cast<float>(MyGeometry.Size.X), Columns, Rows);
  for (const TObjectPtr<UPanelSlot>& P : Slots) {
    const UGridSlot* S = static_cast<const UGridSlot*>(P.Get());
    if (!S || !S->Content) continue;
    const std::size_t C = static_cast<std::size_t>(std::min(S->Column, 4095));
    const std::size_t R = static_cast<std::size_t>(std::min(S->Row, 4095));
    double X = MyGeometry.Position.X, Y = MyGeometry.Position.Y;
    // A cell starts after the sum of the columns before it: with widths 50, 0 and 70, column 2
    // starts 50 from the left. Columns are not stretched, so spare width stays empty on the right.
    for (std::size_t I = 0; I < C; ++I) X += Columns[I];
    for (std::size_t I = 0; I < R; ++I) Y += Rows[I];
    const FGeometry Area{FVector2D(X, Y), FVector2D(Columns[C], Rows[R])};
    S->Content->Arrange(QD::UI::AlignChild(Area, S->Content->GetDesiredSize(Columns[C]), S->Padding,
                                           S->HorizontalAlignment, S->VerticalAlignment));
  }
}
