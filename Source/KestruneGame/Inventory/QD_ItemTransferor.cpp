/*
 * Registers three reliable server calls and forwards each to the source inventory. They call the
 * inventory's _Implementation methods directly, so the inventory's own remote call is not started
 * a second time.
 */
#include "KestruneGame/Inventory/QD_ItemTransferor.h"

#include "Net/RemoteCall.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_ItemTransferor, KestruneGame) {
  const EFunctionFlags Server = FUNC_Net | FUNC_NetServer | FUNC_NetReliable | FUNC_BlueprintCallable;
  // The listed names follow the parameter order of the method.
  QD_FUNCTION(R, TransferItem, Server, {"Source", "Targets", "SourceSlotIndex"});
  QD_FUNCTION(R, TransferItems, Server, {"Source", "Targets"});
  QD_FUNCTION(R, TransferStacks, Server, {"Source", "Target"});
}

// A component has to be replicated for remote calls to be routed through it.
UQD_ItemTransferor::UQD_ItemTransferor() { SetIsReplicatedByDefault(true); }

// Each body runs on the server, inside the client's call: the inventory operation it calls sees
// that connection and refuses inventories the caller may not use.
void UQD_ItemTransferor::TransferItem(UQD_InventoryComponent* Source, const TArray<UQD_InventoryComponent*>& Targets,
                                      int32 SourceSlotIndex) {
  QD_RPC(TransferItem, Source, Targets, SourceSlotIndex);
  // Source may arrive as null, so it is tested before use; entries of Targets are left to the
  // inventory operation.
  if (IsValid(Source)) Source->Server_TransferItemByIndex_Implementation(Targets, SourceSlotIndex);
}

void UQD_ItemTransferor::TransferItems(UQD_InventoryComponent* Source, const TArray<UQD_InventoryComponent*>& Targets) {
  QD_RPC(TransferItems, Source, Targets);
  if (IsValid(Source)) Source->Server_TransferAllItems_Implementation(Targets);
}

void UQD_ItemTransferor::TransferStacks(UQD_InventoryComponent* Source, UQD_InventoryComponent* Target) {
  QD_RPC(TransferStacks, Source, Target);
  if (IsValid(Source) && IsValid(Target)) Source->Server_TransferExistingStacksOnly_Implementation(Target);
}
