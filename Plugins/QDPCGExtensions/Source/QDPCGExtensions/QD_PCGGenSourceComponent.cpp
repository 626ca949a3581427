/*
 * Registers the component class with reflection and exposes no properties.
 */
#include "QD_PCGGenSourceComponent.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_PCGGenSourceComponent, QDPCGExtensions) {}
