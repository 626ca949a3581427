/*
 * Runs the base class first in each lifecycle hook and then raises the matching script event, and
 * puts a widget's content inside an overlay. The overlay is held weakly while the visibility value
 * stays in the component, so a rebuild gives the same value to a new overlay.
 */
#include "KestruneGame/UI/Components/QD_UIComponentBase.h"

#include "Object/Reflection.h"
#include "UI/PanelWidget.h"
#include "UI/UserWidget.h"

QD_IMPLEMENT_CLASS(UQD_UIComponentBase, KestruneGame) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UQD_WidgetVisibilityComponent, KestruneGame) { QD_PROPERTY(R, Visibility, CPF_Edit); }

void UQD_UIComponentBase::Initialize(UUserWidget* InOwner) {
  Super::Initialize(InOwner);
  BP_OnInitialized();
}

void UQD_UIComponentBase::PreConstruct(bool bIsDesignTime) {
  Super::PreConstruct(bIsDesignTime);
  BP_OnPreConstruct(bIsDesignTime);
}

void UQD_UIComponentBase::Construct() {
  Super::Construct();
  BP_OnConstruct();
}

void UQD_UIComponentBase::Destruct() {
  Super::Destruct();
  BP_OnDestruct();
}

UWidget* UQD_WidgetVisibilityComponent::RebuildWidget(UWidget* Content) {
  UUserWidget* Owner = GetOwner();
  // The overlay is constructed by the owner's widget tree; without one the content goes back
  // unwrapped.
  if (!Owner || !Owner->WidgetTree) return Content;
  auto* Overlay = Owner->WidgetTree->ConstructWidget<UOverlay>(UOverlay::StaticClass(), FName("VisibilityWrapper"));
  if (Content) Overlay->AddChild(Content);
  Overlay->SetVisibility(Visibility);
  Wrapper = Overlay;
  return Overlay;
}

void UQD_WidgetVisibilityComponent::SetVisibility(ESlateVisibility NewVisibility) {
  Visibility = NewVisibility;
  if (UOverlay* Overlay = Wrapper.Get()) Overlay->SetVisibility(NewVisibility);
}

// Answers from the stored value and not from the overlay, so it works before any rebuild.
bool UQD_WidgetVisibilityComponent::IsVisible() const {
  return Visibility == ESlateVisibility::Visible || Visibility == ESlateVisibility::HitTestInvisible ||
         Visibility == ESlateVisibility::SelfHitTestInvisible;
}
