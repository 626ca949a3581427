#pragma once
// UWidget: the base of the retained widget tree. A widget has a visibility, an enabled state,
// an optional parent panel, a desired size computed from fixed font metrics, the geometry its
// parent arranged it at, and a paint step that adds it to a draw list.
//
// Layout runs top-down once per frame (UGameViewportSubsystem::LayoutAndPaint): a parent asks
// each child's desired size for the width it can offer (wrapping text needs it), then arranges
// the children; the painted elements follow the arrangement.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"
#include "Input/InputCoreTypes.h"
#include "UI/SlateTypes.h"

class UGameInstance;
class ULocalPlayer;
class UPanelWidget;
class UPanelSlot;
class UUserWidget;
class UGameViewportSubsystem;

// What an input handler did with an event: handled events stop travelling to the parents.
struct FReply {
  static FReply Handled() { return FReply(true); }
  static FReply Unhandled() { return FReply(false); }
  bool IsEventHandled() const { return bHandled; }

 private:
  explicit FReply(bool bInHandled) : bHandled(bInHandled) {}
  bool bHandled = false;
};

struct FKeyEvent {
  FKey Key;
  bool bShift = false;
  bool bCtrl = false;
  bool bAlt = false;
  bool bRepeat = false;
};

struct FPointerEvent {
  FVector2D ScreenPosition;
  FKey EffectingButton;  // "LeftMouseButton" for clicks; invalid for moves
  float WheelDelta = 0.f;
  bool bIsTouchEvent = false;
};

// Why the keyboard focus moved: a mouse press, focus navigation (Tab, arrows), a direct
// SetFocus, or focus being cleared.
enum class EFocusCause : uint8 { Mouse, Navigation, SetDirectly, Cleared };

struct FFocusEvent {
  FFocusEvent() = default;
  explicit FFocusEvent(EFocusCause InCause) : Cause(InCause) {}
  EFocusCause GetCause() const { return Cause; }

 private:
  EFocusCause Cause = EFocusCause::SetDirectly;
};

class UWidget : public UObject {
  QD_CLASS(UWidget, UObject)

  // ---- State ------------------------------------------------------------------------------
  ESlateVisibility GetVisibility() const { return Visibility; }
  virtual void SetVisibility(ESlateVisibility InVisibility);
  bool IsVisible() const { return IsVisibleForPaint(Visibility); }
  // Enabled and every parent enabled.
  bool GetIsEnabled() const;
  virtual void SetIsEnabled(bool bInIsEnabled) { bIsEnabled = bInIsEnabled; }
  FText GetToolTipText() const { return ToolTipText; }
  void SetToolTipText(const FText& InText) { ToolTipText = InText; }
  FLinearColor GetRenderOpacityColor() const;
  float GetRenderOpacity() const { return RenderOpacity; }
  void SetRenderOpacity(float InOpacity) { RenderOpacity = InOpacity; }

  // ---- Tree -------------------------------------------------------------------------------
  UPanelWidget* GetParent() const;
  UPanelSlot* GetSlot() const;
  void SetSlotInternal(UPanelSlot* InSlot);
  // Holders that are not panels (layer containers, list views) name themselves as parent.
  UWidget* GetLogicalParent() const { return static_cast<UWidget*>(LogicalParent.Get()); }
  void SetLogicalParentInternal(UWidget* InParent) { LogicalParent = InParent; }
  // Removes the widget from its parent panel; false when it has none.
  bool RemoveFromParent();
  // The user widget whose tree holds this widget (none for a widget outside any).
  UUserWidget* GetOwningUserWidget() const;
  // The game instance the widget was made for, through its outers.
  UGameInstance* GetGameInstance() const;
  ULocalPlayer* GetOwningLocalPlayer() const;
  // Children of this widget for traversal (panels, content widgets, user widgets' roots).
  virtual void GetChildWidgets(TArray<UWidget*>& OutChildren) const {}
  // Whether this widget or a widget below it is the one focused.
  bool HasKeyboardFocus() const;
  bool HasFocusedDescendants() const;
  bool IsAncestorOf(const UWidget* Other) const;
  // Gives keyboard focus to this widget (or, for a user widget, its desired focus target).
  virtual void SetFocus();
  // Lets go of what the widget holds for drawing (the toolkit holds nothing for its own kinds).
  virtual void ReleaseSlateResources(bool bReleaseChildren) {}
  // Only focusable widgets take focus (buttons, check boxes, editable text, lists).
  virtual bool SupportsKeyboardFocus() const { return bIsFocusable; }

  // ---- Layout -----------------------------------------------------------------------------
  // The size the widget asks for when offered AvailableWidth (infinity: as wide as it likes).
  FVector2D GetDesiredSize(float AvailableWidth) const;
  // Places the widget, then its children.
  void Arrange(const FGeometry& InGeometry);
  const FGeometry& GetCachedGeometry() const { return CachedGeometry; }
  FVector2D GetPaintSpaceSize() const { return CachedGeometry.Size; }
  // Adds the widget (when visible) and its children to the list, at Layer and above.
  // Returns the highest layer used.
  int32 Paint(FWidgetDrawList& OutList, int32 Layer) const;

  // ---- Input ------------------------------------------------------------------------------
  // The deepest hit-testable widget under the point, searching children drawn last first.
  virtual UWidget* FindWidgetUnderPoint(const FVector2D& Point);
  virtual FReply NativeOnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) { return FReply::Unhandled(); }
  virtual FReply NativeOnKeyChar(const FGeometry& Geometry, uint32 Character) { return FReply::Unhandled(); }
  virtual FReply NativeOnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) {
    return FReply::Unhandled();
  }
  virtual FReply NativeOnMouseButtonUp(const FGeometry& Geometry, const FPointerEvent& Event) {
    return FReply::Unhandled();
  }
  virtual FReply NativeOnMouseWheel(const FGeometry& Geometry, float WheelDelta) { return FReply::Unhandled(); }
  // Only the widget that takes or loses the focus hears, with the focus change's cause.
  virtual void NativeOnFocusReceived(const FFocusEvent& InFocusEvent) {}
  virtual void NativeOnFocusLost(const FFocusEvent& InFocusEvent) {}
  virtual void NativeOnMouseEnter() {}
  virtual void NativeOnMouseLeave() {}
  bool IsHovered() const { return bHovered; }
  void SetHoveredInternal(bool bInHovered);

  // The draw-list kind: the class name without its prefix letter.
  FName GetWidgetKind() const;

  // The style name painted into the draw list (None: the default).
  FName StyleName;
  FText ToolTipText;

 protected:
  // Overridables of layout and paint; the base arranges nothing and paints nothing.
  virtual FVector2D ComputeDesiredSize(float AvailableWidth) const { return FVector2D(0.0, 0.0); }
  virtual void ArrangeChildren(const FGeometry& MyGeometry) {}
  // Fills the element; return false to add nothing for this widget (children still paint).
  virtual bool PaintSelf(FWidgetDrawElement& Element) const { return false; }
  // Extra elements after the widget's own (rich-text runs, an open drop-down).
  virtual void PaintAfterSelf(FWidgetDrawList& OutList, int32 Layer) const {}
  virtual bool ShouldPaintChildren() const { return true; }
  UGameViewportSubsystem* GetViewport() const;

  ESlateVisibility Visibility = ESlateVisibility::Visible;
  bool bIsEnabled = true;
  bool bIsFocusable = false;
  float RenderOpacity = 1.f;

 private:
  // Desired size of the current layout pass (see QD::UI::FScopedLayoutPass).
  mutable FVector2D CachedDesiredSize;
  mutable float CachedAvailableWidth = 0.f;
  mutable uint32 CachedLayoutPass = 0;
  FWeakObjectPtr Slot;  // a UPanelSlot
  FWeakObjectPtr LogicalParent;
  FGeometry CachedGeometry;
  bool bHovered = false;
};

namespace QD::UI {
// While one is alive, desired sizes are computed once per widget and offered width: a layout
// pass changes no widget, and parents ask for their children's sizes more than once.
struct FScopedLayoutPass {
  FScopedLayoutPass();
  ~FScopedLayoutPass();
  FScopedLayoutPass(const FScopedLayoutPass&) = delete;
  FScopedLayoutPass& operator=(const FScopedLayoutPass&) = delete;
  uint32 Previous = 0;
};
// The panel holding the widget, or the user widget whose root it is.
UWidget* GetParentWidget(const UWidget* Widget);
}  // namespace QD::UI

// Creates a widget of Class (a subclass of T) inside Outer. Outer may be a game instance, a
// local player, a world or another widget; the widget finds its game instance through it.
UWidget* CreateWidgetOfClass(UObject* Outer, UClass* Class, FName Name = FName());
template <typename T>
T* NewWidget(UObject* Outer, FName Name = FName()) {
  return static_cast<T*>(CreateWidgetOfClass(Outer, T::StaticClass(), Name));
}
