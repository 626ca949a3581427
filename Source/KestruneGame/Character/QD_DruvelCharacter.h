#pragma once
// The player's Druvel: a character with a pack, the hand that drags stacks, the equipment slots
// and the item transferor. Stands in for the game's script Druvel class.

#include "KestruneGame/Character/QD_CharacterBase.h"

class UQD_DragDropInstigator;
class UQD_GurrowIdentityComponent;
class UQD_EquipmentComponent;
class UQD_InventoryComponent;
class UQD_ItemTransferor;
class UQD_PCGGenSourceComponent;
class UQD_SpatialStreamingSourceComponent;

class AQD_DruvelCharacter : public AQD_CharacterBase {
  QD_CLASS(AQD_DruvelCharacter, AQD_CharacterBase)

  AQD_DruvelCharacter();

  void BeginPlay() override;

  TObjectPtr<UQD_InventoryComponent> Pack;
  TObjectPtr<UQD_DragDropInstigator> Hand;
  TObjectPtr<UQD_EquipmentComponent> Equipment;
  TObjectPtr<UQD_ItemTransferor> ItemTransferor;
  // A player's Druvel is the avatar of the player's identity.
  TObjectPtr<UQD_GurrowIdentityComponent> GurrowIdentity;
  // Take over from the loading pawn's sources, so runtime cells and streamed records keep
  // following the player (on every machine the Druvel reaches).
  TObjectPtr<UQD_PCGGenSourceComponent> PCGGenerationSource;
  TObjectPtr<UQD_SpatialStreamingSourceComponent> SpatialStreamingSource;
};
