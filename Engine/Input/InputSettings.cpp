/*
 * Picks the input component class from configuration, with a fixed fallback.
 */
#include "Input/InputSettings.h"

#include "Input/InputComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UInputSettings, Engine) {
  R.Config("Input");
  QD_PROPERTY(R, DefaultInputComponentClass, CPF_Config | CPF_Edit);
}

UClass* UInputSettings::GetDefaultInputComponentClass() {
  const auto* Settings = Cast<UInputSettings>(StaticClass()->GetDefaultObject());
  UClass* Class = Settings ? Settings->DefaultInputComponentClass.LoadSynchronous() : nullptr;
  // A class that is unset, fails to load, is not an enhanced input component or cannot be
  // instantiated gives way to the fallback.
  return Class && Class->IsChildOf(UEnhancedInputComponent::StaticClass()) && Class->CanBeInstantiated()
             ? Class
             : UEnhancedInputComponent::StaticClass();
}
