#pragma once
// UI components of the game: a base whose hooks raise script events, and a component that
// wraps its widget's content in an overlay whose visibility it sets.

#include "UI/SlateTypes.h"
#include "UI/UIComponent.h"

class UOverlay;

class UQD_UIComponentBase : public UUIComponent {
  QD_CLASS(UQD_UIComponentBase, UUIComponent)
  void Initialize(UUserWidget* InOwner) override;
  void PreConstruct(bool bIsDesignTime) override;
  void Construct() override;
  void Destruct() override;
  UUserWidget* GetOwningWidget() const { return GetOwner(); }

 protected:
  // Script events.
  virtual void BP_OnInitialized() {}
  virtual void BP_OnPreConstruct(bool bIsDesignTime) {}
  virtual void BP_OnConstruct() {}
  virtual void BP_OnDestruct() {}
};

class UQD_WidgetVisibilityComponent : public UQD_UIComponentBase {
  QD_CLASS(UQD_WidgetVisibilityComponent, UQD_UIComponentBase)
  UWidget* RebuildWidget(UWidget* Content) override;
  // Before the content is wrapped only the value is kept; the overlay takes it when made.
  void SetVisibility(ESlateVisibility NewVisibility);
  ESlateVisibility GetVisibility() const { return Visibility; }
  bool IsVisible() const;
  UOverlay* GetWrapper() const { return Wrapper.Get(); }

  ESlateVisibility Visibility = ESlateVisibility::SelfHitTestInvisible;

 private:
  TWeakObjectPtr<UOverlay> Wrapper;
};
