#pragma once
// The callback payload an inventory emits when a player gains items ("Triggers.Gather").

#include "KestruneGame/Inventory/QD_InventoryItemDefinition.h"
#include "Object/SoftObjectPath.h"
#include "QD_CallbackSubsystemTypes.h"

struct FTriggerPayload_Gather : public FQD_CallbackSubsystemPayloadType {
  QD_STRUCT_DERIVED(FTriggerPayload_Gather, FQD_CallbackSubsystemPayloadType)

  TSoftClassPtr<UQD_InventoryItemDefinition> GatheredItem;
};
