#pragma once
// A creature character: the character base with the creature's two brains, the behaviour-tree
// brain ("BtCharacterComponent") and the state-tree brain ("StateTreeComponent"), of which its
// behaviour data asset says which one runs, and its navigation component, which registers the
// creature's navigation profile with the grid.

#include "KestruneGame/Character/QD_CharacterBase.h"

class UQD_BtCharacterComponent;
class UQD_GurrowIdentityComponent;
class UQD_StateTreeComponent;
class UKestruneNavigationComponent;

class AQD_CreatureCharacter : public AQD_CharacterBase {
  QD_CLASS(AQD_CreatureCharacter, AQD_CharacterBase)
  AQD_CreatureCharacter();

  TObjectPtr<UQD_BtCharacterComponent> BtCharacterComponent;
  TObjectPtr<UQD_StateTreeComponent> StateTreeComponent;
  TObjectPtr<UKestruneNavigationComponent> NavigationComponent;
  // Named creatures embody an identity; their classes require one.
  TObjectPtr<UQD_GurrowIdentityComponent> GurrowIdentity;
};
