#pragma once
// Resource nodes: destructible objects that carry gameplay tags and whose bounds scripts may
// describe. Harvesting and respawning are script matters.

#include "KestruneGame/Destructibles/QD_DestructibleObject.h"
#include "Core/Math/Box.h"
#include "Tags/GameplayTagAssetInterface.h"
#include "Tags/GameplayTagContainer.h"

class AKestruneResourceSpawnerActor : public AQD_DestructibleObject, public IGameplayTagAssetInterface {
  QD_CLASS(AKestruneResourceSpawnerActor, AQD_DestructibleObject)

 public:
  AKestruneResourceSpawnerActor();
  void PostInitProperties() override;

  // The script event's tags, then OwnedAssetTags not already held (as a tag or as a parent).
  void GetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const override;
  // The script event's box when the class implements it, else the box of the components.
  virtual FBox GetComponentsBoundingBox(bool bNonColliding = false, bool bIncludeFromChildActors = false) const;

  // Script events.
  virtual FBox ReceiveGetComponentBoundingBox(bool bNonColliding, bool bIncludeFromChildActors) const {
    return FBox(ForceInit);
  }
  virtual void OnGetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const {}

  FGameplayTagContainer OwnedAssetTags;

 private:
  bool bScriptBoundingBox = false;
};
