/*
 * Registers the class and enables ticking in the constructor, so derived components can tick
 * unless their own constructor turns it off.
 */
#include "KestruneGame/Game/KestruneGameStateActorComponent.h"

#include "KestruneGame/Game/KestruneLevelComponent.h"
#include "KestruneGame/Game/KestruneWorldSettings.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneGameStateActorComponent, KestruneGame) {}

UKestruneGameStateActorComponent::UKestruneGameStateActorComponent() { PrimaryComponentTick.bCanEverTick = true; }
