/*
 * Declares structs made up of gameplay tags and gathers one of each in a settings class. No tag is
 * given a value here; the values come in through the registered properties. A reader goes from Get
 * to a group and then to a tag, as in TagCombatStatus.Staggered.
 */
#pragma once
// The project's gameplay tags grouped by use, in "KestruneTags"; read through UKestruneTags::Get.

#include "Framework/DeveloperSettings.h"
#include "Tags/GameplayTag.h"

struct GameplayTags_Character {
  QD_STRUCT(GameplayTags_Character)
  FGameplayTag CategoryCharacter, Moose, Druvel, HaslTroll;
};
struct GameplayTags_Assets {
  QD_STRUCT(GameplayTags_Assets)
  FGameplayTag Climbable, ClimbSimple;
};
struct GameplayTags_Abilities {
  QD_STRUCT(GameplayTags_Abilities)
  FGameplayTag Interactable, Stamina, Movement, StartExternalMovement;
};
struct GameplayTags_CombatStatus {
  QD_STRUCT(GameplayTags_CombatStatus)
  FGameplayTag OutOfBalance, Staggered, KnockedOver;
};
// These are tags, so they name quantities and hold no amounts: HealthDamage is a key for a damage
// value, not the value.
struct GameplayTags_Attack {
  QD_STRUCT(GameplayTags_Attack)
  FGameplayTag KnockbackForceForward, KnockbackForceUp, MomentumKnockbackFraction, MomentumHealthDamageFraction,
      MomentumStaminaDamageFraction, HealthDamage, StaminaDamage;
};
struct GameplayTags_GridQuery {
  QD_STRUCT(GameplayTags_GridQuery)
  FGameplayTag GridQuery_Pawn, GridQuery_InstancedFoliage, GridQuery_Interactable;
};

class UKestruneTags : public UDeveloperSettings {
  QD_CLASS(UKestruneTags, UDeveloperSettings)

  static const UKestruneTags* Get();

  // The groups are held by value, so they exist whenever the settings object does and need no null
  // test of their own.
  GameplayTags_Character TagCharacter;
  GameplayTags_Assets TagAssets;
  GameplayTags_Abilities TagAbilities;
  GameplayTags_CombatStatus TagCombatStatus;
  GameplayTags_Attack TagAttack;
  GameplayTags_GridQuery TagGridQuery;
};
