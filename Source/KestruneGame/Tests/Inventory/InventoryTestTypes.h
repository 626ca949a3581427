#pragma once
// Item definitions and an inventory holder shared by the inventory tests.

#include "KestruneGame/Inventory/QD_InventoryComponent.h"
#include "Object/UObjectGlobals.h"
#include "World/Actor.h"

// Definitions whose class defaults are made in their constructors, as script classes set them.
class UTestItem_Stack4 : public UQD_InventoryItemDefinition {
  QD_CLASS(UTestItem_Stack4, UQD_InventoryItemDefinition)
  UTestItem_Stack4();
};
class UTestItem_Stack10 : public UQD_InventoryItemDefinition {
  QD_CLASS(UTestItem_Stack10, UQD_InventoryItemDefinition)
  UTestItem_Stack10();
};
class UTestItem_Big : public UQD_InventoryItemDefinition {
  QD_CLASS(UTestItem_Big, UQD_InventoryItemDefinition)
  UTestItem_Big();
};
// Has a stats fragment and a maximum stack of 10: it still stacks to one.
class UTestItem_Tool : public UQD_InventoryItemDefinition {
  QD_CLASS(UTestItem_Tool, UQD_InventoryItemDefinition)
  UTestItem_Tool();
};

struct FTestInstanceData {
  QD_STRUCT(FTestInstanceData)
  int32 Charge = 0;
};

class ATestInventoryHolder : public AActor {
  QD_CLASS(ATestInventoryHolder, AActor)
 public:
  ATestInventoryHolder();
  TObjectPtr<UQD_InventoryComponent> Inventory;
};

// The same holder whose inventory reaches only its owner.
class UTestOwnerOnlyInventory : public UQD_InventoryComponent {
  QD_CLASS(UTestOwnerOnlyInventory, UQD_InventoryComponent)
  UTestOwnerOnlyInventory() { OnlyReplicateToOwner = true; }
};
class ATestPrivateInventoryHolder : public AActor {
  QD_CLASS(ATestPrivateInventoryHolder, AActor)
 public:
  ATestPrivateInventoryHolder();
  TObjectPtr<UQD_InventoryComponent> Inventory;
};

// Records every announcement of the inventories it listens to.
class UTestIndicesListener : public UObject {
  QD_CLASS(UTestIndicesListener, UObject)
 public:
  void OnModified(UQD_InventoryComponent* Inventory, const TArray<int32>& Indices) { Heard.push_back(Indices); }
  void OnUpdated() { ++Updates; }
  // Every announced index, in arrival order.
  TArray<int32> All() const;
  TArray<TArray<int32>> Heard;
  int32 Updates = 0;
};

namespace InventoryTest {
// A listener (in the transient package) bound to the inventory's announcements.
UTestIndicesListener* Listen(UQD_InventoryComponent* Inventory);
FGameplayTag DurabilityTag();
}
