/*
 * Registers the fields of the crafting, consumption and processing payloads with reflection, which
 * makes them reachable without knowing the struct's type.
 */
#include "KestruneGame/Crafting/QD_CraftingTriggerPayloads.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FTriggerPayload_Craft, KestruneGame) {
  QD_PROPERTY(R, Recipe);
  QD_PROPERTY(R, ItemInformation);
}
QD_IMPLEMENT_STRUCT(FTriggerPayload_ConsumeItem, KestruneGame) { QD_PROPERTY(R, ConsumedItem); }
QD_IMPLEMENT_STRUCT(FTriggerPayload_ProcessingComplete, KestruneGame) { QD_PROPERTY(R, ProcessingType); }
