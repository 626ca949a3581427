#include "UI/MenuAnchor.h"

#include <algorithm>
#include <limits>

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "UI/GameViewportSubsystem.h"
#include "UI/UserWidget.h"

QD_IMPLEMENT_CLASS(UMenuAnchor, UMG) {
  QD_PROPERTY(R, MenuClass);
  QD_PROPERTY(R, OnGetUserMenuContentEvent);
}

namespace {
// Menus open over everything else on the screen.
constexpr int32 MenuZOrder = 100000;
}  // namespace

void UMenuAnchor::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(MenuWidget);
  Collector.AddReferencedObject(MenuHost);
}

void UMenuAnchor::Open(bool bFocusMenu) {
  if (IsOpen()) return;
  UGameViewportSubsystem* Viewport = GetViewport();
  if (!Viewport) return;
  UWidget* Menu = nullptr;
  if (OnGetUserMenuContentEvent.IsBound()) {
    Menu = OnGetUserMenuContentEvent.Execute();
  } else if (UClass* Class = MenuClass.Get()) {
    Menu = CreateWidget(this, Class);
  }
  if (!IsValid(Menu)) return;
  // The menu lives in a screen layer of its own, as a pop-up window does: it is not clipped by
  // the anchor's parents and takes the pointer over them.
  MenuHost = NewObject<UCanvasPanel>(this, FName("MenuAnchorHost"));
  UCanvasPanelSlot* Slot = MenuHost->AddChildToCanvas(Menu);
  Slot->SetAutoSize(true);
  MenuWidget = Menu;
  PlaceMenu();
  Viewport->AddWidget(MenuHost, MenuZOrder);
  if (bFocusMenu) Viewport->SetKeyboardFocus(Menu);
  OnMenuOpenChanged.Broadcast(true);
}

void UMenuAnchor::Close() {
  if (!MenuWidget) return;
  if (UGameViewportSubsystem* Viewport = GetViewport(); Viewport && MenuHost) Viewport->RemoveWidget(MenuHost);
  MenuHost = nullptr;
  MenuWidget = nullptr;
  OnMenuOpenChanged.Broadcast(false);
}

void UMenuAnchor::ToggleOpen(bool bFocusOnOpen) {
  if (IsOpen()) {
    Close();
  } else {
    Open(bFocusOnOpen);
  }
}

void UMenuAnchor::PlaceMenu() {
  UPanelSlot* Slot = MenuWidget ? MenuWidget->GetSlot() : nullptr;
  auto* CanvasSlot = Cast<UCanvasPanelSlot>(Slot);
  if (!CanvasSlot) return;
  const FGeometry& Geometry = GetCachedGeometry();
  // Below the anchor, moved left as far as it must to stay on the screen.
  double X = Geometry.Position.X;
  if (const UGameViewportSubsystem* Viewport = GetViewport()) {
    const double Width = MenuWidget->GetDesiredSize(std::numeric_limits<float>::infinity()).X;
    X = std::max(0.0, std::min(X, static_cast<double>(Viewport->GetViewportSize().X) - Width));
  }
  CanvasSlot->SetPosition(FVector2D(X, Geometry.Position.Y + Geometry.Size.Y));
}

void UMenuAnchor::ArrangeChildren(const FGeometry& MyGeometry) {
  Super::ArrangeChildren(MyGeometry);
  PlaceMenu();
}

void UMenuAnchor::BeginDestroy() {
  Close();
  Super::BeginDestroy();
}
