#include "KestruneGame/Game/QD_GeneratedWorldMapManager.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_GeneratedWorldMapManager, KestruneGame) {}
