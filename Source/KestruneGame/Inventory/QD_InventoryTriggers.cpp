/*
 * Registers the gather payload with reflection, its item visible to Blueprints.
 */
#include "KestruneGame/Inventory/QD_InventoryTriggers.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FTriggerPayload_Gather, KestruneGame) { QD_PROPERTY(R, GatheredItem, CPF_BlueprintVisible); }
