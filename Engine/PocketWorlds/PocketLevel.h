#pragma once
// Pocket levels: a small level asset that a menu streams in for one local player and captures.
// The level subsystem hands out one instance per player and level; an instance streams its
// level in and out on demand. Levels stream into the world they are made for.

#include "Object/Delegates.h"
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

class UPocketLevelInstance;
DECLARE_MULTICAST_DELEGATE_OneParam(FPocketLevelInstanceEvent, UPocketLevelInstance*);

class UPocketLevelInstance : public UObject {
  QD_CLASS(UPocketLevelInstance, UObject)

  void Initialize(ULocalPlayer* InLocalPlayer, UPocketLevel* InPocketLevel, const FVector& InLevelLocation);
  void StreamIn();
  void StreamOut();
  bool IsStreamedIn() const { return bStreamedIn; }
  bool IsStreamingIn() const { return bStreamedIn; }
  // Called once the level is streamed in and shown; at once when it already is.
  FDelegateHandle AddReadyCallback(const FPocketLevelInstanceEvent::FDelegate& Callback);
  void RemoveReadyCallback(FDelegateHandle Handle) { OnReady.Remove(Handle); }
  // The streaming system's notice that the level asked for is shown.
  void OnLevelShown();
  bool IsReady() const { return bReady; }
  UWorld* GetWorld() const override;
  ULocalPlayer* GetLocalPlayer() const { return LocalPlayer.Get(); }
  UPocketLevel* GetPocketLevel() const { return PocketLevel.Get(); }
  const FVector& GetLevelLocation() const { return LevelLocation; }

 private:
  TWeakObjectPtr<ULocalPlayer> LocalPlayer;
  TObjectPtr<UPocketLevel> PocketLevel;
  FVector LevelLocation = FVector(0.0);
  bool bStreamedIn = false;
  bool bReady = false;
  FPocketLevelInstanceEvent OnReady;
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
