/*
 * Registers the default world's item definition classes with reflection, without adding properties
 * to them.
 */
#include "KestruneGame/Inventory/QD_DefaultItemDefinitions.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UID_Stone, KestruneGame) {}
QD_IMPLEMENT_CLASS(UID_Wood, KestruneGame) {}
QD_IMPLEMENT_CLASS(UID_StoneAxe, KestruneGame) {}
QD_IMPLEMENT_CLASS(UID_Berries, KestruneGame) {}
