#include "Abilities/GameplayEffect.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UGameplayEffect, GameplayAbilities) {}
