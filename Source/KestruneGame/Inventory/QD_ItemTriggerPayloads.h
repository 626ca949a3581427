#pragma once
// Payloads of the item events on the callback bus.

#include "KestruneGame/Inventory/QD_InventoryItemDefinition.h"
#include "Object/SoftObjectPath.h"
#include "QD_CallbackSubsystemTypes.h"

// "Triggers.Gather": a player gained items of a definition.
struct FTriggerPayload_Gather : public FQD_CallbackSubsystemPayloadType {
  QD_STRUCT_DERIVED(FTriggerPayload_Gather, FQD_CallbackSubsystemPayloadType)

  TSoftClassPtr<UQD_InventoryItemDefinition> GatheredItem;
};
