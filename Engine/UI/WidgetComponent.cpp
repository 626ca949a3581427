/*
 * Keeps one user widget for a component while it is in play. BeginPlay and a class change during
 * play both go through InitWidget, which does nothing if a widget exists or the class or world is
 * missing.
 */
#include "UI/WidgetComponent.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "UI/UserWidget.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UWidgetComponent, UMG) { QD_PROPERTY(R, WidgetClass, CPF_Edit); }

void UWidgetComponent::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  // Widget is a raw pointer, so this report is what keeps the object alive.
  Collector.AddReferencedObject(Widget);
}

void UWidgetComponent::BeginPlay() {
  Super::BeginPlay();
  InitWidget();
}

void UWidgetComponent::EndPlay(const EEndPlayReason::Type Reason) {
  Widget = nullptr;
  Super::EndPlay(Reason);
}

UClass* UWidgetComponent::GetWidgetClass() const { return WidgetClass.Get(); }

void UWidgetComponent::SetWidgetClass(TSubclassOf<UUserWidget> InWidgetClass) {
  if (WidgetClass == InWidgetClass) return;
  WidgetClass = InWidgetClass;
  // Cleared first because InitWidget returns early while a widget is still held.
  Widget = nullptr;
  if (HasBegunPlay()) InitWidget();
}

void UWidgetComponent::InitWidget() {
  UClass* Class = WidgetClass.Get();
  UWorld* World = GetWorld();
  if (Widget || !Class || !World) return;
  UObject* Outer = World->GetGameInstance() ? static_cast<UObject*>(World->GetGameInstance()) : World;
  Widget = CreateWidget(Outer, Class);
}
