#include "PCG/QD_PCGSaveComponent.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_PCGSaveComponent, KestruneGame) {}
