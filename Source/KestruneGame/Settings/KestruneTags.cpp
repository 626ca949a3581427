/*
 * Registers the tag groups with the reflection system, along with the settings class that holds
 * one of each. The tags inside a group are marked CPF_Edit, while the groups themselves are
 * registered with ConfigEdit on UKestruneTags under the config name "KestruneTags". Code reads
 * them through Get, which hands out the class default object as const, so all callers share one
 * set of tags.
 */
#include "KestruneGame/Settings/KestruneTags.h"

#include "KestruneGame/Settings/KestruneDeveloperSettings.h"
#include "KestruneGame/Settings/KestruneGameplayEffectsSettings.h"
#include "KestruneGame/Settings/KestrunePlatformEmulationSettings.h"
#include "KestruneGame/Settings/KestruneSettingsRegistrationHelpers.h"
#include "KestruneGame/Settings/QD_DeveloperLoreSettings.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "KestruneGame/Settings/QD_RevelDeveloperSettings.h"
#include "Object/Reflection.h"
#include "World/Engine.h"

using namespace SettingsRegistration;

// A tag has to be declared in the struct and also listed here. A member left out of this list
// still compiles, but reflection does not know it, so it cannot be edited or filled from config.
QD_IMPLEMENT_STRUCT(GameplayTags_Character, KestruneGame) {
  QD_PROPERTY(R, CategoryCharacter, CPF_Edit);
  QD_PROPERTY(R, Moose, CPF_Edit);
  QD_PROPERTY(R, Druvel, CPF_Edit);
  QD_PROPERTY(R, HaslTroll, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(GameplayTags_Assets, KestruneGame) {
  QD_PROPERTY(R, Climbable, CPF_Edit);
  QD_PROPERTY(R, ClimbSimple, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(GameplayTags_Abilities, KestruneGame) {
  QD_PROPERTY(R, Interactable, CPF_Edit);
  QD_PROPERTY(R, Stamina, CPF_Edit);
  QD_PROPERTY(R, Movement, CPF_Edit);
  QD_PROPERTY(R, StartExternalMovement, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(GameplayTags_CombatStatus, KestruneGame) {
  QD_PROPERTY(R, OutOfBalance, CPF_Edit);
  QD_PROPERTY(R, Staggered, CPF_Edit);
  QD_PROPERTY(R, KnockedOver, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(GameplayTags_Attack, KestruneGame) {
  QD_PROPERTY(R, KnockbackForceForward, CPF_Edit);
  QD_PROPERTY(R, KnockbackForceUp, CPF_Edit);
  QD_PROPERTY(R, MomentumKnockbackFraction, CPF_Edit);
  QD_PROPERTY(R, MomentumHealthDamageFraction, CPF_Edit);
  QD_PROPERTY(R, MomentumStaminaDamageFraction, CPF_Edit);
  QD_PROPERTY(R, HealthDamage, CPF_Edit);
  QD_PROPERTY(R, StaminaDamage, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(GameplayTags_GridQuery, KestruneGame) {
  QD_PROPERTY(R, GridQuery_Pawn, CPF_Edit);
  QD_PROPERTY(R, GridQuery_InstancedFoliage, CPF_Edit);
  QD_PROPERTY(R, GridQuery_Interactable, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UKestruneTags, KestruneGame) {
  // One config name serves all six groups, apart from the "Game" config that several other
  // settings classes share.
  R.Config("KestruneTags");
  QD_PROPERTY(R, TagCharacter, ConfigEdit);
  QD_PROPERTY(R, TagAssets, ConfigEdit);
  QD_PROPERTY(R, TagAbilities, ConfigEdit);
  QD_PROPERTY(R, TagCombatStatus, ConfigEdit);
  QD_PROPERTY(R, TagAttack, ConfigEdit);
  QD_PROPERTY(R, TagGridQuery, ConfigEdit);
}
const UKestruneTags* UKestruneTags::Get() { return GetSettingsDefault<UKestruneTags>(); }
