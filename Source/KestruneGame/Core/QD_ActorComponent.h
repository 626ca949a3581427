#pragma once
// The base of the game's actor components: its owner tells it before and after the owner's
// components initialise, and asks it for its settings asset.

#include "Object/Class.h"
#include "World/ActorComponent.h"

class UQD_ActorComponentInterface : public UInterface {
  QD_CLASS(UQD_ActorComponentInterface, UInterface)
};
class IQD_ActorComponentInterface {
 public:
  virtual ~IQD_ActorComponentInterface() = default;
  virtual void OnOwnerPreInitializeComponents() = 0;
  virtual void OnOwnerPostInitializeComponents() = 0;
  // Finds and keeps the component's settings asset; whether it has one. Components without a
  // settings asset have none.
  virtual bool CacheDataAsset() { return false; }
};

class UQD_ActorComponent : public UActorComponent, public IQD_ActorComponentInterface {
  QD_CLASS(UQD_ActorComponent, UActorComponent)

  UQD_ActorComponent();

  void OnOwnerPreInitializeComponents() override { ReceivePreInitialize(); }
  void OnOwnerPostInitializeComponents() override { ReceivePostInitialize(); }

  // Script events.
  virtual void ReceivePreInitialize() {}
  virtual void ReceivePostInitialize() {}
};
