/*
 * Registers two character movement component classes with reflection; neither registers properties
 * or functions here.
 */
#include "KestruneGame/Character/QD_BaseCharacterMovementComponent.h"
#include "KestruneGame/Character/QD_DidodDruvelCharacterMovementComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_BaseCharacterMovementComponent, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_DidodDruvelCharacterMovementComponent, KestruneGame) {}
