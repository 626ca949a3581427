#include "KestruneGame/Inventory/QD_LootTablePrimaryDataAsset.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_LootTablePrimaryDataAsset, KestruneGame) { QD_PROPERTY(R, Items, CPF_Edit); }

void UQD_LootTablePrimaryDataAsset::InitializeStartEquipment(TArray<UActorComponent*> Inventories) {
  for (UActorComponent* Component : Inventories) {
    auto* Inventory = Cast<UQD_InventoryComponent>(Component);
    if (!IsValid(Inventory) || !Inventory->HasOwnerAuthority()) continue;
    for (const FQD_DefaultInventoryItem& Item : Items) {
      if (Item.StackCount >= 1) Inventory->AddItemDefinition(Item.ItemDefinition, Item.StackCount);
    }
  }
}
