// What gaining items means for a player: the HUD's inventory and crafting shortcuts. Installed into the inventory, which sits below the player.

#include "Framework/Pawn.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Inventory/QD_InventoryComponent.h"
#include "KestruneGame/Inventory/QD_ItemTriggerPayloads.h"
#include "KestruneGame/Player/KestrunePlayerState.h"
#include "KestruneGame/Player/QD_UIVisibilityComponent.h"
#include "QD_CallbackSubsystem.h"

namespace {
// Finds the player behind an inventory through the pawn that owns it. OutPawn is written on each
// call, and a non-null result implies a non-null OutPawn, so callers test only the player state
// before they use the pawn.
AKestrunePlayerState* PlayerStateOf(const UQD_InventoryComponent* Inventory, APawn*& OutPawn) {
  OutPawn = Inventory ? Cast<APawn>(Inventory->GetOwner()) : nullptr;
  return OutPawn ? Cast<AKestrunePlayerState>(OutPawn->GetPlayerState()) : nullptr;
}

void OnItemGained(UQD_InventoryComponent* Inventory, FQD_ItemDefinitionClass ItemDefinition) {
  APawn* Pawn = nullptr;
  AKestrunePlayerState* PlayerState = PlayerStateOf(Inventory, Pawn);
  if (!PlayerState) return;
  // The gather trigger goes out before the UI component is looked up, so a player state without
  // one still reports the gain. With a null definition the payload is still emitted, with
  // GatheredItem left at its default.
  if (UQD_CallbackSubsystem* Bus = UQD_CallbackSubsystem::Get(Inventory)) {
    FTriggerPayload_Gather Payload;
    Payload.PlayerContext = PlayerState;
    if (ItemDefinition.Get()) Payload.GatheredItem = TSoftClassPtr<UQD_InventoryItemDefinition>(ItemDefinition.Get());
    Bus->EmitCallback(KestruneGameplayTags::TAG_Triggers_Gather, FInstancedStruct::Make(Payload));
  }
  UQD_UIVisibilityComponent* Visibility = PlayerState->GetUIVisibilityComponent();
  if (!IsValid(Visibility)) return;
  // A locally controlled pawn goes through the inventory's client call and stops here; the four
  // tags below are added directly for other pawns.
  if (Pawn->IsLocallyControlled()) {
    Inventory->ClientTryAddInventoryShortcut();
    return;
  }
  Visibility->AddVisibleUIGameplayTag(KestruneGameplayTags::TAG_UI_HUD_Shortcut_Inventory);
  Visibility->AddVisibleUIGameplayTag(KestruneGameplayTags::TAG_UI_HUD_WidgetSelector_Inventory);
  Visibility->AddVisibleUIGameplayTag(KestruneGameplayTags::TAG_UI_HUD_Shortcut_Crafting);
  Visibility->AddVisibleUIGameplayTag(KestruneGameplayTags::TAG_UI_HUD_WidgetSelector_Crafting);
}

void OnShortcut(UQD_InventoryComponent* Inventory) {
  APawn* Pawn = nullptr;
  AKestrunePlayerState* PlayerState = PlayerStateOf(Inventory, Pawn);
  UQD_UIVisibilityComponent* Visibility = PlayerState ? PlayerState->GetUIVisibilityComponent() : nullptr;
  if (!IsValid(Visibility)) return;
  using namespace KestruneGameplayTags;
  // The shortcut tag alone decides for its pair: with the inventory shortcut already visible and
  // the crafting one not, just the two crafting tags are added.
  if (!Visibility->HasVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_Inventory)) {
    Visibility->AddVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_Inventory);
    Visibility->AddVisibleUIGameplayTag(TAG_UI_HUD_WidgetSelector_Inventory);
  }
  if (!Visibility->HasVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_Crafting)) {
    Visibility->AddVisibleUIGameplayTag(TAG_UI_HUD_Shortcut_Crafting);
    Visibility->AddVisibleUIGameplayTag(TAG_UI_HUD_WidgetSelector_Crafting);
  }
}

// The global object below registers both handlers during static initialisation. Order between
// source files is unspecified there, so the setters must not depend on another file's dynamic
// initialisation.
struct FInstallInventoryHooks {
  FInstallInventoryHooks() {
    QD_Inventory::SetItemGainedHandler(&OnItemGained);
    QD_Inventory::SetShortcutHandler(&OnShortcut);
  }
} GInstallInventoryHooks;
}  // namespace
