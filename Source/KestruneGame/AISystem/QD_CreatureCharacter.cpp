/*
 * Assembles a creature from its default components and exposes them to reflection; both brains
 * exist from construction on, and choosing between them is left to the behaviour-tree component.
 */
#include "KestruneGame/AISystem/QD_CreatureCharacter.h"

#include "KestruneGame/AISystem/KestruneNavigationComponent.h"
#include "KestruneGame/AISystem/QD_BtCharacterComponent.h"
#include "KestruneGame/AISystem/QD_StateTreeComponent.h"
#include "KestruneGame/Data/Characters/Identity/QD_GurrowIdentityComponent.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AQD_CreatureCharacter, KestruneGame) {
  QD_PROPERTY(R, BtCharacterComponent, CPF_BlueprintVisible);
  QD_PROPERTY(R, StateTreeComponent, CPF_BlueprintVisible);
  QD_PROPERTY(R, NavigationComponent, CPF_BlueprintVisible);
  QD_PROPERTY(R, GurrowIdentity, CPF_BlueprintVisible);
}

AQD_CreatureCharacter::AQD_CreatureCharacter() {
  // Default subobjects are matched by name: renaming one would cut it off from values that derived
  // classes or saved objects store under the old name.
  StateTreeComponent = CreateDefaultSubobject<UQD_StateTreeComponent>(FName("StateTreeComponent"));
  BtCharacterComponent = CreateDefaultSubobject<UQD_BtCharacterComponent>(FName("BtCharacterComponent"));
  NavigationComponent = CreateDefaultSubobject<UKestruneNavigationComponent>(FName("NavigationComponent"));
  GurrowIdentity = CreateDefaultSubobject<UQD_GurrowIdentityComponent>(FName("GurrowIdentity"));
  // A spawned creature gets the controller its behaviour data asset names.
  AutoPossessAI = EAutoPossessAI::Spawned;
}
