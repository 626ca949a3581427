/*
 * Registers the heat field subsystem class with reflection, exposing no properties.
 */
#include "QD_HeatFieldSubsystem.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_HeatFieldSubsystem, QDHeatField) {}
