#pragma once
// Lets a client ask the server to move items between inventories its connection does not own
// (a container it stands at). The inventories' own server operations check the caller's access.

#include "KestruneGame/Inventory/QD_InventoryComponent.h"

class UQD_ItemTransferor : public UActorComponent {
  QD_CLASS(UQD_ItemTransferor, UActorComponent)

  UQD_ItemTransferor();

  void TransferItem(UQD_InventoryComponent* Source, const TArray<UQD_InventoryComponent*>& Targets, int32 SourceSlotIndex);
  void TransferItems(UQD_InventoryComponent* Source, const TArray<UQD_InventoryComponent*>& Targets);
  void TransferStacks(UQD_InventoryComponent* Source, UQD_InventoryComponent* Target);
};
