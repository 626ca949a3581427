#include "Abilities/GameplayAbility.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UGameplayAbility, GameplayAbilities) {}
