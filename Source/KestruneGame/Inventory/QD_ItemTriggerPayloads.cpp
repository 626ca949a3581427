/*
 * Registers the gather payload's item with reflection, without extra property flags.
 */
#include "KestruneGame/Inventory/QD_ItemTriggerPayloads.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FTriggerPayload_Gather, KestruneGame) { QD_PROPERTY(R, GatheredItem); }
