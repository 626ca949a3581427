#pragma once
// A world object the server can mark destroyed. "Destroyed" is a saved, replicated state: the
// actor stays in the world and scripts decide what a destroyed object looks like. The state
// reaches every client, wherever its player stands.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "World/Actor.h"

class AQD_DestructibleObject;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FOnDestroyedChanged, AQD_DestructibleObject*, Actor, bool, IsDestroyed);

class AQD_DestructibleObject : public AActor {
  QD_CLASS(AQD_DestructibleObject, AActor)

 public:
  AQD_DestructibleObject();
  void PostInitializeComponents() override;

  bool GetIsDestroyed() const { return IsDestroyed; }
  // Server only; a change broadcasts OnObjectDestroyed here and, as it arrives, on clients.
  void SetIsDestroyed(bool InIsDestroyed);

  // Script event.
  virtual void ReceivePostInitializeComponents() {}

  FOnDestroyedChanged OnObjectDestroyed;
  bool IsDestroyed = false;

 protected:
  void OnRep_IsDestroyed();
};
