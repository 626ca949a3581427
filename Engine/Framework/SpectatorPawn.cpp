/*
 * Sets up a pawn with replication and damage switched off and a bare scene component as root.
 */
#include "Framework/SpectatorPawn.h"

#include "Object/Reflection.h"
#include "World/SceneComponent.h"

QD_IMPLEMENT_CLASS(ASpectatorPawn, QDFramework) {}

ASpectatorPawn::ASpectatorPawn() {
  bReplicates = false;
  bCanBeDamaged = false;
  SetRootComponent(CreateDefaultSubobject<USceneComponent>(FName("RootComponent")));
}
