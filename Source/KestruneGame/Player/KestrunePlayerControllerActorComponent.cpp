/*
 * Registers the controller component base for reflection and exposes no properties or functions.
 */
#include "KestruneGame/Player/KestrunePlayerControllerActorComponent.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestrunePlayerControllerActorComponent, KestruneGame) {}
