#pragma once
// A loot table: the items it gives to the inventories handed to it.

#include "Framework/PrimaryDataAsset.h"

class UActorComponent;

class UQD_LootTablePrimaryDataAsset : public UPrimaryDataAsset {
  QD_CLASS(UQD_LootTablePrimaryDataAsset, UPrimaryDataAsset)
  // Gives the table's items to the inventories (a copy of the caller's list).
  virtual void InitializeStartEquipment(TArray<UActorComponent*> Inventories) {}
};
