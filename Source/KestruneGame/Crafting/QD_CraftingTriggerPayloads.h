/*
 * Each struct derives from the bus's payload base, so the bus can carry any of them, and adds only
 * its own event's data.
 */
#pragma once
// Payloads of the crafting, consumption and processing events on the callback bus.

#include "Framework/PrimaryDataAsset.h"
#include "KestruneGame/Inventory/QD_LootTablePrimaryDataAsset.h"
#include "QD_CallbackSubsystemTypes.h"
#include "Tags/GameplayTag.h"

// The recipe travels as an asset id, so the payload itself does not keep the recipe loaded.
struct FTriggerPayload_Craft : public FQD_CallbackSubsystemPayloadType {
  QD_STRUCT_DERIVED(FTriggerPayload_Craft, FQD_CallbackSubsystemPayloadType)
  FPrimaryAssetId Recipe;
  FQD_ItemInformation ItemInformation;
};

// The soft class pointer names the item without loading its class.
struct FTriggerPayload_ConsumeItem : public FQD_CallbackSubsystemPayloadType {
  QD_STRUCT_DERIVED(FTriggerPayload_ConsumeItem, FQD_CallbackSubsystemPayloadType)
  TSoftClassPtr<UQD_InventoryItemDefinition> ConsumedItem;
};

struct FTriggerPayload_ProcessingComplete : public FQD_CallbackSubsystemPayloadType {
  QD_STRUCT_DERIVED(FTriggerPayload_ProcessingComplete, FQD_CallbackSubsystemPayloadType)
  FGameplayTag ProcessingType;
};
