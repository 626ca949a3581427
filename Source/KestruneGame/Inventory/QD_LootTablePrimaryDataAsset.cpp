/*
 * Turns a table's populators into one list of item lines and hands those lines to inventories.
 * GenerateItemList runs the populators afresh on each call, and both Give methods start from it.
 * Start equipment and the loaded-table path end in those same Give methods, while the
 * Is...InAnyPopulator queries ask the populators without generating a list.
 */
#include "KestruneGame/Inventory/QD_LootTablePrimaryDataAsset.h"

#include "Framework/AssetManager.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FQD_ItemInformation, KestruneGame) {
  QD_PROPERTY(R, ItemDefinition, CPF_Edit);
  QD_PROPERTY(R, ItemInstance, CPF_Edit);
  QD_PROPERTY(R, Count, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UQD_ItemListPopulator, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_FixedItemListPopulator, KestruneGame) { QD_PROPERTY(R, Items, CPF_Edit); }
QD_IMPLEMENT_CLASS(UQD_LootTablePrimaryDataAsset, KestruneGame) {
  QD_PROPERTY(R, ItemListPopulators, CPF_Edit | CPF_InstancedReference);
  QD_FUNCTION(R, GenerateItemList, FUNC_BlueprintCallable);
  QD_FUNCTION(R, GiveTableToInventories, FUNC_BlueprintCallable, {"InventoryComponents"});
  QD_FUNCTION(R, GiveTableToInventory, FUNC_BlueprintCallable, {"InventoryComponent"});
}

// The base class claims no tables and no items and reports valid data, so a subclass overrides
// only the answers it can give.
bool UQD_ItemListPopulator::IsLootTableInList_Implementation(const UQD_LootTablePrimaryDataAsset*) const { return false; }
bool UQD_ItemListPopulator::IsItemInList_Implementation(FQD_ItemDefinitionClass) const { return false; }
bool UQD_ItemListPopulator::ReceiveIsDataValid_Implementation(FString&) const { return true; }
void UQD_ItemListPopulator::PopulateItemList(TArray<FQD_ItemInformation>& ItemList) { OnPopulateItemList(ItemList); }

bool UQD_FixedItemListPopulator::IsItemInList_Implementation(FQD_ItemDefinitionClass ItemDefinition) const {
  for (const FQD_ItemInformation& Line : Items) {
    if (Line.ItemDefinition == ItemDefinition) return true;
  }
  return false;
}

bool UQD_FixedItemListPopulator::ReceiveIsDataValid_Implementation(FString& OutErrorMessage) const {
  for (const FQD_ItemInformation& Line : Items) {
    // Checking stops at the first bad line, so the message covers one problem at a time.
    if (!Line.ItemDefinition.Get() || Line.Count < 1) {
      OutErrorMessage = "Every line needs an item definition and a count of at least 1.";
      return false;
    }
  }
  return true;
}

void UQD_FixedItemListPopulator::OnPopulateItemList(TArray<FQD_ItemInformation>& ItemList) {
  // Appending keeps the lines of populators that ran earlier; equal lines stay separate and are
  // not summed.
  ItemList.insert(ItemList.end(), Items.begin(), Items.end());
}

TArray<FQD_ItemInformation> UQD_LootTablePrimaryDataAsset::GenerateItemList() {
  TArray<FQD_ItemInformation> ItemList;
  // Populators run in array order, which is also the order in which lines are handed out. Empty or
  // invalid entries are skipped.
  for (const TObjectPtr<UQD_ItemListPopulator>& Populator : ItemListPopulators) {
    if (UQD_ItemListPopulator* Live = Populator.Get(); IsValid(Live)) Live->PopulateItemList(ItemList);
  }
  return ItemList;
}

TArray<FQD_ItemInformation> UQD_LootTablePrimaryDataAsset::GiveTableToInventories(
    const TArray<UQD_InventoryComponent*>& InventoryComponents) {
  TArray<FQD_ItemInformation> Given;
  // The generated list lives until the loop ends, so Line stays valid throughout.
  for (const FQD_ItemInformation& Line : GenerateItemList()) {
    for (UQD_InventoryComponent* Inventory : InventoryComponents) {
      if (!IsValid(Inventory)) continue;
      // The break keeps a line from being given twice. A line that every inventory refuses is
      // missing from the result, and the next line is still tried.
      if (Inventory->AddItemDefinition(Line.ItemDefinition, Line.Count)) {
        Given.push_back(Line);
        break;
      }
    }
  }
  return Given;
}

void UQD_LootTablePrimaryDataAsset::GiveTableToInventory(UQD_InventoryComponent* InventoryComponent) {
  const TArray<FQD_ItemInformation> ItemList = GenerateItemList();
  if (!IsValid(InventoryComponent)) return;
  // A refused line does not stop the later ones, and unlike GiveTableToInventories nothing reports
  // it.
  for (const FQD_ItemInformation& Line : ItemList) InventoryComponent->AddItemDefinition(Line.ItemDefinition, Line.Count);
}

bool UQD_LootTablePrimaryDataAsset::IsItemInAnyPopulator(FQD_ItemDefinitionClass ItemDefinition) const {
  for (const TObjectPtr<UQD_ItemListPopulator>& Populator : ItemListPopulators) {
    // The first populator that says yes settles the answer; a table without live populators
    // answers false.
    if (const UQD_ItemListPopulator* Live = Populator.Get(); IsValid(Live) && Live->IsItemInList(ItemDefinition)) return true;
  }
  return false;
}

bool UQD_LootTablePrimaryDataAsset::IsLootTableInAnyPopulator(const UQD_LootTablePrimaryDataAsset* LootTable) const {
  for (const TObjectPtr<UQD_ItemListPopulator>& Populator : ItemListPopulators) {
    if (const UQD_ItemListPopulator* Live = Populator.Get(); IsValid(Live) && Live->IsLootTableInList(LootTable)) return true;
  }
  return false;
}

void UQD_LootTablePrimaryDataAsset::InitializeStartEquipment(TArray<UActorComponent*> Inventories) {
  for (UActorComponent* Component : Inventories) {
    auto* Inventory = Cast<UQD_InventoryComponent>(Component);
    // A component of another class casts to null and is skipped. Each inventory gets a full table
    // of its own, generated anew, whereas GiveTableToInventories shares one list between them.
    if (IsValid(Inventory) && Inventory->HasOwnerAuthority()) GiveTableToInventory(Inventory);
  }
}

void QD_Loot::GiveLoadedTableToInventories(const TArray<FPrimaryAssetId>& RequestedIds, const FString& TableName,
                                           const TArray<TWeakObjectPtr<UQD_InventoryComponent>>& Targets) {
  // The targets are held weakly because they may be destroyed before the load completes; only
  // those still alive go on.
  TArray<UQD_InventoryComponent*> Existing;
  for (const TWeakObjectPtr<UQD_InventoryComponent>& Target : Targets) {
    if (UQD_InventoryComponent* Live = Target.Get(); IsValid(Live)) Existing.push_back(Live);
  }
  if (Existing.empty()) {
    UE_LOG(LogKestruneCheatManager, Warning, "Target inventories no longer exist.");
    return;
  }
  UAssetManager* AssetManager = UAssetManager::GetIfInitialized();
  if (!AssetManager) return;
  for (const FPrimaryAssetId& Id : RequestedIds) {
    auto* Table = AssetManager->GetPrimaryAssetObject<UQD_LootTablePrimaryDataAsset>(Id);
    // The first match ends the search, so a later table of the same name is not given as well. If
    // none matches, nothing is given and nothing is logged.
    if (IsValid(Table) && Table->GetName() == TableName) {
      Table->GiveTableToInventories(Existing);
      return;
    }
  }
}
