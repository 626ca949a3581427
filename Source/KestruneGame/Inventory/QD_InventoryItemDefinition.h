#pragma once
// Items: a definition class says what an item is; an instance is one item a holder carries.

#include "Object/Class.h"
#include "Object/Object.h"
#include "Object/SubclassOf.h"

class UQD_InventoryItemDefinition : public UObject {
  QD_CLASS(UQD_InventoryItemDefinition, UObject)
};

class UQD_InventoryItemInstance : public UObject {
  QD_CLASS(UQD_InventoryItemInstance, UObject)

  TSubclassOf<UQD_InventoryItemDefinition> ItemDefinition;
};

// An item named either by an instance or by its definition, as scripts pass it around.
struct FInventoryItemParam {
  QD_STRUCT(FInventoryItemParam)

  FInventoryItemParam() = default;
  explicit FInventoryItemParam(UQD_InventoryItemInstance* InInstance);
  explicit FInventoryItemParam(const TSubclassOf<UQD_InventoryItemDefinition>& InDefinition)
      : Definition(InDefinition) {}

  TSubclassOf<UQD_InventoryItemDefinition> GetDefinition() const { return Definition; }
  UQD_InventoryItemInstance* GetInstance() const { return Instance.Get(); }

  TSubclassOf<UQD_InventoryItemDefinition> Definition;
  TObjectPtr<UQD_InventoryItemInstance> Instance;
};
