#include "KestruneGame/Save/QD_InventoryComponentSaveLoadHandler.h"

#include "KestruneGame/Inventory/QD_InventoryComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_InventoryComponentSaveLoadHandler, KestruneGame) {}

void UQD_InventoryComponentSaveLoadHandler::OnLoaded(UObject* Object, const TSharedPtr<FJsonObject>&) {
  // The script event of the base is not raised: the restore is the whole of this hook.
  auto* Inventory = Cast<UQD_InventoryComponent>(Object);
  if (!IsValid(Inventory) || Inventory->IsBeingDestroyed()) return;
  Inventory->InventoryList.OwnerComponent = Inventory;
  Inventory->InventoryList.RestoreAfterLoad();
}
