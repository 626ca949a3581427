#pragma once
// A loot table: the items it gives to the inventories handed to it. For now a fixed list of
// definitions and counts, given to every grid inventory among them.

#include "Framework/PrimaryDataAsset.h"
#include "KestruneGame/Inventory/QD_InventoryComponent.h"

class UActorComponent;

class UQD_LootTablePrimaryDataAsset : public UPrimaryDataAsset {
  QD_CLASS(UQD_LootTablePrimaryDataAsset, UPrimaryDataAsset)
  // Gives the table's items to the inventories (a copy of the caller's list).
  virtual void InitializeStartEquipment(TArray<UActorComponent*> Inventories);

  TArray<FQD_DefaultInventoryItem> Items;
};
