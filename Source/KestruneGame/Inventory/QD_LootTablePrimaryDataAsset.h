#pragma once
// Loot tables: instanced populators append item lines to one list, which the table hands to
// inventories. The table adds no randomness of its own; populators roll if they want to.

#include "KestruneGame/Data/KestrunePrimaryDataAsset.h"
#include "KestruneGame/Inventory/QD_InventoryComponent.h"

class UActorComponent;

// One generated loot line.
struct FQD_ItemInformation {
  QD_STRUCT(FQD_ItemInformation)
  FQD_ItemDefinitionClass ItemDefinition;
  TObjectPtr<UQD_InventoryItemInstance> ItemInstance;
  int32 Count = 0;

  bool operator==(const FQD_ItemInformation& Other) const {
    return ItemDefinition == Other.ItemDefinition && ItemInstance.Get() == Other.ItemInstance.Get() &&
           Count == Other.Count;
  }
};

class UQD_LootTablePrimaryDataAsset;

// Appends lines to a loot table's list; subclasses override OnPopulateItemList.
class UQD_ItemListPopulator : public UObject {
  QD_CLASS(UQD_ItemListPopulator, UObject)

  virtual bool IsLootTableInList_Implementation(const UQD_LootTablePrimaryDataAsset* LootTable) const;
  virtual bool IsItemInList_Implementation(FQD_ItemDefinitionClass ItemDefinition) const;
  virtual bool ReceiveIsDataValid_Implementation(FString& OutErrorMessage) const;
  virtual void PopulateItemList(TArray<FQD_ItemInformation>& ItemList);

  bool IsItemInList(FQD_ItemDefinitionClass ItemDefinition) const { return IsItemInList_Implementation(ItemDefinition); }
  bool IsLootTableInList(const UQD_LootTablePrimaryDataAsset* LootTable) const {
    return IsLootTableInList_Implementation(LootTable);
  }
  bool ReceiveIsDataValid(FString& OutErrorMessage) const { return ReceiveIsDataValid_Implementation(OutErrorMessage); }

 protected:
  // Leaves the list unchanged unless a subclass appends to it.
  virtual void OnPopulateItemList(TArray<FQD_ItemInformation>& ItemList) {}
};

// Appends a fixed list of lines: the populator authored content uses.
class UQD_FixedItemListPopulator : public UQD_ItemListPopulator {
  QD_CLASS(UQD_FixedItemListPopulator, UQD_ItemListPopulator)

  bool IsItemInList_Implementation(FQD_ItemDefinitionClass ItemDefinition) const override;
  bool ReceiveIsDataValid_Implementation(FString& OutErrorMessage) const override;

  TArray<FQD_ItemInformation> Items;

 protected:
  void OnPopulateItemList(TArray<FQD_ItemInformation>& ItemList) override;
};

class UQD_LootTablePrimaryDataAsset : public UKestrunePrimaryDataAsset {
  QD_CLASS(UQD_LootTablePrimaryDataAsset, UKestrunePrimaryDataAsset)

  TArray<FQD_ItemInformation> GenerateItemList();
  // Each line goes whole to the first inventory that accepts it; the lines given are answered.
  TArray<FQD_ItemInformation> GiveTableToInventories(const TArray<UQD_InventoryComponent*>& InventoryComponents);
  void GiveTableToInventory(UQD_InventoryComponent* InventoryComponent);
  bool IsItemInAnyPopulator(FQD_ItemDefinitionClass ItemDefinition) const;
  bool IsLootTableInAnyPopulator(const UQD_LootTablePrimaryDataAsset* LootTable) const;

  // A character's start equipment: the table given to every grid inventory on the authority.
  virtual void InitializeStartEquipment(TArray<UActorComponent*> Inventories);

  TArray<TObjectPtr<UQD_ItemListPopulator>> ItemListPopulators;
};

namespace QD_Loot {
// The completion of the loot cheat's load: gives the first loaded table named TableName to the
// inventories that still exist, or logs that none does.
void GiveLoadedTableToInventories(const TArray<FPrimaryAssetId>& RequestedIds, const FString& TableName,
                                  const TArray<TWeakObjectPtr<UQD_InventoryComponent>>& Targets);
}  // namespace QD_Loot
