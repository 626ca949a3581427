/*
 * Carries the grid and the map size from the server to clients; when either arrives,
 * OnRep_FogOfWar has the subsystem redraw its texture. Dormancy is off, so grid changes are
 * considered for sending throughout.
 */
#include "QD_FogOfWarSubsystemActor.h"

#include "Object/Reflection.h"
#include "QD_FogOfWarSubsystem.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AQD_FogOfWarSubsystemActor, QDFogOfWar) {
  QD_PROPERTY(R, Buffer).Replicated().RepNotify(&AQD_FogOfWarSubsystemActor::OnRep_FogOfWar);
  QD_PROPERTY(R, MapSize).Replicated().RepNotify(&AQD_FogOfWarSubsystemActor::OnRep_FogOfWar);
  QD_FUNCTION(R, OnRep_FogOfWar);
}

AQD_FogOfWarSubsystemActor::AQD_FogOfWarSubsystemActor() {
  NetDormancy = DORM_Never;
  NetUpdateFrequency = 10.f;
  MinNetUpdateFrequency = 10.f;
}

void AQD_FogOfWarSubsystemActor::OnRep_FogOfWar() {
  UWorld* World = GetWorld();
  if (auto* Subsystem = World ? World->GetSubsystem<UQD_FogOfWarSubsystem>() : nullptr) Subsystem->UpdateTexture();
}
