#pragma once
// UI components: objects attached to a user widget that take part in its life (initialised
// when attached, then pre-construct, construct and destruct with the widget) and may wrap the
// widget's content in widgets of their own.

#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class UUserWidget;
class UWidget;

class UUIComponent : public UObject {
  QD_CLASS(UUIComponent, UObject)

  UUserWidget* GetOwner() const { return Owner.Get(); }

  virtual void Initialize(UUserWidget* InOwner) { Owner = InOwner; }
  virtual void PreConstruct(bool bIsDesignTime) {}
  virtual void Construct() {}
  virtual void Destruct() {}
  // The widget's content as this component wants it shown: Content itself, or a widget that
  // holds it.
  virtual UWidget* RebuildWidget(UWidget* Content) { return Content; }

 private:
  TWeakObjectPtr<UUserWidget> Owner;
};

namespace QD::UI {
// Attaches the component (made inside the widget): it is initialised at once and wraps the
// widget's content; a widget on screen then hears its construct.
void AddUIComponent(UUserWidget& Widget, UUIComponent& Component);
TArray<UUIComponent*> GetUIComponents(const UUserWidget& Widget);
}  // namespace QD::UI
