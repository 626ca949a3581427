/*
 * Registers the join flow component for reflection and exposes no properties or functions.
 */
#include "KestruneGame/Player/KestrunePlayerJoinFlowComponent.h"

#include "KestruneGame/Player/QD_StartPointActor.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestrunePlayerJoinFlowComponent, KestruneGame) {}
