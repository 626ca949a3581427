#pragma once
// A menu anchor: a content widget that opens a pop-up menu below itself, on a screen layer over
// everything else. The menu is the widget its content request returns, or else a new widget of
// MenuClass; it is made each time the anchor opens and dropped when it closes.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/SubclassOf.h"
#include "UI/PanelWidget.h"

class UUserWidget;

DECLARE_DYNAMIC_DELEGATE_RetVal(UWidget*, FGetUserWidget);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnMenuOpenChangedEvent, bool);

class UMenuAnchor : public UContentWidget {
  QD_CLASS(UMenuAnchor, UContentWidget)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // Opens the menu (giving it keyboard focus with bFocusMenu); nothing when it is open or no
  // menu is made.
  void Open(bool bFocusMenu);
  void Close();
  void ToggleOpen(bool bFocusOnOpen);
  bool IsOpen() const { return MenuWidget != nullptr; }
  // A click opens a closed menu and closes an open one.
  bool ShouldOpenDueToClick() const { return !IsOpen(); }
  UWidget* GetMenuWidget() const { return MenuWidget; }
  void BeginDestroy() override;

  TSubclassOf<UUserWidget> MenuClass;
  FGetUserWidget OnGetUserMenuContentEvent;
  FOnMenuOpenChangedEvent OnMenuOpenChanged;

 protected:
  void ArrangeChildren(const FGeometry& MyGeometry) override;

 private:
  void PlaceMenu();
  UWidget* MenuWidget = nullptr;
  UCanvasPanel* MenuHost = nullptr;
};
