/*
 * Sets the spawner's defaults: no replication, and a tick that is permitted, so it can be enabled
 * later, but starts off.
 */
#include "KestruneGame/Character/KestruneCharacterSpawner.h"

#include "Framework/CameraComponent.h"
#include "KestruneGame/Character/QD_FollowCamera.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AKestruneCharacterSpawner, KestruneGame) {}

AKestruneCharacterSpawner::AKestruneCharacterSpawner() {
  bReplicates = false;
  PrimaryActorTick.bCanEverTick = true;
  PrimaryActorTick.bStartWithTickEnabled = false;
}
