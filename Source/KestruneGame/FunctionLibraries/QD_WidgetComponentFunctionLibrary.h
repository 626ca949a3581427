#pragma once
// Script functions for widget components.

#include "Object/Object.h"
#include "Object/SubclassOf.h"

class UUserWidget;
class UWidgetComponent;

class UQD_WidgetComponentFunctionLibrary : public UObject {
  QD_CLASS(UQD_WidgetComponentFunctionLibrary, UObject)
  // Gives the component a widget of the class (made anew); nothing for a missing component or
  // one being destroyed.
  static void SetWidgetClass(UWidgetComponent* WidgetComponent, TSubclassOf<UUserWidget> InWidgetClass);
};
