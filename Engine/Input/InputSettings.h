#pragma once
// The project's input settings (configuration "Input"): the input component class controllers
// and pawns make for their players.

#include "Object/SoftObjectPath.h"

class UInputComponent;

class UInputSettings : public UObject {
  QD_CLASS(UInputSettings, UObject)

  // The configured class when it names an enhanced input component class, else the plain
  // enhanced input component: input here runs through enhanced input only.
  static UClass* GetDefaultInputComponentClass();

  TSoftClassPtr<UInputComponent> DefaultInputComponentClass;
};
