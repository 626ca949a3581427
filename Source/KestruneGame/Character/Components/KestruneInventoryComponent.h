#pragma once
// UKestruneInventoryComponent: a character's flat list of item counts by primary asset id,
// beside the grid inventory. Changes happen on the server; the owning client may ask for
// removals, and for additions only where the server's cheat rule allows it.

#include "Framework/PrimaryDataAsset.h"
#include "KestruneGame/Character/QD_CharacterActorComponent.h"
#include "Object/Delegates.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FInventoryUpdatedDelegate);

struct FInventoryItem {
  QD_STRUCT(FInventoryItem)
  FPrimaryAssetId ItemAssetId;
  int32 Amount = 0;
};

class UKestruneInventoryComponent : public UQD_CharacterActorComponent {
  QD_CLASS(UKestruneInventoryComponent, UQD_CharacterActorComponent)

  UKestruneInventoryComponent();

  void AddInventoryItem(FPrimaryAssetId NewItemId, int32 AddedAmount);
  void RemoveInventoryItem(FPrimaryAssetId ItemIdToRemove, int32 AmountToRemove);
  void RemoveAllItemsOfId(FPrimaryAssetId ItemIdToRemove);

  bool HasItem(FPrimaryAssetId ItemId) const;
  int32 GetItemCount(FPrimaryAssetId ItemId) const;
  bool HasItemCount(FPrimaryAssetId ItemId, int32 Count) const { return GetItemCount(ItemId) >= Count; }
  const TArray<FInventoryItem>& GetInventoryItems() const { return InventoryItems; }
  void SetInventoryItems(const TArray<FInventoryItem>& NewInventory) { InventoryItems = NewInventory; }

  void OnRep_InventoryItems();

  // Whether clients may add items to their own list (a cheat: off unless the server allows it).
  static bool AllowClientAdds();

  FInventoryUpdatedDelegate InventoryUpdatedDelegate;

 protected:
  void ServerAddInventoryItem(FPrimaryAssetId NewItem, int32 AddedAmount);
  void ServerRemoveInventoryItem(FPrimaryAssetId ItemToRemove, int32 AmountToRemove);
  void ServerRemoveAllItemsOfId(FPrimaryAssetId ItemToRemove);

 private:
  bool HasAuthorityHere() const;

  TArray<FInventoryItem> InventoryItems;
};
