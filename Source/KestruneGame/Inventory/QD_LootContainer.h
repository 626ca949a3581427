#pragma once
// A container in the world whose inventory the server fills from a loot table when it begins
// play. Players reach it within the inventory's access distance.

#include "World/Actor.h"

class UQD_InventoryComponent;
class UQD_LootTablePrimaryDataAsset;

class AQD_LootContainer : public AActor {
  QD_CLASS(AQD_LootContainer, AActor)

  AQD_LootContainer();

  void BeginPlay() override;

  TObjectPtr<UQD_InventoryComponent> Inventory;
  TObjectPtr<UQD_LootTablePrimaryDataAsset> LootTable;
};
