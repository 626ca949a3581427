#pragma once
// The game instance's UI manager: holds the current UI policy and tells it about local
// players. Games derive their own manager; the base is made only when no subclass exists,
// so the game's manager replaces it. Players added to the game instance are noticed on the
// next engine frame, or at once through NotifyPlayerAdded.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/SubclassOf.h"
#include "World/GameInstanceSubsystem.h"

class UGameUIPolicy;
class ULocalPlayer;

class UGameUIManagerSubsystem : public UGameInstanceSubsystem {
  QD_CLASS(UGameUIManagerSubsystem, UGameInstanceSubsystem)
  bool ShouldCreateSubsystem(UObject* Outer) const override;
  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // The first UI manager of the context's game instance, whichever class it is.
  static UGameUIManagerSubsystem* Get(const UObject* WorldContextObject);

  UGameUIPolicy* GetCurrentUIPolicy() const { return CurrentPolicy; }
  void SwitchToPolicy(UGameUIPolicy* InPolicy);

  virtual void NotifyPlayerAdded(ULocalPlayer* LocalPlayer);
  virtual void NotifyPlayerRemoved(ULocalPlayer* LocalPlayer);
  virtual void NotifyPlayerDestroyed(ULocalPlayer* LocalPlayer);

  // Matches the policy's players to the game instance's local players.
  void SyncLocalPlayers();

  TSubclassOf<UGameUIPolicy> DefaultUIPolicyClass;

 private:
  bool TickManager(float DeltaTime);
  UGameUIPolicy* CurrentPolicy = nullptr;  // reported to the collector
  FDelegateHandle TickerHandle;
};
