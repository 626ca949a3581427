#pragma once
// The game's screen: the widgets added to the viewport (in z-order), the keyboard focus, the
// hovered widget, the clipboard, and the entry points through which input reaches widgets.
// Tests and the headless program inject keys, characters and the mouse here; an input layer
// feeds the same calls.
//
// One per game instance, so server and client game instances in one process keep separate
// screens. LayoutAndPaint lays out every added widget over the whole viewport and paints the
// draw list; the engine frame runs it once (after ticking the constructed user widgets).

#include <functional>

#include "Core/CoreMinimal.h"
#include "Core/Math/IntPoint.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "UI/Console.h"
#include "UI/SlateTypes.h"
#include "UI/Widget.h"
#include "World/GameInstanceSubsystem.h"

class ULocalPlayer;
class UWidget;

class UGameViewportSubsystem : public UGameInstanceSubsystem {
  QD_CLASS(UGameViewportSubsystem, UGameInstanceSubsystem)
  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  static UGameViewportSubsystem* Get(const UObject* WorldContextObject);

  // ---- Widgets ----------------------------------------------------------------------------
  // A widget already added only changes its z-order. Adding constructs it (and its user widgets).
  bool AddWidget(UWidget* Widget, int32 ZOrder = 0);
  bool AddWidgetForPlayer(UWidget* Widget, ULocalPlayer* Player, int32 ZOrder = 0);
  bool RemoveWidget(UWidget* Widget);
  bool IsWidgetAdded(const UWidget* Widget) const;
  // Added widgets in paint order (z-order, then order added).
  TArray<UWidget*> GetWidgets() const;
  void RemoveAllWidgets();

  // True while the screen is being taken down with its game instance.
  bool IsTearingDown() const { return bTearingDown; }

  FIntPoint GetViewportSize() const { return ViewportSize; }
  // At least 1x1 and at most 8192x8192.
  void SetViewportSize(FIntPoint InSize);

  // ---- Frame ------------------------------------------------------------------------------
  // Ticks constructed user widgets, lays out and paints; the draw list stays until the next call.
  void Tick(float DeltaTime);
  const FWidgetDrawList& LayoutAndPaint();
  const FWidgetDrawList& GetDrawList() const { return DrawList; }

  // ---- Focus ------------------------------------------------------------------------------
  UWidget* GetKeyboardFocusedWidget() const { return FocusedWidget.Get(); }
  // Focuses the widget, or the first focusable widget at or below it; false when none is.
  bool SetKeyboardFocus(UWidget* Widget, EFocusCause Cause = EFocusCause::SetDirectly);
  void ClearKeyboardFocus(EFocusCause Cause = EFocusCause::Cleared);

  // ---- Input ------------------------------------------------------------------------------
  // Each returns whether a widget handled the event. Keys and characters go to the focused
  // widget, then up its parents (keys nobody takes may move the focus: NavigationConfig.h); mouse events to the widget under the pointer, then up.
  // While input is suspended every event is dropped.
  bool ProcessKeyDownEvent(const FKey& Key, bool bRepeat = false);
  bool ProcessKeyUpEvent(const FKey& Key);
  bool ProcessKeyCharEvent(uint32 Character);
  void ProcessMouseMoveEvent(const FVector2D& ScreenPosition);
  bool ProcessMouseButtonDownEvent(const FVector2D& ScreenPosition, const FKey& Button = FKey("LeftMouseButton"));
  bool ProcessMouseButtonUpEvent(const FVector2D& ScreenPosition, const FKey& Button = FKey("LeftMouseButton"));
  bool ProcessMouseWheelEvent(const FVector2D& ScreenPosition, float WheelDelta);
  // Conveniences for tests and tools: a key pressed and released (modifiers held around it),
  // each character of UTF-8 text typed, and a click at the centre of a widget's last geometry.
  bool PressKey(const FKey& Key, bool bShift = false, bool bCtrl = false, bool bAlt = false);
  void TypeText(const FString& Text);
  bool ClickWidget(const UWidget* Widget);
  bool ClickAt(const FVector2D& ScreenPosition);

  // Input is suspended while any token is held (pushes that wait for their content).
  void SuspendInput(FName Token);
  void ResumeInput(FName Token);
  bool IsInputSuspended() const { return !SuspendTokens.empty(); }

  // ---- Input pre-processors ---------------------------------------------------------------
  // See each key press before the viewport console and the widgets (as the application's input
  // pre-processors do); one that returns true takes the key. Modifier keys are not passed on.
  using FKeyDownPreProcessor = std::function<bool(const FKeyEvent&)>;
  // Whether either Control key is held now (clicks carry no modifiers of their own).
  bool IsControlDown() const;
  int32 AddKeyDownPreProcessor(FKeyDownPreProcessor PreProcessor);
  void RemoveKeyDownPreProcessor(int32 Handle);

  // ---- Viewport console -------------------------------------------------------------------
  // The engine console of this screen, when one is set; it sees keys and characters first.
  UConsole* GetViewportConsole() const { return ViewportConsole.Get(); }
  void SetViewportConsole(UConsole* Console) { ViewportConsole = Console; }

  // ---- Clipboard --------------------------------------------------------------------------
  void ClipboardCopy(const FString& Text) { Clipboard = Text; }
  FString ClipboardPaste() const { return Clipboard; }

  // Widget found under the point in the last layout, top-most first.
  UWidget* FindWidgetUnderPoint(const FVector2D& ScreenPosition) const;

 private:
  struct FViewportEntry {
    TObjectPtr<UWidget> Widget;
    TWeakObjectPtr<ULocalPlayer> Player;
    int32 ZOrder = 0;
    int64 Order = 0;
  };
  FKeyEvent MakeKeyEvent(const FKey& Key, bool bRepeat) const;
  bool RouteKey(const std::function<FReply(UWidget*)>& Handler);
  // Keys nobody took may move the focus (FSlateApplication's navigation configuration).
  bool NavigateFocus(const FKeyEvent& Event);
  bool CanRoute() const;
  bool TickViewport(float DeltaTime);

  TArray<FViewportEntry> Entries;
  TArray<std::pair<int32, FKeyDownPreProcessor>> KeyDownPreProcessors;
  int32 NextPreProcessorHandle = 0;
  int64 NextOrder = 0;
  FIntPoint ViewportSize = FIntPoint(1280, 720);
  FWidgetDrawList DrawList;
  TWeakObjectPtr<UWidget> FocusedWidget;
  TWeakObjectPtr<UWidget> HoveredWidget;
  TWeakObjectPtr<UWidget> PressedWidget;
  TSet<FName> SuspendTokens;
  TSet<FName> HeldModifiers;
  FString Clipboard;
  TObjectPtr<UConsole> ViewportConsole;
  FDelegateHandle TickerHandle;
  bool bTearingDown = false;
};
