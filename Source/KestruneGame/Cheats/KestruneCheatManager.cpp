/*
 * Carries out the player's cheats: item and loot-table grants, and the calls that read or switch
 * god features. The god calls keep no state here and go straight to the cheat component of the
 * player's controller. The two grants check their input, collect primary asset ids, start an
 * asynchronous load and do the real work in its callback. Between request and callback they keep
 * weak pointers to the inventories and a shared hold on the console command, which the callback
 * releases at its end.
 */
#include "KestruneGame/Cheats/KestruneCheatManager.h"

#include <memory>

#include "Abilities/GameplayEffect.h"
#include "Framework/AssetManager.h"
#include "Framework/Character.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/Cheats/GASCheatManagerExtension.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Inventory/QD_InventoryComponent.h"
#include "KestruneGame/Inventory/QD_InventoryItemDefinition.h"
#include "KestruneGame/Inventory/QD_LootTablePrimaryDataAsset.h"
#include "Object/Reflection.h"
#include "Render/MaterialParameterCollection.h"
#include "QD_ConsoleExecution.h"

QD_IMPLEMENT_CLASS(UKestruneCheatManager, KestruneGame) {
  QD_PROPERTY(R, MPC_Environment, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, SpyglassEffect, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_FUNCTION(R, God, FUNC_Exec);
  QD_FUNCTION(R, IsGodFeatureEnabled, FUNC_Const | FUNC_BlueprintCallable, {"Feature"});
  QD_FUNCTION(R, AreAllGodFeaturesEnabled, FUNC_Const | FUNC_BlueprintCallable);
  QD_FUNCTION(R, SetGodFeatureEnabled, FUNC_BlueprintCallable, {"Feature", "bEnabled"});
  QD_FUNCTION(R, SetAllGodFeaturesEnabled, FUNC_BlueprintCallable, {"bEnabled"});
  QD_FUNCTION(R, GetCharacter, FUNC_Const | FUNC_BlueprintCallable);
  QD_FUNCTION(R, K2_GetCheatManagerExtension, FUNC_Const | FUNC_BlueprintCallable, {"CheatManagerExtensionClass"});
  QD_FUNCTION(R, GiveItem_Internal, FUNC_BlueprintCallable, {"ItemName", "Amount", "InventoryComponents"});
  QD_FUNCTION(R, GiveLootTable_Internal, FUNC_BlueprintCallable, {"LootTableName", "InventoryComponents"});
  QD_FUNCTION(R, OnPlayerPawnChanged, FUNC_Native, {"OldPawn", "NewPawn"});
}

namespace {
using FHold = std::shared_ptr<FQD_ConsoleDeferredExecution>;
using FWeakInventories = TArray<TWeakObjectPtr<UQD_InventoryComponent>>;

// An inventory may be destroyed while the assets load, so the callbacks keep weak pointers and
// pass over those that no longer resolve.
FWeakInventories MakeWeak(const TArray<UQD_InventoryComponent*>& Components) {
  FWeakInventories Weak;
  for (UQD_InventoryComponent* Component : Components) Weak.push_back(Component);
  return Weak;
}

FString StripSpaces(const FString& Text) { return Text.Replace(" ", ""); }
}  // namespace

namespace QD_CheatItems {
// Typed "ironsword" picks the class Item_IronSword_C: the prefix is cut to leave "IronSword_C",
// which equals "ironsword_C" when case is ignored. Typed "Iron Sword" picks an item displayed as
// "IronSword", because the spaces are taken out of the typed text. They are not taken out of the
// display name, nor for the class name tests.
bool MatchesItemName(const FString& ItemName, const FString& DisplayName, const FString& ClassName) {
  if (QD::Ascii::Equals(ItemName, DisplayName) || QD::Ascii::Equals(StripSpaces(ItemName), DisplayName)) return true;
  if (QD::Ascii::Equals(ItemName, ClassName)) return true;
  FString Bare = ClassName;
  // The length test keeps short class names whole. A class without the prefix is compared as it
  // stands, so "Torch" picks Torch_C.
  if (Bare.Len() >= 5 && QD::Ascii::Equals(Bare.Left(5), "Item_")) Bare = Bare.Mid(5);
  return QD::Ascii::Equals(Bare, ItemName + "_C");
}
}  // namespace QD_CheatItems

UKestruneCheatManager::~UKestruneCheatManager() = default;

void UKestruneCheatManager::InitCheatManager() {
  // The extension module attaches the classes that are loaded, that is, have a default object.
  UGASCheatManagerExtension::StaticClass()->GetDefaultObject();
  // Has to follow the line above: the extension's default object must exist by the time extensions
  // are attached.
  Super::InitCheatManager();
  if (APlayerController* Controller = GetPlayerController()) {
    Controller->OnPossessedPawnChanged.AddUObject(this, &UKestruneCheatManager::OnPlayerPawnChanged);
  }
}

// Null for the class default object, which belongs to no player, and for a player without the
// component. The callers below test for this, so the setters then do nothing and the queries
// answer false.
UQD_PlayerCheatComponent* UKestruneCheatManager::GetCheatComponent() const {
  if (IsTemplate()) return nullptr;
  return UQD_PlayerCheatComponent::ForPlayer(GetPlayerController());
}

void UKestruneCheatManager::God() {
  if (UQD_PlayerCheatComponent* Component = GetCheatComponent()) Component->ToggleAllGodFeatures();
}

bool UKestruneCheatManager::IsGodFeatureEnabled(EQD_GodFeature Feature) const {
  const UQD_PlayerCheatComponent* Component = GetCheatComponent();
  return Component && Component->IsGodFeatureEnabled(Feature);
}

bool UKestruneCheatManager::AreAllGodFeaturesEnabled() const {
  const UQD_PlayerCheatComponent* Component = GetCheatComponent();
  return Component && Component->AreAllGodFeaturesEnabled();
}

void UKestruneCheatManager::SetGodFeatureEnabled(EQD_GodFeature Feature, bool bEnabled) {
  if (UQD_PlayerCheatComponent* Component = GetCheatComponent()) Component->SetGodFeatureEnabled(Feature, bEnabled);
}

void UKestruneCheatManager::SetAllGodFeaturesEnabled(bool bEnabled) {
  if (UQD_PlayerCheatComponent* Component = GetCheatComponent()) Component->SetAllGodFeaturesEnabled(bEnabled);
}

// Null when the player has no pawn, and also when the pawn is not an ACharacter, since the cast
// then fails.
ACharacter* UKestruneCheatManager::GetCharacter() const {
  const APlayerController* Controller = IsTemplate() ? nullptr : GetPlayerController();
  return Controller ? Cast<ACharacter>(Controller->GetPawn()) : nullptr;
}

UCheatManagerExtension* UKestruneCheatManager::K2_GetCheatManagerExtension(
    TSubclassOf<UCheatManagerExtension> CheatManagerExtensionClass) const {
  UClass* Class = CheatManagerExtensionClass.Get();
  // The class may come from a script, so null and classes outside the extension family are turned
  // away before the search.
  if (IsTemplate() || !Class || !Class->IsChildOf(UCheatManagerExtension::StaticClass())) return nullptr;
  // IsA accepts subclasses too. When several extensions fit, the first in the list is returned.
  for (const TObjectPtr<UCheatManagerExtension>& Extension : GetCheatManagerExtensions()) {
    if (IsValid(Extension.Get()) && Extension->IsA(Class)) return Extension.Get();
  }
  return nullptr;
}

// Bound in InitCheatManager but does nothing. Invulnerability follows the player to a new pawn
// through UQD_PlayerCheatComponent, which has its own binding to the same delegate.
void UKestruneCheatManager::OnPlayerPawnChanged(APawn*, APawn*) {}

void UKestruneCheatManager::GiveItem_Internal(const FString& ItemName, int32 Amount,
                                              const TArray<UQD_InventoryComponent*>& InventoryComponents) {
  // An Amount of 0 or -3 is refused here, before any load starts or the console command is held
  // open.
  if (ItemName.IsEmpty() || Amount < 1) {
    UE_LOG(LogKestruneCheatManager, Warning, "Invalid item name or amount.");
    return;
  }
  if (InventoryComponents.empty()) {
    UE_LOG(LogKestruneCheatManager, Warning, "No inventory components specified. Can't give item.");
    return;
  }
  UAssetManager& Manager = UAssetManager::Get();
  TArray<FPrimaryAssetId> Ids;
  // The display name is read from the loaded class, so an id alone cannot tell which item is
  // meant. That is why the load below asks for every item definition and the name is compared
  // afterwards.
  Manager.GetPrimaryAssetIdList(FPrimaryAssetType("InventoryItemDefinition"), Ids);
  if (Ids.empty()) {
    UE_LOG(LogKestruneCheatManager, Warning, "No items found in the asset manager.");
    return;
  }
  // The hold keeps the console record of the command open until the load has answered; it is
  // released with the callback when the cheat manager goes first.
  FHold Hold = std::make_shared<FQD_ConsoleDeferredExecution>();
  FWeakInventories Inventories = MakeWeak(InventoryComponents);
  Manager.LoadPrimaryAssets(
      Ids, {},
      FStreamableDelegate::CreateWeakLambda(this, [Ids, Inventories, Amount, ItemName, Hold] {
        // Opened before anything else, so that all the callback does and logs falls within the
        // context held for the command.
        FQD_ConsoleExecutionScope Scope(Hold->GetContext());
        UAssetManager& Loaded = UAssetManager::Get();
        TArray<UObject*> Found;
        for (const FPrimaryAssetId& Id : Ids) {
          // Item definitions are classes, so the id is expected to resolve to a UClass. One that
          // does not is logged and passed over, and the rest are still tried.
          auto* Class = Cast<UClass>(Loaded.GetPrimaryAssetObject(Id));
          if (!Class) {
            UE_LOG(LogKestruneCheatManager, Warning, "Invalid item definition for asset id: %s", *EscapeForLog(Id.ToString()));
            continue;
          }
          if (!Class->IsChildOf(UQD_InventoryItemDefinition::StaticClass()) || !IsValid(Class)) continue;
          auto* Defaults = Class->GetDefaultObject<UQD_InventoryItemDefinition>();
          if (!Defaults) continue;
          if (!QD_CheatItems::MatchesItemName(ItemName, Defaults->DisplayName.ToString(), Class->GetName())) continue;
          // Noted before any inventory is asked. The "No matching item" warning below therefore
          // speaks of the name alone and does not appear when an item matched but no inventory
          // took it.
          Found.push_back(Defaults);
          for (const TWeakObjectPtr<UQD_InventoryComponent>& Weak : Inventories) {
            UQD_InventoryComponent* Inventory = Weak.Get();
            if (!Inventory) continue;
            // Asked of each inventory in turn. With a stack size of 100, an Amount of 500 grants
            // 100 and an Amount of 5 grants 5.
            const int32 Count = std::min(Amount, Inventory->GetMaxStackSize(Class));
            if (Inventory->AddItemDefinition(Class, Count)) {
              UE_LOG(LogKestruneCheatManager, Log, "Added item %s to inventory.",
                     *EscapeForLog(Defaults->DisplayName.ToString()));
              // Leaves the inventory loop only. The outer loop goes on, and a further matching
              // definition starts again from the first inventory.
              break;
            }
          }
        }
        // By this point every match has been offered to the inventories. The warning lists the
        // names and holds nothing back.
        if (Num(Found) > 1) {
          FString Names;
          for (const UObject* Item : Found) Names += (Names.IsEmpty() ? "" : ", ") + Item->GetName();
          UE_LOG(LogKestruneCheatManager, Warning, "Found multiple item definitions: %s", *EscapeForLog(Names));
        } else if (Found.empty()) {
          UE_LOG(LogKestruneCheatManager, Warning, "No matching item found for name: %s", *EscapeForLog(ItemName));
        }
        // The loops above use continue and break but no return, so each run of the callback
        // arrives here and lets the console command finish.
        Hold->Release();
      }));
}

void UKestruneCheatManager::GiveLootTable_Internal(const FString& LootTableName,
                                                   const TArray<UQD_InventoryComponent*>& InventoryComponents) {
  if (LootTableName.IsEmpty() || InventoryComponents.empty()) {
    UE_LOG(LogKestruneCheatManager, Warning, "Invalid loot table name or inventory component.");
    return;
  }
  UAssetManager& Manager = UAssetManager::Get();
  TArray<FPrimaryAssetId> Ids;
  Manager.GetPrimaryAssetIdList(FPrimaryAssetType("LootTable"), Ids);
  // Made after the input checks, so a refused call has nothing to release. The callback captures a
  // copy of the shared pointer, which keeps the hold alive after this method returns.
  FHold Hold = std::make_shared<FQD_ConsoleDeferredExecution>();
  FWeakInventories Inventories = MakeWeak(InventoryComponents);
  Manager.LoadPrimaryAssets(
      Ids, {},
      FStreamableDelegate::CreateWeakLambda(this, [Ids, Inventories, LootTableName, Hold] {
        FQD_ConsoleExecutionScope Scope(Hold->GetContext());
        // Resolved once, before the search: these strong pointers are used within this callback
        // and not kept. The element type is the base class because the list is handed on to
        // InitializeStartEquipment.
        TArray<UActorComponent*> Live;
        for (const TWeakObjectPtr<UQD_InventoryComponent>& Weak : Inventories) {
          if (UQD_InventoryComponent* Inventory = Weak.Get()) Live.push_back(Inventory);
        }
        if (Live.empty()) {
          UE_LOG(LogKestruneCheatManager, Warning, "Target inventories no longer exist.");
        } else {
          for (const FPrimaryAssetId& Id : Ids) {
            auto* Table = Cast<UQD_LootTablePrimaryDataAsset>(UAssetManager::Get().GetPrimaryAssetObject(Id));
            // IsValid also turns away the null that the cast gives for an id that did not load or
            // is not a loot table.
            if (!IsValid(Table) || Table->GetName() != LootTableName) continue;
            Table->InitializeStartEquipment(Live);
            // The first table of that name is rolled once for the whole list of inventories, and
            // the search ends.
            break;
          }
        }
        Hold->Release();
      }));
}
