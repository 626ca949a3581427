#pragma once
// The game's AI settings per game instance: the path follower class once it has loaded.

#include "Object/SoftObjectPath.h"
#include "Object/SubclassOf.h"
#include "World/GameInstanceSubsystem.h"

class UKestrunePathFollower;

class UKestruneAISubsystem : public UGameInstanceSubsystem {
  QD_CLASS(UKestruneAISubsystem, UGameInstanceSubsystem)
  // The loaded default path follower becomes the class when it is a path follower.
  void OnDefaultPathFollowerLoaded(UClass* LoadedClass);
  // The default path follower is the game's own until settings name another.
  void Initialize(FSubsystemCollectionBase& Collection) override;
  TSubclassOf<UObject> PathFollowerClass;
};
