#include "KestruneGame/Game/KestruneWorldSettings.h"

#include "KestruneGame/Debug/QD_DebugMenuSubsystem.h"
#include "KestruneGame/Game/KestruneGameStateActorComponent.h"
#include "KestruneGame/Game/KestruneLevelComponent.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AKestruneWorldSettings, KestruneGame) {
  R.Property("ForceWaitNavigationGeneration", &AKestruneWorldSettings::ForceWaitNavigationGeneration, CPF_Edit);
  R.Property("WaitWithGenerationTime", &AKestruneWorldSettings::WaitWithGenerationTime, CPF_Edit);
}

AKestruneWorldSettings::AKestruneWorldSettings() { SetNetDormancy(DORM_Initial); }
