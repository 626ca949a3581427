#pragma once
// The game's AI classes per game instance: the Ruzav navigation and path follower classes the
// AI settings name, once their asynchronous loads complete (null when a setting is empty or
// names a class of the wrong kind).

#include <memory>

#include "Object/SoftObjectPath.h"
#include "Object/SubclassOf.h"
#include "World/GameInstanceSubsystem.h"

class UKestrunePathFollower;
struct FStreamableHandle;

class UKestruneAISubsystem : public UGameInstanceSubsystem {
  QD_CLASS(UKestruneAISubsystem, UGameInstanceSubsystem)
  // The loaded default path follower becomes the class when it is a path follower.
  void OnDefaultPathFollowerLoaded(UClass* LoadedClass);
  void OnRuzavNavigationLoaded(UClass* LoadedClass);
  // Starts both loads; the path follower is the game's own until its load completes.
  void Initialize(FSubsystemCollectionBase& Collection) override;
  TSubclassOf<UObject> PathFollowerClass;
  TSubclassOf<UObject> RuzavNavigationClass;
  // Kept for the subsystem's life.
  TArray<std::shared_ptr<FStreamableHandle>> LoadHandles;
};
