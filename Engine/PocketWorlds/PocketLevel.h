#pragma once
// Pocket levels: a small level asset that a menu streams in for one local player and captures.
// The level subsystem hands out one instance per player and level; an instance streams its
// level in and out on demand. Levels stream into the world they are made for.

#include "Core/Math/Vector.h"
#include "Framework/DataAsset.h"
#include "Object/SoftObjectPath.h"
#include "Object/WeakObjectPtr.h"
#include "World/LocalPlayer.h"
#include "World/WorldSubsystem.h"

class UWorld;

class UPocketLevel : public UDataAsset {
  QD_CLASS(UPocketLevel, UDataAsset)
  FSoftObjectPath Level;
  FVector Bounds = FVector(0.0);
};

class UPocketLevelInstance : public UObject {
  QD_CLASS(UPocketLevelInstance, UObject)

  void Initialize(ULocalPlayer* InLocalPlayer, UPocketLevel* InPocketLevel, const FVector& InLevelLocation);
  void StreamIn();
  void StreamOut();
  bool IsStreamedIn() const { return bStreamedIn; }
  UWorld* GetWorld() const override;
  ULocalPlayer* GetLocalPlayer() const { return LocalPlayer.Get(); }
  UPocketLevel* GetPocketLevel() const { return PocketLevel.Get(); }
  const FVector& GetLevelLocation() const { return LevelLocation; }

 private:
  TWeakObjectPtr<ULocalPlayer> LocalPlayer;
  TObjectPtr<UPocketLevel> PocketLevel;
  FVector LevelLocation = FVector(0.0);
  bool bStreamedIn = false;
};

class UPocketLevelSubsystem : public UWorldSubsystem {
  QD_CLASS(UPocketLevelSubsystem, UWorldSubsystem)
  void Deinitialize() override;

  // The player's instance of the level, made on the first request; none without both.
  UPocketLevelInstance* GetOrCreatePocketLevelFor(ULocalPlayer* LocalPlayer, UPocketLevel* PocketLevel, FVector DesiredLocation);
  int32 GetNumInstances() const { return Num(PocketInstances); }

 private:
  TArray<TObjectPtr<UPocketLevelInstance>> PocketInstances;
};
