#pragma once
// The AI developer settings ("KestruneAISystem", section "Kestrune AI Settings"): the Ruzav
// navigation class and the path follower class the AI subsystem loads for every game instance.

#include "Framework/DeveloperSettings.h"
#include "Object/SoftObjectPath.h"

class UKestruneRuzavNavigation;
class UKestrunePathFollower;

class UKestruneAISystem : public UDeveloperSettings {
  QD_CLASS(UKestruneAISystem, UDeveloperSettings)
  static const UKestruneAISystem* Get();
  FName GetSectionName() const override { return FName("Kestrune AI Settings"); }

  FSoftClassPath RuzavNavigation;
  FSoftClassPath DefaultPathFollower;
};
