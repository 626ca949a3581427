#pragma once
// A widget placed in the world: the component makes a user widget of its class when play begins
// (and again when the class changes) for the world's game instance. There is no renderer, so
// the widget is only made and kept; the rotation flag is kept for it.

#include "Object/SubclassOf.h"
#include "World/PrimitiveComponent.h"

class UUserWidget;

class UWidgetComponent : public UPrimitiveComponent {
  QD_CLASS(UWidgetComponent, UPrimitiveComponent)
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type Reason) override;

  // Makes the widget anew when the class changes while playing; none drops it.
  void SetWidgetClass(TSubclassOf<UUserWidget> InWidgetClass);
  UClass* GetWidgetClass() const;
  UUserWidget* GetUserWidgetObject() const { return Widget; }
  void SetUsingAbsoluteRotation(bool bIn) { bAbsoluteRotation = bIn; }
  bool IsUsingAbsoluteRotation() const { return bAbsoluteRotation; }

  TSubclassOf<UUserWidget> WidgetClass;

 private:
  void InitWidget();
  UUserWidget* Widget = nullptr;
  bool bAbsoluteRotation = false;
};
