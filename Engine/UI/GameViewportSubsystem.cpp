/*
 * Holds the root widgets shown on a game instance's screen, draws them and routes input to them.
 * Each tick updates the user widgets, then arranges and paints the roots in z-order; hit tests and
 * clicks rely on the geometry cached by that pass. Keys start at the focused widget and mouse
 * events at the widget under the pointer, and both climb through the parents until one handles
 * them. Focus, hover and press are weak references shared by these paths, and suspend tokens block
 * new routing while one is held.
 */
#include "UI/GameViewportSubsystem.h"

#include <algorithm>

#include "Object/Class.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "UI/CommonActivatableWidget.h"
#include "UI/NavigationConfig.h"
#include "UI/UserWidget.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/Ticker.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogViewport, Log, All)

QD_IMPLEMENT_CLASS(UGameViewportSubsystem, UMG) {}

namespace {
const FName ShiftName("Shift"), CtrlName("Control"), AltName("Alt");
// Left and right keys share one name, so either sets the same flag in a key event. Other keys give
// the empty name, which callers read as "not a modifier".
FName ModifierOf(const FKey& Key) {
  if (Key == EKeys::LeftShift || Key == EKeys::RightShift) return ShiftName;
  if (Key == EKeys::LeftControl || Key == EKeys::RightControl) return CtrlName;
  if (Key == EKeys::LeftAlt || Key == EKeys::RightAlt) return AltName;
  return FName();
}
}  // namespace

void UGameViewportSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  TickerHandle = FTSTicker::GetCoreTicker().AddTicker(
      FTickerDelegate::CreateUObject(this, &UGameViewportSubsystem::TickViewport), 0.f);
}

void UGameViewportSubsystem::Deinitialize() {
  // Stopping the ticker first means no tick can lay out a viewport that is being emptied.
  FTSTicker::GetCoreTicker().RemoveTicker(TickerHandle);
  TickerHandle.Reset();
  bTearingDown = true;
  RemoveAllWidgets();
  Super::Deinitialize();
}

void UGameViewportSubsystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // Reporting the entries keeps a root widget alive while it is on the viewport, even if nothing
  // else refers to it.
  for (const FViewportEntry& Entry : Entries) Collector.AddReferencedObject(Entry.Widget);
  Collector.AddReferencedObject(ViewportConsole);
}

// The nearest outer object of a known kind decides, and the walk stops there even if its game
// instance has no viewport. The context's own world is tried only when no such object is found.
UGameViewportSubsystem* UGameViewportSubsystem::Get(const UObject* WorldContextObject) {
  for (const UObject* O = WorldContextObject; O; O = O->GetOuter()) {
    if (const UGameInstance* GI = Cast<UGameInstance>(O)) return GI->GetSubsystem<UGameViewportSubsystem>();
    if (const UWidget* W = Cast<UWidget>(O)) return UGameInstance::GetSubsystem<UGameViewportSubsystem>(W->GetGameInstance());
    if (const ULocalPlayer* P = Cast<ULocalPlayer>(O)) return UGameInstance::GetSubsystem<UGameViewportSubsystem>(P->GetGameInstance());
    if (const UWorld* World = Cast<UWorld>(O)) return UGameInstance::GetSubsystem<UGameViewportSubsystem>(World->GetGameInstance());
  }
  if (WorldContextObject) {
    if (UWorld* World = WorldContextObject->GetWorld()) {
      return UGameInstance::GetSubsystem<UGameViewportSubsystem>(World->GetGameInstance());
    }
  }
  return nullptr;
}

bool UGameViewportSubsystem::AddWidget(UWidget* Widget, int32 ZOrder) { return AddWidgetForPlayer(Widget, nullptr, ZOrder); }

bool UGameViewportSubsystem::AddWidgetForPlayer(UWidget* Widget, ULocalPlayer* Player, int32 ZOrder) {
  if (!IsValid(Widget)) return false;
  for (FViewportEntry& Entry : Entries) {
    if (Entry.Widget.Get() == Widget) {
      // Adding a widget twice only changes its z-order; it keeps its place among equals and gets
      // no second added notice.
      Entry.ZOrder = ZOrder;
      return true;
    }
  }
  // A widget is either a root or a child, so it leaves its old parent before it becomes an entry.
  if (Widget->GetParent()) Widget->RemoveFromParent();
  Entries.push_back({Widget, Player, ZOrder, NextOrder++});
  QD::UI::NotifyAddedToTree(Widget);
  return true;
}

bool UGameViewportSubsystem::RemoveWidget(UWidget* Widget) {
  auto It = std::find_if(Entries.begin(), Entries.end(), [Widget](const FViewportEntry& E) { return E.Widget.Get() == Widget; });
  if (It == Entries.end()) return false;
  // The entry goes before the notices below, so handlers that ask already see the widget as not
  // added. Focus inside it is cleared while the widget has not yet been told of its removal.
  Entries.erase(It);
  if (Widget) {
    if (Widget->IsAncestorOf(FocusedWidget.Get())) ClearKeyboardFocus();
    QD::UI::NotifyRemovedFromTree(Widget);
  }
  return true;
}

void UGameViewportSubsystem::RemoveAllWidgets() {
  // The list is read afresh on each pass because removal notices may change it; iterators would
  // not survive that.
  while (!Entries.empty()) {
    UWidget* Widget = Entries.back().Widget.Get();
    if (!RemoveWidget(Widget)) Entries.pop_back();
  }
}

bool UGameViewportSubsystem::IsWidgetAdded(const UWidget* Widget) const {
  // Without this check a null argument would match an entry whose widget is null.
  if (!Widget) return false;
  for (const FViewportEntry& Entry : Entries) {
    if (Entry.Widget.Get() == Widget) return true;
  }
  return false;
}

TArray<UWidget*> UGameViewportSubsystem::GetWidgets() const {
  TArray<const FViewportEntry*> Sorted;
  for (const FViewportEntry& Entry : Entries) {
    if (IsValid(Entry.Widget.Get())) Sorted.push_back(&Entry);
  }
  // Lower z-order comes first and insertion order breaks ties, so the last widget is the topmost.
  // Widgets added as A with z 10, then B and C with z 0, come out as B, C, A. The order counter
  // makes the result definite even though std::sort is not stable.
  std::sort(Sorted.begin(), Sorted.end(), [](const FViewportEntry* A, const FViewportEntry* B) {
    return A->ZOrder != B->ZOrder ? A->ZOrder < B->ZOrder : A->Order < B->Order;
  });
  TArray<UWidget*> Out;
  for (const FViewportEntry* Entry : Sorted) Out.push_back(Entry->Widget.Get());
  return Out;
}

void UGameViewportSubsystem::SetViewportSize(FIntPoint InSize) {
  // Both sides stay within 1 to 8192, so (0, 10000) becomes (1, 8192) and the layout never gets an
  // empty screen.
  ViewportSize = FIntPoint(std::clamp(InSize.X, 1, 8192), std::clamp(InSize.Y, 1, 8192));
}

bool UGameViewportSubsystem::TickViewport(float DeltaTime) {
  Tick(DeltaTime);
  return true;
}

void UGameViewportSubsystem::Tick(float DeltaTime) {
  // Tick a snapshot: a widget's tick may add or remove widgets.
  TArray<TWeakObjectPtr<UUserWidget>> Users;
  for (UWidget* Root : GetWidgets()) {
    QD::UI::ForEachWidget(Root, [&Users](UWidget* W) {
      if (UUserWidget* User = Cast<UUserWidget>(W); User && User->IsConstructed() && User->IsVisible()) Users.emplace_back(User);
    });
  }
  // Children before their parents, as a parent's tick may read what its children did.
  for (auto It = Users.rbegin(); It != Users.rend(); ++It) {
    // The weak pointer skips a widget that an earlier tick in this pass destroyed.
    if (UUserWidget* User = It->Get()) User->TickWidget(DeltaTime);
  }
  // Layout follows the ticks so that the painted frame shows what they changed.
  LayoutAndPaint();
}

const FWidgetDrawList& UGameViewportSubsystem::LayoutAndPaint() {
  DrawList.Reset();
  const QD::UI::FScopedLayoutPass Pass;
  const FGeometry Screen{FVector2D(0.0, 0.0), FVector2D(ViewportSize.X, ViewportSize.Y)};
  int32 Layer = 0;
  for (UWidget* Root : GetWidgets()) {
    Root->Arrange(Screen);
    // The next root starts one layer above the value this one returned: if Paint returns 4, the
    // next begins at 5.
    Layer = Root->Paint(DrawList, Layer) + 1;
  }
  return DrawList;
}

// Focus goes to the first visible, enabled, focusable widget found in the given tree. If there is
// none the current focus stays and the result is false; if it already has focus the result is true
// and no events are sent.
bool UGameViewportSubsystem::SetKeyboardFocus(UWidget* Widget, EFocusCause Cause) {
  UWidget* Target = nullptr;
  if (IsValid(Widget)) {
    QD::UI::ForEachWidget(Widget, [&Target](UWidget* W) {
      if (!Target && W->SupportsKeyboardFocus() && W->IsVisible() && W->GetIsEnabled()) Target = W;
    });
  }
  if (!Target) return false;
  UWidget* Old = FocusedWidget.Get();
  if (Old == Target) return true;
  // Focus is recorded before the old widget hears of its loss, so its handler sees the new state
  // and any change it makes is not overwritten.
  FocusedWidget = Target;
  const FFocusEvent Event(Cause);
  if (Old) Old->NativeOnFocusLost(Event);
  // The old widget's handler may have moved focus again.
  if (FocusedWidget.Get() == Target) Target->NativeOnFocusReceived(Event);
  return true;
}

void UGameViewportSubsystem::ClearKeyboardFocus(EFocusCause Cause) {
  UWidget* Old = FocusedWidget.Get();
  // Cleared before the handler runs, so focus that the handler sets elsewhere stays.
  FocusedWidget = nullptr;
  if (Old) Old->NativeOnFocusLost(FFocusEvent(Cause));
}

// Different tokens hold input independently; routing resumes once the last one is erased.
bool UGameViewportSubsystem::CanRoute() const { return SuspendTokens.empty(); }

FKeyEvent UGameViewportSubsystem::MakeKeyEvent(const FKey& Key, bool bRepeat) const {
  FKeyEvent Event;
  Event.Key = Key;
  Event.bShift = HeldModifiers.contains(ShiftName);
  Event.bCtrl = HeldModifiers.contains(CtrlName);
  Event.bAlt = HeldModifiers.contains(AltName);
  Event.bRepeat = bRepeat;
  return Event;
}

bool UGameViewportSubsystem::RouteKey(const std::function<FReply(UWidget*)>& Handler) {
  for (UWidget* W = FocusedWidget.Get(); W; W = QD::UI::GetParentWidget(W)) {
    if (!IsValid(W)) break;
    if (Handler(W).IsEventHandled()) return true;
  }
  return false;
}

// Keys are offered in a fixed order: pre-processors, the console, the focused widget and its
// parents, then focus navigation. The first to handle the key ends the chain.
bool UGameViewportSubsystem::ProcessKeyDownEvent(const FKey& Key, bool bRepeat) {
  if (!CanRoute() || !Key.IsValid()) return false;
  if (const FName Modifier = ModifierOf(Key); !Modifier.IsNone()) {
    // Modifiers are only recorded for later events; by themselves they reach neither
    // pre-processors nor widgets.
    HeldModifiers.insert(Modifier);
    return false;
  }
  const FKeyEvent Event = MakeKeyEvent(Key, bRepeat);
  // A copy: a pre-processor may add or remove pre-processors.
  const auto PreProcessors = KeyDownPreProcessors;
  for (const auto& [Handle, PreProcessor] : PreProcessors) {
    if (PreProcessor && PreProcessor(Event)) return true;
  }
  if (ViewportConsole && ViewportConsole->InputKey(Key)) return true;
  if (RouteKey([&Event](UWidget* W) { return W->NativeOnKeyDown(W->GetCachedGeometry(), Event); })) return true;
  return NavigateFocus(Event);
}

bool UGameViewportSubsystem::IsControlDown() const { return HeldModifiers.contains(CtrlName); }

int32 UGameViewportSubsystem::AddKeyDownPreProcessor(FKeyDownPreProcessor PreProcessor) {
  // The counter only climbs, so the handle of a removed entry does not come to mean a later one.
  const int32 Handle = ++NextPreProcessorHandle;
  KeyDownPreProcessors.emplace_back(Handle, std::move(PreProcessor));
  return Handle;
}

void UGameViewportSubsystem::RemoveKeyDownPreProcessor(int32 Handle) {
  std::erase_if(KeyDownPreProcessors, [Handle](const auto& Entry) { return Entry.first == Handle; });
}

bool UGameViewportSubsystem::NavigateFocus(const FKeyEvent& Event) {
  const FNavigationConfig& Config = *FSlateApplication::Get().GetNavigationConfig();
  int32 Step = 0;
  if (Event.Key == EKeys::Tab && Config.bTabNavigation) Step = Event.bShift ? -1 : 1;
  if (Config.bKeyNavigation && (Event.Key == EKeys::Down || Event.Key == EKeys::Right)) Step = 1;
  if (Config.bKeyNavigation && (Event.Key == EKeys::Up || Event.Key == EKeys::Left)) Step = -1;
  if (Step == 0) return false;
  // Focusable widgets on the screen in paint order; a modal widget keeps focus inside itself.
  UWidget* Scope = nullptr;
  for (UWidget* W = FocusedWidget.Get(); W; W = QD::UI::GetParentWidget(W)) {
    // The loop runs on to the root, so with nested modal widgets the outermost one sets the scope.
    if (const UCommonActivatableWidget* A = Cast<UCommonActivatableWidget>(W); A && A->bIsModal) Scope = W;
  }
  TArray<UWidget*> Candidates;
  auto Collect = [&Candidates](UWidget* W) {
    // User widgets are left out as containers, and a zero width drops widgets that have no room on
    // the screen.
    if (W->SupportsKeyboardFocus() && W->IsVisible() && W->GetIsEnabled() && !Cast<UUserWidget>(W) &&
        W->GetCachedGeometry().Size.X > 0.0) {
      Candidates.push_back(W);
    }
  };
  if (Scope) {
    QD::UI::ForEachWidget(Scope, Collect);
  } else {
    for (UWidget* Root : GetWidgets()) QD::UI::ForEachWidget(Root, Collect);
  }
  if (Candidates.empty()) return false;
  const int32 Count = Num(Candidates);
  const auto Found = std::find(Candidates.begin(), Candidates.end(), FocusedWidget.Get());
  // Adding Count before the modulo keeps a backward step from going negative: from index 0 of 3,
  // step -1 gives (0 - 1 + 3) % 3 = 2. When focus is not among the candidates, forward starts at
  // the first and backward at the last.
  int32 Next = Found == Candidates.end() ? (Step > 0 ? 0 : Count - 1)
                                         : static_cast<int32>((Found - Candidates.begin() + Step + Count) % Count);
  SetKeyboardFocus(Candidates[static_cast<std::size_t>(Next)], EFocusCause::Navigation);
  return true;
}

bool UGameViewportSubsystem::ProcessKeyUpEvent(const FKey& Key) {
  // Releases are taken even while input is suspended, so a modifier let go during that time does
  // not stay held.
  if (const FName Modifier = ModifierOf(Key); !Modifier.IsNone()) HeldModifiers.erase(Modifier);
  return false;
}

bool UGameViewportSubsystem::ProcessKeyCharEvent(uint32 Character) {
  if (!CanRoute()) return false;
  if (ViewportConsole && ViewportConsole->InputChar(Character)) return true;
  return RouteKey([Character](UWidget* W) { return W->NativeOnKeyChar(W->GetCachedGeometry(), Character); });
}

UWidget* UGameViewportSubsystem::FindWidgetUnderPoint(const FVector2D& ScreenPosition) const {
  const TArray<UWidget*> Roots = GetWidgets();
  // Roots are in paint order, so going backwards tests the topmost first.
  for (auto It = Roots.rbegin(); It != Roots.rend(); ++It) {
    if (UWidget* Hit = (*It)->FindWidgetUnderPoint(ScreenPosition)) return Hit;
  }
  return nullptr;
}

void UGameViewportSubsystem::ProcessMouseMoveEvent(const FVector2D& ScreenPosition) {
  if (!CanRoute()) return;
  UWidget* Hit = FindWidgetUnderPoint(ScreenPosition);
  // Every widget on the path from the hit widget up is hovered.
  TArray<UWidget*> NowHovered;
  for (UWidget* W = Hit; W; W = QD::UI::GetParentWidget(W)) NowHovered.push_back(W);
  // Only widgets that left the path are unhovered. Moving between two buttons in one panel leaves
  // the panel hovered throughout.
  for (UWidget* W = HoveredWidget.Get(); W; W = QD::UI::GetParentWidget(W)) {
    if (!Contains(NowHovered, W)) W->SetHoveredInternal(false);
  }
  for (UWidget* W : NowHovered) W->SetHoveredInternal(true);
  HoveredWidget = Hit;
}

bool UGameViewportSubsystem::ProcessMouseButtonDownEvent(const FVector2D& ScreenPosition, const FKey& Button) {
  if (!CanRoute()) return false;
  // Hover is brought up to date first, as a press may come without a move to that point.
  ProcessMouseMoveEvent(ScreenPosition);
  FPointerEvent Event{ScreenPosition, Button, 0.f};
  UWidget* Hit = FindWidgetUnderPoint(ScreenPosition);
  // A press moves focus to the first focusable widget on the path (or clears it).
  UWidget* Focusable = nullptr;
  for (UWidget* W = Hit; W && !Focusable; W = QD::UI::GetParentWidget(W)) {
    if (W->SupportsKeyboardFocus() && W->GetIsEnabled()) Focusable = W;
  }
  // Focus moves before the press is delivered, so a press handler that sets focus itself has the
  // last word.
  if (Focusable) {
    SetKeyboardFocus(Focusable, EFocusCause::Mouse);
  } else {
    ClearKeyboardFocus(EFocusCause::Mouse);
  }
  for (UWidget* W = Hit; W; W = QD::UI::GetParentWidget(W)) {
    if (W->NativeOnMouseButtonDown(W->GetCachedGeometry(), Event).IsEventHandled()) {
      PressedWidget = W;
      return true;
    }
  }
  PressedWidget = nullptr;
  return false;
}

bool UGameViewportSubsystem::ProcessMouseButtonUpEvent(const FVector2D& ScreenPosition, const FKey& Button) {
  if (!CanRoute()) return false;
  FPointerEvent Event{ScreenPosition, Button, 0.f};
  // The widget that took the press gets the release, wherever the pointer is now.
  if (UWidget* Pressed = PressedWidget.Get()) {
    // Cleared before the call, so one press gets one release and the handler may change the state
    // freely.
    PressedWidget = nullptr;
    return Pressed->NativeOnMouseButtonUp(Pressed->GetCachedGeometry(), Event).IsEventHandled();
  }
  for (UWidget* W = FindWidgetUnderPoint(ScreenPosition); W; W = QD::UI::GetParentWidget(W)) {
    if (W->NativeOnMouseButtonUp(W->GetCachedGeometry(), Event).IsEventHandled()) return true;
  }
  return false;
}

bool UGameViewportSubsystem::ProcessMouseWheelEvent(const FVector2D& ScreenPosition, float WheelDelta) {
  if (!CanRoute()) return false;
  for (UWidget* W = FindWidgetUnderPoint(ScreenPosition); W; W = QD::UI::GetParentWidget(W)) {
    if (W->NativeOnMouseWheel(W->GetCachedGeometry(), WheelDelta).IsEventHandled()) return true;
  }
  return false;
}

// Sends a full stroke with modifiers pressed first and released last, so the key's event carries
// their flags. The result is that of the key press alone.
bool UGameViewportSubsystem::PressKey(const FKey& Key, bool bShift, bool bCtrl, bool bAlt) {
  if (bShift) ProcessKeyDownEvent(EKeys::LeftShift);
  if (bCtrl) ProcessKeyDownEvent(EKeys::LeftControl);
  if (bAlt) ProcessKeyDownEvent(EKeys::LeftAlt);
  const bool bHandled = ProcessKeyDownEvent(Key);
  ProcessKeyUpEvent(Key);
  if (bAlt) ProcessKeyUpEvent(EKeys::LeftAlt);
  if (bCtrl) ProcessKeyUpEvent(EKeys::LeftControl);
  if (bShift) ProcessKeyUpEvent(EKeys::LeftShift);
  return bHandled;
}

void UGameViewportSubsystem::TypeText(const FString& Text) {
  for (std::size_t I = 0; I < Text.size();) {
    const unsigned char Lead = static_cast<unsigned char>(Text[I]);
    // The lead byte of a UTF-8 sequence gives its length, and the mask keeps its payload bits. For
    // bytes C3 A9 the length is 2, C3 & 1F is 3, and (3 << 6) | 29 is E9, the code of é. A byte
    // that fits no lead pattern is sent as a single character.
    const int32 Length = Lead < 0x80 ? 1 : (Lead >> 5) == 0x6 ? 2 : (Lead >> 4) == 0xE ? 3 : (Lead >> 3) == 0x1E ? 4 : 1;
    uint32 Code = Length == 1 ? Lead : Lead & (0x7F >> Length);
    // The bound on the text size stops a sequence cut off at the end from reading past it.
    for (int32 K = 1; K < Length && I + static_cast<std::size_t>(K) < Text.size(); ++K) {
      Code = (Code << 6) | (static_cast<unsigned char>(Text[I + static_cast<std::size_t>(K)]) & 0x3F);
    }
    I += static_cast<std::size_t>(Length);
    ProcessKeyCharEvent(Code);
  }
}

bool UGameViewportSubsystem::ClickAt(const FVector2D& ScreenPosition) {
  const bool bDown = ProcessMouseButtonDownEvent(ScreenPosition);
  // The release is sent whatever the press returned, so the two calls must not be folded into one
  // short-circuiting expression.
  const bool bUp = ProcessMouseButtonUpEvent(ScreenPosition);
  return bDown || bUp;
}

bool UGameViewportSubsystem::ClickWidget(const UWidget* Widget) {
  if (!Widget) return false;
  // Layout runs first so that the cached geometry is current even if no tick has happened since
  // the last change.
  LayoutAndPaint();
  const FGeometry& G = Widget->GetCachedGeometry();
  if (G.Size.X <= 0.0 || G.Size.Y <= 0.0) return false;
  // Aims at the centre: position (100, 50) with size (40, 20) gives (120, 60). The click goes
  // through the normal hit test, so a widget covering that point receives it instead.
  return ClickAt(FVector2D(G.Position.X + G.Size.X / 2.0, G.Position.Y + G.Size.Y / 2.0));
}

void UGameViewportSubsystem::SuspendInput(FName Token) {
  // The empty name is refused, so a caller without a token cannot block input.
  if (!Token.IsNone()) SuspendTokens.insert(Token);
}

void UGameViewportSubsystem::ResumeInput(FName Token) { SuspendTokens.erase(Token); }
