#include "KestruneGame/GAS/KestruneGameplayEffect.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestruneGameplayEffect, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GE_ModifyStamina, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GE_AttackInProgress, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GE_DealPostureDamage, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GE_DealKnockback, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GE_DealHitForceFeedback, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_GE_CharacterTag, KestruneGame) {}
