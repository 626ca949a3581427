#include "QD_ConsoleInputLayer.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleInputLayer, QDDeveloperConsole) {
  R.ClassFlags(CLASS_Abstract);
  QD_PROPERTY(R, View, CPF_Transient);
}

UQD_ConsoleInputLayer::UQD_ConsoleInputLayer() { bIsModal = true; }

void UQD_ConsoleInputLayer::SetView(UUserWidget* InView) {
  if (View.Get() == InView) return;
  const bool bOnScreen = IsConstructed();
  if (UUserWidget* Old = View.Get()) {
    if (bOnScreen) QD::UI::NotifyRemovedFromTree(Old);
    Old->SetLogicalParentInternal(nullptr);
  }
  View = InView;
  if (WidgetTree) WidgetTree->RootWidget = InView;
  if (!InView) return;
  // The view is made for the player, not inside the layer, so input from it reaches the layer
  // through its logical parent.
  InView->SetLogicalParentInternal(this);
  if (bOnScreen) QD::UI::NotifyAddedToTree(InView);
}

UWidget* UQD_ConsoleInputLayer::NativeGetDesiredFocusTarget() const {
  if (UWidget* Target = Super::NativeGetDesiredFocusTarget()) return Target;
  return View.Get();
}
