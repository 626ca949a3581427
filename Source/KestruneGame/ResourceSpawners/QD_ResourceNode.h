#pragma once
// A resource node a Druvel gathers from, standing in for the game's script resource nodes: its
// loot table's items go to the gatherer's pack at once, and the node is then destroyed (the
// replicated, saved state of a destructible), so it gives once. A pack that cannot take every
// item leaves the node as it was. Authored over a terrain that the seed shapes, the node settles
// onto the ground below or above it once the world has started up, so that a Druvel standing
// there reaches it.

#include "KestruneGame/GAS/QD_GatherAbility.h"
#include "KestruneGame/ResourceSpawners/KestruneResourceSpawnerActor.h"

class UQD_InventoryComponent;
class USceneComponent;
class UQD_LootTablePrimaryDataAsset;

class AQD_ResourceNode : public AKestruneResourceSpawnerActor, public IQD_GatherableInterface {
  QD_CLASS(AQD_ResourceNode, AKestruneResourceSpawnerActor)

 public:
  AQD_ResourceNode();
  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
  bool CanBeGatheredBy(const AActor* Gatherer) const override;
  TArray<FQD_ItemInformation> GatherInto(AActor* Gatherer) override;

  // The inventory a gatherer's items go to: a Druvel's pack, else its first inventory.
  static UQD_InventoryComponent* FindGathererInventory(const AActor* Gatherer);
  // The loot table's lines with an item and a count.
  TArray<FQD_ItemInformation> GetYield() const;

  TObjectPtr<UQD_LootTablePrimaryDataAsset> LootTable;
  // Places the node: reach is measured from it.
  TObjectPtr<USceneComponent> SceneRoot;

  // How far above and below its authored place the node looks for the ground.
  static constexpr double GroundSearchDistance = 20000.0;
  // Moves the node onto the first static ground (no character, movable or marker shape) the
  // vertical line through it meets from above.
  void SettleOnGround();
};
