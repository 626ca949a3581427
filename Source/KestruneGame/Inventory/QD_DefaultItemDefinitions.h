#pragma once
// The item definition classes of the default world. Their class defaults are authored in
// Content/Items/<ClassName>.json; the classes stand in for the game's script item classes.

#include "KestruneGame/Inventory/QD_InventoryItemDefinition.h"

// A gatherable resource.
class UID_Stone : public UQD_InventoryItemDefinition {
  QD_CLASS(UID_Stone, UQD_InventoryItemDefinition)
};
// A gatherable resource.
class UID_Wood : public UQD_InventoryItemDefinition {
  QD_CLASS(UID_Wood, UQD_InventoryItemDefinition)
};
// A tool: it carries stats, so every one is a stack of its own.
class UID_StoneAxe : public UQD_InventoryItemDefinition {
  QD_CLASS(UID_StoneAxe, UQD_InventoryItemDefinition)
};
// A stackable food.
class UID_Berries : public UQD_InventoryItemDefinition {
  QD_CLASS(UID_Berries, UQD_InventoryItemDefinition)
};
