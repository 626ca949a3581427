#pragma once
// Gathering: the Druvel's basic ability. On the server it finds the nearest world object it can
// gather from within reach, pays its costs (an item's stat stacks when an item granted it), has
// the object give its items to the gatherer (which depletes it), tells the avatar's ability
// system that it gathered ("Triggers.Gather", which other abilities and quests listen for),
// emits one "Quest.Event.ItemGathered" progress event per item kind, and ends. With nothing in
// reach it ends cancelled and pays nothing.

#include "KestruneGame/GAS/KestruneGameplayAbility.h"
#include "KestruneGame/Inventory/QD_LootTablePrimaryDataAsset.h"

// A world object a Druvel gathers from (resource nodes implement it).
class IQD_GatherableInterface {
 public:
  virtual ~IQD_GatherableInterface() = default;
  // Whether Gatherer could gather here now (reach is the ability's concern).
  virtual bool CanBeGatheredBy(const AActor* Gatherer) const = 0;
  // Server: gives every item to the gatherer's inventory or none, and depletes the object;
  // the lines given, empty when nothing was.
  virtual TArray<FQD_ItemInformation> GatherInto(AActor* Gatherer) = 0;
};

class UQD_GatherAbility : public UKestruneGameplayAbility {
  QD_CLASS(UQD_GatherAbility, UKestruneGameplayAbility)

 public:
  UQD_GatherAbility();
  void ActivateAbility(const FGameplayAbilitySpecHandle& Handle, const FGameplayAbilityActorInfo& ActorInfo,
                       const FGameplayAbilityActivationInfo& ActivationInfo,
                       const FGameplayEventData* TriggerEventData) override;

  // The nearest gatherable actor within GatherRange of Avatar; none when there is none.
  static AActor* FindGatherTarget(const AActor* Avatar, float Range);

  // How far from the avatar's location an object may be gathered.
  float GatherRange = 500.f;
};
