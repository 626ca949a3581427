#pragma once
// The revel actor class and the names of behaviour tags, in "Ruvir".

#include "Framework/DeveloperSettings.h"
#include "Object/SoftObjectPath.h"
#include "Tags/GameplayTag.h"
#include "World/Actor.h"

class UQD_RevelDeveloperSettings : public UDeveloperSettings {
  QD_CLASS(UQD_RevelDeveloperSettings, UDeveloperSettings)

  FName GetSectionName() const override { return FName("Kestrune Ruvir Settings"); }

  static const UQD_RevelDeveloperSettings* Get();

  TSoftClassPtr<AActor> RevelActor;
  TMap<FGameplayTag, FText> BehaviorTagToName;
};
