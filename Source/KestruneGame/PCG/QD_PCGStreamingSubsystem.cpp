#include "KestruneGame/PCG/QD_PCGStreamingSubsystem.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_PCGStreamingSubsystem, KestruneGame) {}
