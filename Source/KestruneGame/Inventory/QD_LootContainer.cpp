/*
 * Builds a replicated container actor around one inventory, which the loot table fills on the
 * authority only.
 */
#include "KestruneGame/Inventory/QD_LootContainer.h"

#include "KestruneGame/Inventory/QD_InventoryComponent.h"
#include "KestruneGame/Inventory/QD_LootTablePrimaryDataAsset.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AQD_LootContainer, KestruneGame) {
  QD_PROPERTY(R, Inventory, CPF_BlueprintVisible);
  QD_PROPERTY(R, LootTable, CPF_Edit);
}

AQD_LootContainer::AQD_LootContainer() {
  bReplicates = true;
  // Created in the constructor, so the component exists before BeginPlay hands it to the table.
  Inventory = CreateDefaultSubobject<UQD_InventoryComponent>(FName("Inventory"));
}

void AQD_LootContainer::BeginPlay() {
  Super::BeginPlay();
  // A saved world's load writes the saved cells over these afterwards.
  if (HasAuthority() && IsValid(LootTable.Get()) && IsValid(Inventory.Get())) LootTable->GiveTableToInventory(Inventory.Get());
}
