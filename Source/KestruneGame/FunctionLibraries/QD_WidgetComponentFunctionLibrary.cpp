/*
 * Lets scripts change the widget class of a widget component: the call tests the component first,
 * then hands the class on.
 */
#include "KestruneGame/FunctionLibraries/QD_WidgetComponentFunctionLibrary.h"

#include "Object/Reflection.h"
#include "UI/UserWidget.h"
#include "UI/WidgetComponent.h"

QD_IMPLEMENT_CLASS(UQD_WidgetComponentFunctionLibrary, KestruneGame) {
  QD_FUNCTION(R, SetWidgetClass, FUNC_Native | FUNC_Static | FUNC_BlueprintCallable,
             {"WidgetComponent", "InWidgetClass"});
}

void UQD_WidgetComponentFunctionLibrary::SetWidgetClass(UWidgetComponent* WidgetComponent,
                                                        TSubclassOf<UUserWidget> InWidgetClass) {
  // IsValid covers a null component too; the class is not tested, so a null class is passed on.
  if (!IsValid(WidgetComponent) || WidgetComponent->IsBeingDestroyed()) return;
  WidgetComponent->SetWidgetClass(InWidgetClass);
}
