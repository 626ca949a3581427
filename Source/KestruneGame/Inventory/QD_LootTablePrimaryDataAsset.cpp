#include "KestruneGame/Inventory/QD_LootTablePrimaryDataAsset.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_LootTablePrimaryDataAsset, KestruneGame) {}
