/*
 * Registers the two navigation wait settings as editable and starts the actor net dormant, so it
 * sends no updates until woken.
 */
#include "KestruneGame/Game/KestruneWorldSettings.h"

#include "KestruneGame/Game/KestruneGameStateActorComponent.h"
#include "KestruneGame/Game/KestruneLevelComponent.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AKestruneWorldSettings, KestruneGame) {
  QD_PROPERTY(R, ForceWaitNavigationGeneration, CPF_Edit);
  QD_PROPERTY(R, WaitWithGenerationTime, CPF_Edit);
}

AKestruneWorldSettings::AKestruneWorldSettings() { SetNetDormancy(DORM_Initial); }
