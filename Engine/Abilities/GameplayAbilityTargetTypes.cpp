#include "Abilities/GameplayAbilityTargetTypes.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FGameplayAbilityTargetData, GameplayAbilities) {}
