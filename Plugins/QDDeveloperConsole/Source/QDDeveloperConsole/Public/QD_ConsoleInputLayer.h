#pragma once
// The screen layer the console panel sits in: an activatable widget whose whole content is
// the console view. It is modal, so focus navigation stays inside the panel while it is open,
// and activating it gives keyboard focus to the view. The concrete class is a script class.

#include "Object/WeakObjectPtr.h"
#include "UI/CommonActivatableWidget.h"

class UQD_ConsoleInputLayer : public UCommonActivatableWidget {
  QD_CLASS(UQD_ConsoleInputLayer, UCommonActivatableWidget)
  UQD_ConsoleInputLayer();

  // Makes View the layer's only content and its focus target; none empties the layer.
  void SetView(UUserWidget* InView);
  UUserWidget* GetView() const { return View.Get(); }

 protected:
  UWidget* NativeGetDesiredFocusTarget() const override;

 private:
  TObjectPtr<UUserWidget> View;
};
