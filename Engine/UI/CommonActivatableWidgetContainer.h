#pragma once
// Layers of activatable widgets. A container shows one of its widgets, activates it and
// deactivates the one it covers; a displayed widget that deactivates itself is taken off and
// the next one shows and activates again. The stack shows the widget pushed last, the queue
// the one pushed first.
//
// Widgets the container makes (AddWidget) come from its pool: one that left is kept and given
// out again for the next widget of its class, destructed on leaving and constructed again on
// its return, as a closed screen reopened. Every change of the shown widget is reported, also
// the last widget leaving (with none).

#include <functional>

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "UI/CommonActivatableWidget.h"
#include "UI/UserWidgetPool.h"

DECLARE_MULTICAST_DELEGATE_OneParam(FOnDisplayedWidgetChanged, UCommonActivatableWidget*);

class UCommonActivatableWidgetContainerBase : public UWidget {
  QD_CLASS(UCommonActivatableWidgetContainerBase, UWidget)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // Creates a widget of the class for the container's player and adds it; InitFunc runs
  // before it is shown (and activated). None for a class that is not activatable.
  UCommonActivatableWidget* AddWidget(UClass* ActivatableWidgetClass,
                                      const std::function<void(UCommonActivatableWidget&)>& InitFunc = {});
  template <typename T>
  T* AddWidget(UClass* Class = T::StaticClass(), const std::function<void(T&)>& InitFunc = {}) {
    return Cast<T>(AddWidget(Class, [&InitFunc](UCommonActivatableWidget& W) {
      if (InitFunc) InitFunc(static_cast<T&>(W));
    }));
  }
  // Adds an existing widget (moved here from wherever it was).
  void AddWidgetInstance(UCommonActivatableWidget& Widget);
  void RemoveWidget(UCommonActivatableWidget& Widget);
  void ClearWidgets();

  UCommonActivatableWidget* GetActiveWidget() const { return DisplayedWidget.Get(); }
  const TArray<TObjectPtr<UCommonActivatableWidget>>& GetWidgetList() const { return WidgetList; }
  int32 GetNumWidgets() const { return Num(WidgetList); }

  FOnDisplayedWidgetChanged& OnDisplayedWidgetChanged() { return DisplayedWidgetChanged; }
  const FUserWidgetPool& GetGeneratedWidgetsPool() const { return GeneratedWidgetsPool; }

  void GetChildWidgets(TArray<UWidget*>& OutChildren) const override;
  // The owning player of widgets this container creates (set by the layout that holds it).
  void SetOwningLocalPlayer(ULocalPlayer* Player);

 protected:
  // Which of the widgets shows; none when empty.
  virtual UCommonActivatableWidget* ChooseDisplayedWidget() const = 0;
  // After a widget joined the list, before the container chooses what shows.
  virtual void OnWidgetAddedToList(UCommonActivatableWidget& AddedWidget) {}
  void UpdateDisplayedWidget();
  void HandleWidgetDeactivated(UCommonActivatableWidget* Widget);
  FVector2D ComputeDesiredSize(float AvailableWidth) const override;
  void ArrangeChildren(const FGeometry& MyGeometry) override;

  TArray<TObjectPtr<UCommonActivatableWidget>> WidgetList;
  TWeakObjectPtr<UCommonActivatableWidget> DisplayedWidget;
  FOnDisplayedWidgetChanged DisplayedWidgetChanged;
  FWeakObjectPtr OwningLocalPlayer;
  FUserWidgetPool GeneratedWidgetsPool;
  // The container itself deactivates a covered widget: that is not the widget leaving.
  bool bSwitchingDisplayedWidget = false;
};

class UCommonActivatableWidgetStack : public UCommonActivatableWidgetContainerBase {
  QD_CLASS(UCommonActivatableWidgetStack, UCommonActivatableWidgetContainerBase)
 protected:
  UCommonActivatableWidget* ChooseDisplayedWidget() const override;
};

class UCommonActivatableWidgetQueue : public UCommonActivatableWidgetContainerBase {
  QD_CLASS(UCommonActivatableWidgetQueue, UCommonActivatableWidgetContainerBase)
 protected:
  UCommonActivatableWidget* ChooseDisplayedWidget() const override;
};
