/*
 * Implements what widgets share: upward walks through parents and outers, cached size measuring,
 * arranging, painting and hit testing. Parents describe where a widget is shown, while outers
 * describe what it was made for; enabled state and ancestry follow the former, game instance and
 * player the latter. In a frame, sizes are measured first, Arrange then stores the geometry, and
 * Paint and FindWidgetUnderPoint read that stored geometry, so both depend on an earlier Arrange.
 */
#include "UI/Widget.h"

#include <algorithm>
#include <cmath>

#include "Object/Class.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/PanelWidget.h"
#include "UI/UserWidget.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UWidget, UMG) {
  QD_FUNCTION(R, GetIsEnabled, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, SetIsEnabled, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, RemoveFromParent, FUNC_Native | FUNC_BlueprintCallable);
}

void UWidget::SetVisibility(ESlateVisibility InVisibility) { Visibility = InVisibility; }

bool UWidget::GetIsEnabled() const {
  // Computed on each call, so disabling a parent affects its whole subtree at once while each
  // child keeps its own flag for when the parent is enabled again.
  for (const UWidget* W = this; W; W = QD::UI::GetParentWidget(W)) {
    if (!W->bIsEnabled) return false;
  }
  return true;
}

FLinearColor UWidget::GetRenderOpacityColor() const { return FLinearColor(1.f, 1.f, 1.f, RenderOpacity); }

UPanelSlot* UWidget::GetSlot() const { return static_cast<UPanelSlot*>(Slot.Get()); }
void UWidget::SetSlotInternal(UPanelSlot* InSlot) { Slot = FWeakObjectPtr(InSlot); }

UPanelWidget* UWidget::GetParent() const {
  UPanelSlot* S = GetSlot();
  return S ? S->Parent.Get() : nullptr;
}

bool UWidget::RemoveFromParent() {
  // The panel comes first; the viewport is asked only for a widget without a panel slot, such as a
  // user widget added directly to the screen.
  if (UPanelWidget* Parent = GetParent()) return Parent->RemoveChild(this);
  if (UGameViewportSubsystem* Viewport = GetViewport()) return Viewport->RemoveWidget(this);
  return false;
}

UUserWidget* UWidget::GetOwningUserWidget() const {
  for (UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter()) {
    if (UUserWidget* User = Cast<UUserWidget>(Outer)) return User;
  }
  return nullptr;
}

UGameInstance* UWidget::GetGameInstance() const {
  for (UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter()) {
    if (UGameInstance* GI = Cast<UGameInstance>(Outer)) return GI;
    if (UWorld* World = Cast<UWorld>(Outer)) return World->GetGameInstance();
  }
  return nullptr;
}

ULocalPlayer* UWidget::GetOwningLocalPlayer() const {
  // The walk starts at the outer, so the nearest enclosing user widget that has a player wins.
  // Without a player on the way up, the game instance's first player is used.
  for (UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter()) {
    if (const UUserWidget* User = Cast<UUserWidget>(Outer)) {
      if (ULocalPlayer* Player = User->GetOwningLocalPlayer()) return Player;
    }
    if (ULocalPlayer* Player = Cast<ULocalPlayer>(Outer)) return Player;
  }
  UGameInstance* GI = GetGameInstance();
  return GI ? GI->GetFirstGamePlayer() : nullptr;
}

UGameViewportSubsystem* UWidget::GetViewport() const {
  return UGameInstance::GetSubsystem<UGameViewportSubsystem>(GetGameInstance());
}

bool UWidget::IsAncestorOf(const UWidget* Other) const {
  for (const UWidget* W = Other; W; W = QD::UI::GetParentWidget(W)) {
    if (W == this) return true;
  }
  return false;
}

bool UWidget::HasKeyboardFocus() const {
  const UGameViewportSubsystem* Viewport = GetViewport();
  return Viewport && Viewport->GetKeyboardFocusedWidget() == this;
}

bool UWidget::HasFocusedDescendants() const {
  const UGameViewportSubsystem* Viewport = GetViewport();
  // True also when this widget itself has the focus, since IsAncestorOf starts at the widget it is
  // given. With nothing focused it gets null and returns false.
  return Viewport && IsAncestorOf(Viewport->GetKeyboardFocusedWidget());
}

void UWidget::SetFocus() {
  if (UGameViewportSubsystem* Viewport = GetViewport()) Viewport->SetKeyboardFocus(this);
}

void UWidget::SetHoveredInternal(bool bInHovered) {
  // Repeated calls with the same state stop here, so enter and leave handlers run once per change.
  if (bHovered == bInHovered) return;
  bHovered = bInHovered;
  if (bHovered) {
    NativeOnMouseEnter();
  } else {
    NativeOnMouseLeave();
  }
}

namespace {
// The running layout pass; 0 outside one. Layout runs on the game thread only.
uint32 GLayoutPass = 0;
uint32 GLastLayoutPass = 0;
}  // namespace

QD::UI::FScopedLayoutPass::FScopedLayoutPass() : Previous(GLayoutPass) {
  // A nested pass keeps the outer pass's number and so shares its cached sizes. Zero means no
  // pass, so the counter skips it on wrapping: after 4294967295 comes 1.
  if (GLayoutPass == 0) GLayoutPass = ++GLastLayoutPass == 0 ? ++GLastLayoutPass : GLastLayoutPass;
}
QD::UI::FScopedLayoutPass::~FScopedLayoutPass() { GLayoutPass = Previous; }

FVector2D UWidget::GetDesiredSize(float AvailableWidth) const {
  if (!IsVisibleForLayout(Visibility)) return FVector2D(0.0, 0.0);
  // Each widget remembers one width only: asking for 200, 300 and 200 again in one pass computes
  // three times. Outside a pass the cache is neither read nor written, so changes to a widget show
  // immediately.
  if (GLayoutPass != 0 && CachedLayoutPass == GLayoutPass &&
      (CachedAvailableWidth == AvailableWidth || (std::isinf(CachedAvailableWidth) && std::isinf(AvailableWidth)))) {
    return CachedDesiredSize;
  }
  const FVector2D Size = ComputeDesiredSize(AvailableWidth);
  if (GLayoutPass != 0) {
    CachedDesiredSize = Size;
    CachedAvailableWidth = AvailableWidth;
    CachedLayoutPass = GLayoutPass;
  }
  return Size;
}

void UWidget::Arrange(const FGeometry& InGeometry) {
  // Stored even for a widget that takes no part in layout; its children are then not arranged and
  // keep their earlier geometry.
  CachedGeometry = InGeometry;
  if (IsVisibleForLayout(Visibility)) ArrangeChildren(InGeometry);
}

int32 UWidget::Paint(FWidgetDrawList& OutList, int32 Layer) const {
  if (!IsVisibleForPaint(Visibility)) return Layer;
  // Arranged to nothing (scrolled out of a scroll box or a list): not on the screen.
  if (CachedGeometry.Size.X <= 0.0 && CachedGeometry.Size.Y <= 0.0) return Layer;
  int32 MaxLayer = Layer;
  FWidgetDrawElement Element;
  Element.Kind = GetWidgetKind();
  Element.Name = GetFName();
  Element.Geometry = CachedGeometry;
  Element.Style = StyleName;
  Element.Layer = Layer;
  Element.bEnabled = GetIsEnabled();
  Element.bFocused = HasKeyboardFocus();
  if (PaintSelf(Element)) {
    // Applies to this widget's own element only: an alpha of 0.8 at opacity 0.5 becomes 0.4, and
    // children multiply by their own opacity alone.
    Element.Color.A *= RenderOpacity;
    Element.BackgroundColor.A *= RenderOpacity;
    OutList.Elements.push_back(std::move(Element));
  }
  PaintAfterSelf(OutList, Layer);
  if (!ShouldPaintChildren()) return MaxLayer;
  TArray<UWidget*> Children;
  GetChildWidgets(Children);
  for (UWidget* Child : Children) {
    // Each child starts above the highest layer its earlier siblings used, so later siblings cover
    // earlier subtrees. From layer 0, a first child at 1 with its own child at 2 puts the second
    // child at 3. A hidden child returns the layer it was given, which leaves a gap but keeps the
    // order.
    if (IsValid(Child)) MaxLayer = std::max(MaxLayer, Child->Paint(OutList, MaxLayer + 1));
  }
  return MaxLayer;
}

UWidget* UWidget::FindWidgetUnderPoint(const FVector2D& Point) {
  if (!IsVisibleForPaint(Visibility) || Visibility == ESlateVisibility::HitTestInvisible) return nullptr;
  // Children are searched only inside this widget's bounds, so a part of a child that sticks out
  // of its parent is not hit.
  if (!CachedGeometry.IsUnderLocation(Point)) return nullptr;
  if (AreChildrenHitTestable(Visibility) && ShouldPaintChildren()) {
    TArray<UWidget*> Children;
    GetChildWidgets(Children);
    for (auto It = Children.rbegin(); It != Children.rend(); ++It) {
      if (!IsValid(*It)) continue;
      if (UWidget* Hit = (*It)->FindWidgetUnderPoint(Point)) return Hit;
    }
  }
  return IsSelfHitTestable(Visibility) && CachedGeometry.IsUnderLocation(Point) ? this : nullptr;
}

FName UWidget::GetWidgetKind() const { return GetClass()->GetFName(); }

namespace QD::UI {
// Tries the panel, then the logical parent, then the user widget whose root this is. The last step
// lets upward walks cross from a nested tree into the one around it; a widget with none of the
// three ends the walk.
UWidget* GetParentWidget(const UWidget* Widget) {
  if (!Widget) return nullptr;
  if (UPanelWidget* Parent = Widget->GetParent()) return Parent;
  if (UWidget* Holder = Widget->GetLogicalParent()) return Holder;
  // The root of a user widget's tree has the user widget as its parent.
  if (UUserWidget* User = Widget->GetOwningUserWidget()) {
    if (User->GetRootWidget() == Widget) return User;
  }
  return nullptr;
}
}  // namespace QD::UI

UWidget* CreateWidgetOfClass(UObject* Outer, UClass* Class, FName Name) {
  if (!Outer || !Class || !Class->IsChildOf(UWidget::StaticClass()) || !Class->CanBeInstantiated()) return nullptr;
  UWidget* Widget = NewObject<UWidget>(Outer, Class, Name);
  // Builds a user widget's tree before the caller sees it, so its root and named widgets can be
  // looked up straight away.
  if (UUserWidget* User = Cast<UUserWidget>(Widget)) User->Initialize();
  return Widget;
}
