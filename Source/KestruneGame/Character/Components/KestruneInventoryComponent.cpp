/*
 * Keeps a replicated list of item ids with counts, which only the authority changes. The Server
 * functions carry requests to the add and remove methods, and those check authority and amount
 * themselves. Changes are announced through InventoryUpdatedDelegate: directly where they are
 * made, and through OnRep_InventoryItems where the list arrives by replication. The same id may
 * stand in several entries, so counting and removing go through the whole list.
 */
#include "KestruneGame/Character/Components/KestruneInventoryComponent.h"

#include <algorithm>

#include "Core/Console.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Net/RemoteCall.h"
#include "Net/RemoteCallContext.h"
#include "Object/Reflection.h"
#include "World/Actor.h"

QD_IMPLEMENT_STRUCT(FInventoryItem, KestruneGame) {
  QD_PROPERTY(R, ItemAssetId, CPF_BlueprintVisible);
  QD_PROPERTY(R, Amount, CPF_BlueprintVisible);
}

QD_IMPLEMENT_CLASS(UKestruneInventoryComponent, KestruneGame) {
  using C = UKestruneInventoryComponent;
  QD_PROPERTY(R, InventoryUpdatedDelegate, CPF_BlueprintAssignable);
  // The notify lets receiving machines announce a new list, since they never run the code that
  // changed it.
  QD_PROPERTY(R, InventoryItems, CPF_BlueprintVisible | CPF_BlueprintReadOnly).RepNotify(&C::OnRep_InventoryItems);
  QD_FUNCTION(R, OnRep_InventoryItems, FUNC_Native);
  const EFunctionFlags Server = FUNC_Net | FUNC_NetServer | FUNC_NetReliable;
  QD_FUNCTION(R, ServerAddInventoryItem, Server, {"NewItem", "AddedAmount"});
  QD_FUNCTION(R, ServerRemoveInventoryItem, Server, {"ItemToRemove", "AmountToRemove"});
  QD_FUNCTION(R, ServerRemoveAllItemsOfId, Server, {"ItemToRemove"});
}

namespace {
TAutoConsoleVariable<bool> CVarAllowClientItemAdds(
    "ks.Inventory.AllowClientItemAdds", false,
    "Let clients add items to their own item-count inventory (a cheat; server setting).", ECVF_Cheat);
}

// The item list reaches clients only if the component itself replicates.
UKestruneInventoryComponent::UKestruneInventoryComponent() { SetIsReplicatedByDefault(true); }

// Read on each request, so a change of the setting applies from the next one.
bool UKestruneInventoryComponent::AllowClientAdds() { return CVarAllowClientItemAdds.GetValueOnGameThread(); }

// Also false when the component has no valid owner, so changes are then ignored.
bool UKestruneInventoryComponent::HasAuthorityHere() const {
  const AActor* Owner = GetOwner();
  return IsValid(Owner) && Owner->GetLocalRole() == ROLE_Authority;
}

void UKestruneInventoryComponent::AddInventoryItem(FPrimaryAssetId NewItemId, int32 AddedAmount) {
  if (!HasAuthorityHere()) return;
  if (AddedAmount < 1) {
    UE_LOG(LogKestruneInventory, Display, "Inventory: Tried adding < 1 items");
    return;
  }
  auto Found = std::find_if(InventoryItems.begin(), InventoryItems.end(),
                            [&](const FInventoryItem& Item) { return Item.ItemAssetId == NewItemId; });
  // Only the first entry with the id grows. With 2147483640 held, adding 10 gives 2147483647
  // instead of a negative count.
  if (Found != InventoryItems.end()) {
    // Counts saturate rather than wrap.
    Found->Amount = static_cast<int32>(std::min<int64>(static_cast<int64>(Found->Amount) + AddedAmount, INT32_MAX));
  } else {
    InventoryItems.push_back({NewItemId, AddedAmount});
  }
  InventoryUpdatedDelegate.Broadcast();
}

void UKestruneInventoryComponent::RemoveInventoryItem(FPrimaryAssetId ItemIdToRemove, int32 AmountToRemove) {
  if (!HasAuthorityHere()) return;
  if (AmountToRemove < 1) {
    UE_LOG(LogKestruneInventory, Display, "Inventory: Tried removing < 1 items");
    return;
  }
  // Summed in 64 bits because several entries of one id can together exceed an int32.
  const int64 Total = [&] {
    int64 Sum = 0;
    for (const FInventoryItem& Item : InventoryItems) {
      if (Item.ItemAssetId == ItemIdToRemove) Sum += Item.Amount;
    }
    return Sum;
  }();
  // A request for at least the whole total clears the id, so asking for 10 of 7 removes the 7 and
  // does not fail. An id that is not held totals 0 and also comes this way.
  if (Total <= AmountToRemove) {
    RemoveAllItemsOfId(ItemIdToRemove);
  } else {
    int32 Remainder = AmountToRemove;
    // Takes from the last entry backwards, so an erase does not shift entries still to be visited.
    // With entries of 3 and 5 and 6 to remove, the 5 is erased, 1 remains, and the 3 becomes 2.
    for (int32 Index = Num(InventoryItems) - 1; Index >= 0; --Index) {
      FInventoryItem& Item = InventoryItems[Index];
      if (Item.ItemAssetId != ItemIdToRemove) continue;
      if (Item.Amount == Remainder) {
        InventoryItems.erase(InventoryItems.begin() + Index);
        break;
      }
      if (Item.Amount > Remainder) {
        Item.Amount -= Remainder;
        break;
      }
      Remainder -= Item.Amount;
      InventoryItems.erase(InventoryItems.begin() + Index);
    }
  }
  InventoryUpdatedDelegate.Broadcast();
}

void UKestruneInventoryComponent::RemoveAllItemsOfId(FPrimaryAssetId ItemIdToRemove) {
  if (!HasAuthorityHere()) return;
  // Backwards again, so that erasing does not skip the entry after the removed one.
  for (int32 Index = Num(InventoryItems) - 1; Index >= 0; --Index) {
    if (InventoryItems[Index].ItemAssetId == ItemIdToRemove) InventoryItems.erase(InventoryItems.begin() + Index);
  }
  InventoryUpdatedDelegate.Broadcast();
}

bool UKestruneInventoryComponent::HasItem(FPrimaryAssetId ItemId) const {
  return std::any_of(InventoryItems.begin(), InventoryItems.end(),
                     [&](const FInventoryItem& Item) { return Item.ItemAssetId == ItemId; });
}

int32 UKestruneInventoryComponent::GetItemCount(FPrimaryAssetId ItemId) const {
  int64 Sum = 0;
  for (const FInventoryItem& Item : InventoryItems) {
    if (Item.ItemAssetId == ItemId) Sum += Item.Amount;
  }
  // Several entries can add up to more than an int32 holds; the result then stops at the maximum.
  return static_cast<int32>(std::min<int64>(Sum, INT32_MAX));
}

void UKestruneInventoryComponent::OnRep_InventoryItems() { InventoryUpdatedDelegate.Broadcast(); }

void UKestruneInventoryComponent::ServerAddInventoryItem(FPrimaryAssetId NewItem, int32 AddedAmount) {
  QD_RPC(ServerAddInventoryItem, NewItem, AddedAmount);
  // A client asking to grant itself items is a cheat unless the server allows it.
  if (QD::Net::GetRemoteCallConnection() && !AllowClientAdds()) {
    UE_LOG(LogKestruneInventory, Warning, "ServerAddInventoryItem refused: clients may not add items.");
    return;
  }
  // A call with no remote connection behind it gets here whatever the setting says.
  AddInventoryItem(NewItem, AddedAmount);
}

void UKestruneInventoryComponent::ServerRemoveInventoryItem(FPrimaryAssetId ItemToRemove, int32 AmountToRemove) {
  QD_RPC(ServerRemoveInventoryItem, ItemToRemove, AmountToRemove);
  // The amount is checked in there, so a request for less than 1 is logged and changes nothing.
  RemoveInventoryItem(ItemToRemove, AmountToRemove);
}

void UKestruneInventoryComponent::ServerRemoveAllItemsOfId(FPrimaryAssetId ItemToRemove) {
  QD_RPC(ServerRemoveAllItemsOfId, ItemToRemove);
  RemoveAllItemsOfId(ItemToRemove);
}
