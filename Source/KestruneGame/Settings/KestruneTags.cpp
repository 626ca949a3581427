#include "KestruneGame/Settings/KestruneTags.h"

#include "KestruneGame/Settings/KestruneDeveloperSettings.h"
#include "KestruneGame/Settings/KestruneGameplayEffectsSettings.h"
#include "KestruneGame/Settings/KestruneNavigationDeveloperSettings.h"
#include "KestruneGame/Settings/KestrunePlatformEmulationSettings.h"
#include "KestruneGame/Settings/KestruneSettingsRegistrationHelpers.h"
#include "KestruneGame/Settings/QD_DeveloperLoreSettings.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "KestruneGame/Settings/QD_RevelDeveloperSettings.h"
#include "Object/Reflection.h"
#include "World/Engine.h"

using namespace SettingsRegistration;

QD_IMPLEMENT_STRUCT(GameplayTags_Character, KestruneGame) {
  R.Property("CategoryCharacter", &GameplayTags_Character::CategoryCharacter, CPF_Edit);
  R.Property("Moose", &GameplayTags_Character::Moose, CPF_Edit);
  R.Property("Druvel", &GameplayTags_Character::Druvel, CPF_Edit);
  R.Property("HaslTroll", &GameplayTags_Character::HaslTroll, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(GameplayTags_Assets, KestruneGame) {
  R.Property("Climbable", &GameplayTags_Assets::Climbable, CPF_Edit);
  R.Property("ClimbSimple", &GameplayTags_Assets::ClimbSimple, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(GameplayTags_Abilities, KestruneGame) {
  R.Property("Interactable", &GameplayTags_Abilities::Interactable, CPF_Edit);
  R.Property("Stamina", &GameplayTags_Abilities::Stamina, CPF_Edit);
  R.Property("Movement", &GameplayTags_Abilities::Movement, CPF_Edit);
  R.Property("StartExternalMovement", &GameplayTags_Abilities::StartExternalMovement, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(GameplayTags_CombatStatus, KestruneGame) {
  R.Property("OutOfBalance", &GameplayTags_CombatStatus::OutOfBalance, CPF_Edit);
  R.Property("Staggered", &GameplayTags_CombatStatus::Staggered, CPF_Edit);
  R.Property("KnockedOver", &GameplayTags_CombatStatus::KnockedOver, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(GameplayTags_Attack, KestruneGame) {
  R.Property("KnockbackForceForward", &GameplayTags_Attack::KnockbackForceForward, CPF_Edit);
  R.Property("KnockbackForceUp", &GameplayTags_Attack::KnockbackForceUp, CPF_Edit);
  R.Property("MomentumKnockbackFraction", &GameplayTags_Attack::MomentumKnockbackFraction, CPF_Edit);
  R.Property("MomentumHealthDamageFraction", &GameplayTags_Attack::MomentumHealthDamageFraction, CPF_Edit);
  R.Property("MomentumStaminaDamageFraction", &GameplayTags_Attack::MomentumStaminaDamageFraction, CPF_Edit);
  R.Property("HealthDamage", &GameplayTags_Attack::HealthDamage, CPF_Edit);
  R.Property("StaminaDamage", &GameplayTags_Attack::StaminaDamage, CPF_Edit);
}
QD_IMPLEMENT_STRUCT(GameplayTags_GridQuery, KestruneGame) {
  R.Property("GridQuery_Pawn", &GameplayTags_GridQuery::GridQuery_Pawn, CPF_Edit);
  R.Property("GridQuery_InstancedFoliage", &GameplayTags_GridQuery::GridQuery_InstancedFoliage, CPF_Edit);
  R.Property("GridQuery_Interactable", &GameplayTags_GridQuery::GridQuery_Interactable, CPF_Edit);
}

QD_IMPLEMENT_CLASS(UKestruneTags, KestruneGame) {
  R.Config("KestruneTags");
  R.Property("TagCharacter", &UKestruneTags::TagCharacter, ConfigEdit);
  R.Property("TagAssets", &UKestruneTags::TagAssets, ConfigEdit);
  R.Property("TagAbilities", &UKestruneTags::TagAbilities, ConfigEdit);
  R.Property("TagCombatStatus", &UKestruneTags::TagCombatStatus, ConfigEdit);
  R.Property("TagAttack", &UKestruneTags::TagAttack, ConfigEdit);
  R.Property("TagGridQuery", &UKestruneTags::TagGridQuery, ConfigEdit);
}
const UKestruneTags* UKestruneTags::Get() { return GetSettingsDefault<UKestruneTags>(); }
