/*
 * Registers an actor component that adds no properties or functions and turns its tick off.
 */
#include "KestruneGame/Weapons/KestruneAttackReceiverComponent.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestruneAttackReceiverComponent, KestruneGame) {}

UKestruneAttackReceiverComponent::UKestruneAttackReceiverComponent() { PrimaryComponentTick.bCanEverTick = false; }
