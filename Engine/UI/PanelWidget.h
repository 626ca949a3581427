#pragma once
// Panels: widgets that hold children in slots. The slot keeps the child's layout data (padding,
// alignment, size rule, canvas position, grid cell); each panel kind has its own slot class.
// Content widgets (border, size box, button) are panels of at most one child.

#include "Core/CoreMinimal.h"
#include <algorithm>

#include "Object/WeakObjectPtr.h"
#include "UI/Widget.h"

class UPanelWidget;

enum class ESlateSizeRule : uint8 { Automatic, Fill };
struct FSlateChildSize {
  float Value = 1.f;
  ESlateSizeRule SizeRule = ESlateSizeRule::Automatic;
  FSlateChildSize() = default;
  explicit FSlateChildSize(ESlateSizeRule InRule, float InValue = 1.f) : Value(InValue), SizeRule(InRule) {}
};

class UPanelSlot : public UObject {
  QD_CLASS(UPanelSlot, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  TWeakObjectPtr<UPanelWidget> Parent;
  TObjectPtr<UWidget> Content;

  // Used by the box, overlay, scroll box, grid and content slots.
  FMargin Padding;
  EHorizontalAlignment HorizontalAlignment = HAlign_Fill;
  EVerticalAlignment VerticalAlignment = VAlign_Fill;
  void SetPadding(const FMargin& In) { Padding = In; }
  void SetHorizontalAlignment(EHorizontalAlignment In) { HorizontalAlignment = In; }
  void SetVerticalAlignment(EVerticalAlignment In) { VerticalAlignment = In; }
};

class UVerticalBoxSlot : public UPanelSlot {
  QD_CLASS(UVerticalBoxSlot, UPanelSlot)
  FSlateChildSize Size;
  void SetSize(const FSlateChildSize& In) { Size = In; }
};
class UHorizontalBoxSlot : public UPanelSlot {
  QD_CLASS(UHorizontalBoxSlot, UPanelSlot)
  FSlateChildSize Size;
  void SetSize(const FSlateChildSize& In) { Size = In; }
};
class UOverlaySlot : public UPanelSlot {
  QD_CLASS(UOverlaySlot, UPanelSlot)
};
class UScrollBoxSlot : public UPanelSlot {
  QD_CLASS(UScrollBoxSlot, UPanelSlot)
};
class UGridSlot : public UPanelSlot {
  QD_CLASS(UGridSlot, UPanelSlot)
  int32 Row = 0;
  int32 Column = 0;
  void SetRow(int32 In) { Row = In < 0 ? 0 : In; }
  void SetColumn(int32 In) { Column = In < 0 ? 0 : In; }
};
// A canvas child sits at Anchors (fractions of the canvas) plus Position, its pivot at
// Alignment (fractions of its own size); with bAutoSize it takes its desired size, else Size.
class UCanvasPanelSlot : public UPanelSlot {
  QD_CLASS(UCanvasPanelSlot, UPanelSlot)
  FVector2D Anchors = FVector2D(0.0, 0.0);
  FVector2D Position = FVector2D(0.0, 0.0);
  FVector2D Size = FVector2D(100.0, 30.0);
  FVector2D Alignment = FVector2D(0.0, 0.0);
  bool bAutoSize = false;
  int32 ZOrder = 0;
  void SetPosition(const FVector2D& In) { Position = In; }
  void SetSize(const FVector2D& In) { Size = In; }
  void SetAnchors(const FVector2D& In) { Anchors = In; }
  void SetAlignment(const FVector2D& In) { Alignment = In; }
  void SetAutoSize(bool bIn) { bAutoSize = bIn; }
  void SetZOrder(int32 In) { ZOrder = In; }
};
class UBorderSlot : public UPanelSlot {
  QD_CLASS(UBorderSlot, UPanelSlot)
};

// Layout panels take no clicks themselves (their children do): by default they are
// SelfHitTestInvisible, so a panel over the screen does not hide what lies below it.
class UPanelWidget : public UWidget {
  QD_CLASS(UPanelWidget, UWidget)
  UPanelWidget();
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // Adds the child in a new slot at the end (a widget in another panel moves here). None when
  // the panel can hold no more children or the content is none.
  UPanelSlot* AddChild(UWidget* Content);
  bool RemoveChild(UWidget* Content);
  bool RemoveChildAt(int32 Index);
  void ClearChildren();
  int32 GetChildrenCount() const { return Num(Slots); }
  UWidget* GetChildAt(int32 Index) const;
  int32 GetChildIndex(const UWidget* Content) const;
  bool HasChild(const UWidget* Content) const { return GetChildIndex(Content) != INDEX_NONE; }
  TArray<UWidget*> GetAllChildren() const;
  const TArray<TObjectPtr<UPanelSlot>>& GetSlots() const { return Slots; }
  void GetChildWidgets(TArray<UWidget*>& OutChildren) const override;

 protected:
  virtual UClass* GetSlotClass() const { return UPanelSlot::StaticClass(); }
  virtual bool CanHaveMultipleChildren() const { return true; }
  // Called after a child joins or leaves (user widgets in the viewport construct or destruct).
  virtual void OnSlotAdded(UPanelSlot* InSlot) {}
  virtual void OnSlotRemoved(UPanelSlot* InSlot) {}

  TArray<TObjectPtr<UPanelSlot>> Slots;
};

namespace QD::UI {
// Places a child of DesiredSize inside Area after padding, by alignment.
FGeometry AlignChild(const FGeometry& Area, const FVector2D& DesiredSize, const FMargin& Padding,
                     EHorizontalAlignment HAlign, EVerticalAlignment VAlign);
}  // namespace QD::UI

// A panel of one child.
class UContentWidget : public UPanelWidget {
  QD_CLASS(UContentWidget, UPanelWidget)
  UContentWidget();
  UPanelSlot* SetContent(UWidget* Content);
  UWidget* GetContent() const { return GetChildAt(0); }
  UPanelSlot* GetContentSlot() const { return Slots.empty() ? nullptr : Slots[0].Get(); }

 protected:
  bool CanHaveMultipleChildren() const override { return false; }
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  void ArrangeChildren(const FGeometry& MyGeometry) override;
  // Extra room around the content (a border's padding), besides the slot's padding.
  virtual FMargin GetContentPadding() const { return FMargin(); }
};

// A box painted behind one child.
class UBorder : public UContentWidget {
  QD_CLASS(UBorder, UContentWidget)
  FLinearColor BrushColor = FLinearColor(0.1f, 0.1f, 0.12f, 1.f);
  FMargin Padding = FMargin(4.f, 2.f);
  EHorizontalAlignment HorizontalAlignment = HAlign_Fill;
  EVerticalAlignment VerticalAlignment = VAlign_Fill;
  void SetBrushColor(const FLinearColor& In) { BrushColor = In; }
  void SetPadding(const FMargin& In) { Padding = In; }

 protected:
  UClass* GetSlotClass() const override { return UBorderSlot::StaticClass(); }
  FMargin GetContentPadding() const override { return Padding; }
  void ArrangeChildren(const FGeometry& MyGeometry) override;
  bool PaintSelf(FWidgetDrawElement& Element) const override;
};

// Overrides its child's desired width or height (0: no override).
class USizeBox : public UContentWidget {
  QD_CLASS(USizeBox, UContentWidget)
  float WidthOverride = 0.f;
  float HeightOverride = 0.f;
  float MaxDesiredWidth = 0.f;
  void SetWidthOverride(float In) { WidthOverride = In; }
  void SetHeightOverride(float In) { HeightOverride = In; }
  void SetMaxDesiredWidth(float In) { MaxDesiredWidth = In; }

 protected:
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
};

// Children one below the other: automatic slots take their desired height, fill slots share
// what is left in proportion to their values.
class UVerticalBox : public UPanelWidget {
  QD_CLASS(UVerticalBox, UPanelWidget)
  UVerticalBoxSlot* AddChildToVerticalBox(UWidget* Content) { return static_cast<UVerticalBoxSlot*>(AddChild(Content)); }

 protected:
  UClass* GetSlotClass() const override { return UVerticalBoxSlot::StaticClass(); }
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  void ArrangeChildren(const FGeometry& MyGeometry) override;
};

class UHorizontalBox : public UPanelWidget {
  QD_CLASS(UHorizontalBox, UPanelWidget)
  UHorizontalBoxSlot* AddChildToHorizontalBox(UWidget* Content) {
    return static_cast<UHorizontalBoxSlot*>(AddChild(Content));
  }

 protected:
  UClass* GetSlotClass() const override { return UHorizontalBoxSlot::StaticClass(); }
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  void ArrangeChildren(const FGeometry& MyGeometry) override;
};

// Children over each other, each aligned in the whole area; later children paint on top.
class UOverlay : public UPanelWidget {
  QD_CLASS(UOverlay, UPanelWidget)
  UOverlaySlot* AddChildToOverlay(UWidget* Content) { return static_cast<UOverlaySlot*>(AddChild(Content)); }

 protected:
  UClass* GetSlotClass() const override { return UOverlaySlot::StaticClass(); }
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  void ArrangeChildren(const FGeometry& MyGeometry) override;
};

// A vertical list of children moved up by the scroll offset; children wholly outside the box
// are not painted.
class UScrollBox : public UPanelWidget {
  QD_CLASS(UScrollBox, UPanelWidget)
  float GetScrollOffset() const { return ScrollOffset; }
  // Clamped to [0, GetScrollOffsetOfEnd()] of the last layout.
  void SetScrollOffset(float NewOffset);
  float GetScrollOffsetOfEnd() const { return std::max(0.f, ContentHeight - ViewHeight); }
  void ScrollToStart() { SetScrollOffset(0.f); }
  void ScrollToEnd() { bScrollToEndPending = true; SetScrollOffset(GetScrollOffsetOfEnd()); }
  // Pixels a wheel notch moves.
  float WheelScrollMultiplier = 48.f;
  FReply NativeOnMouseWheel(const FGeometry& Geometry, float WheelDelta) override;

 protected:
  UClass* GetSlotClass() const override { return UScrollBoxSlot::StaticClass(); }
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  void ArrangeChildren(const FGeometry& MyGeometry) override;
  float ScrollOffset = 0.f;
  float ContentHeight = 0.f;
  float ViewHeight = 0.f;
  bool bScrollToEndPending = false;
};

class UCanvasPanel : public UPanelWidget {
  QD_CLASS(UCanvasPanel, UPanelWidget)
  UCanvasPanelSlot* AddChildToCanvas(UWidget* Content) { return static_cast<UCanvasPanelSlot*>(AddChild(Content)); }
  void GetChildWidgets(TArray<UWidget*>& OutChildren) const override;  // by z-order, then order added

 protected:
  UClass* GetSlotClass() const override { return UCanvasPanelSlot::StaticClass(); }
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  void ArrangeChildren(const FGeometry& MyGeometry) override;
};

// Rows and columns as wide and high as their largest cell.
class UGridPanel : public UPanelWidget {
  QD_CLASS(UGridPanel, UPanelWidget)
  UGridSlot* AddChildToGrid(UWidget* Content, int32 InRow = 0, int32 InColumn = 0);

 protected:
  UClass* GetSlotClass() const override { return UGridSlot::StaticClass(); }
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  void ArrangeChildren(const FGeometry& MyGeometry) override;

 private:
  void MeasureCells(float AvailableWidth, TArray<float>& OutColumns, TArray<float>& OutRows) const;
};
