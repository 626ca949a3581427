#pragma once
// The game's layer containers: one that shows a single widget (adding a widget removes the
// one shown), and a stack that lets go of its pooled widgets once its last widget has left.

#include "Object/Delegates.h"
#include "UI/CommonActivatableWidgetContainer.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnDisplayedWidgetChangedDynamic, UCommonActivatableWidget*, Widget);

class UCommonActivatableWidgetContainerSingle : public UCommonActivatableWidgetContainerBase {
  QD_CLASS(UCommonActivatableWidgetContainerSingle, UCommonActivatableWidgetContainerBase)
  FOnDisplayedWidgetChangedDynamic OnDisplayedWidgetChangedDelegate;

 protected:
  UCommonActivatableWidget* ChooseDisplayedWidget() const override;
  void OnWidgetAddedToList(UCommonActivatableWidget& AddedWidget) override;
  void RecieveOnDisplayedWidgetChanged(UCommonActivatableWidget* Widget);
};

class UQD_CommonActivatableWidgetStack : public UCommonActivatableWidgetStack {
  QD_CLASS(UQD_CommonActivatableWidgetStack, UCommonActivatableWidgetStack)
  void ReleaseSlateResources(bool bReleaseChildren) override;

 protected:
  void OnWidgetAddedToList(UCommonActivatableWidget& AddedWidget) override;

 private:
  void HandleDisplayedWidgetChanged(UCommonActivatableWidget* Widget);
};
