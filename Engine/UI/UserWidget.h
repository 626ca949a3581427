#pragma once
// UUserWidget: a widget made of a tree of widgets. Its tree is built once, in Initialize,
// by BuildWidgetTree (standing in for a designed layout); named widgets are found by name.
//
// Lifecycle: Initialize (once) -> NativeOnInitialized; NativeConstruct when the widget joins the
// viewport (directly or inside a widget that is there); NativeTick every frame while there;
// NativeDestruct when it leaves. The script events (OnInitialized, Construct, Destruct, Tick)
// are virtual functions whose base does nothing.

#include "Core/CoreMinimal.h"
#include "Object/WeakObjectPtr.h"
#include "UI/Widget.h"

class APlayerController;

// Owns the widgets of one user widget.
class UWidgetTree : public UObject {
  QD_CLASS(UWidgetTree, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  template <typename T>
  T* ConstructWidget(UClass* Class = T::StaticClass(), FName Name = FName()) {
    return static_cast<T*>(ConstructWidgetOfClass(Class, Name));
  }
  UWidget* ConstructWidgetOfClass(UClass* Class, FName Name);
  UWidget* FindWidget(FName Name) const;
  template <typename T>
  T* FindWidget(FName Name) const {
    return Cast<T>(FindWidget(Name));
  }
  // Every widget of the tree below the root, depth first (nested user widgets not entered).
  void GetAllWidgets(TArray<UWidget*>& Out) const;

  TObjectPtr<UWidget> RootWidget;
};

// User widgets take no clicks themselves (SelfHitTestInvisible by default); their widgets do.
class UUserWidget : public UWidget {
  QD_CLASS(UUserWidget, UWidget)
  UUserWidget();
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // Builds the tree once; false when already initialised.
  bool Initialize();
  bool IsInitialized() const { return bInitialized; }
  bool IsConstructed() const { return bConstructed; }

  UWidgetTree* WidgetTree = nullptr;  // reported to the collector
  UWidget* GetRootWidget() const { return WidgetTree ? WidgetTree->RootWidget.Get() : nullptr; }
  UWidget* GetWidgetFromName(FName Name) const { return WidgetTree ? WidgetTree->FindWidget(Name) : nullptr; }

  // ---- Owning player ----------------------------------------------------------------------
  void SetOwningLocalPlayer(ULocalPlayer* Player);
  ULocalPlayer* GetOwningLocalPlayer() const;

  // ---- Viewport ---------------------------------------------------------------------------
  void AddToViewport(int32 ZOrder = 0);
  // Into the owning player's part of the screen (the whole screen without split screen).
  bool AddToPlayerScreen(int32 ZOrder = 0);
  bool IsInViewport() const;
  // Where the widget's top-left corner sits in the viewport, in pixels; with bRemoveDPIScale the
  // layout divides the DPI scale out when it places the widget.
  void SetPositionInViewport(FVector2D Position, bool bRemoveDPIScale = true) {
    PositionInViewport = Position;
    bPositionRemovesDPIScale = bRemoveDPIScale;
    bHasPositionInViewport = true;
  }
  FVector2D GetPositionInViewport() const { return PositionInViewport; }
  bool HasPositionInViewport() const { return bHasPositionInViewport; }
  bool DoesPositionRemoveDPIScale() const { return bPositionRemovesDPIScale; }

  // ---- Focus ------------------------------------------------------------------------------
  // The widget that takes focus when this one is focused (none: this widget itself).
  virtual UWidget* GetDesiredFocusTarget() const { return DesiredFocusWidget.Get(); }
  void SetDesiredFocusWidget(UWidget* Widget) { DesiredFocusWidget = Widget; }
  void SetFocus() override;
  bool SupportsKeyboardFocus() const override { return bIsFocusable; }

  void GetChildWidgets(TArray<UWidget*>& OutChildren) const override;

  // Called by the viewport each frame for constructed widgets (children first).
  void TickWidget(float DeltaTime);
  // The construction state follows the viewport: called when the widget joins or leaves it.
  void ConstructInternal();
  void DestructInternal();

 protected:
  // Builds WidgetTree->RootWidget and its children; the base builds nothing.
  virtual void BuildWidgetTree() {}
  virtual void NativeOnInitialized() { OnInitialized(); }
  virtual void NativePreConstruct() { PreConstruct(); }
  virtual void NativeConstruct() { Construct(); }
  virtual void NativeDestruct() { Destruct(); }
  virtual void NativeTick(const FGeometry& MyGeometry, float InDeltaTime) { Tick(MyGeometry, InDeltaTime); }
  // Script events.
  virtual void OnInitialized() {}
  virtual void PreConstruct() {}
  virtual void Construct() {}
  virtual void Destruct() {}
  virtual void Tick(const FGeometry& MyGeometry, float InDeltaTime) {}

  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  void ArrangeChildren(const FGeometry& MyGeometry) override;

 private:
  TWeakObjectPtr<ULocalPlayer> OwningLocalPlayer;
  TWeakObjectPtr<UWidget> DesiredFocusWidget;
  bool bInitialized = false;
  bool bConstructed = false;
  FVector2D PositionInViewport = FVector2D(0.0, 0.0);
  bool bPositionRemovesDPIScale = true;
  bool bHasPositionInViewport = false;
};

// Creates and initialises a user widget for a player, a game instance or a world. None when
// the class is not a concrete user widget class.
UUserWidget* CreateWidget(UObject* OwningObject, UClass* UserWidgetClass, FName Name = FName());
template <typename T>
T* CreateWidget(UObject* OwningObject, UClass* UserWidgetClass = T::StaticClass(), FName Name = FName()) {
  return Cast<T>(CreateWidget(OwningObject, UserWidgetClass, Name));
}

namespace QD::UI {
// Constructs or destructs every user widget at and below Widget when it joins or leaves a tree
// that is in the viewport.
void NotifyAddedToTree(UWidget* Widget);
void NotifyRemovedFromTree(UWidget* Widget);
// Runs F on Widget and every widget below it, depth first.
void ForEachWidget(UWidget* Widget, const std::function<void(UWidget*)>& F);
}  // namespace QD::UI
