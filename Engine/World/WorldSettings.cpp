#include "World/WorldSettings.h"

#include <algorithm>

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AWorldSettings, Engine) {
  R.Property("TimeDilation", &AWorldSettings::TimeDilation).Replicated();
  R.Property("MinGlobalTimeDilation", &AWorldSettings::MinGlobalTimeDilation);
  R.Property("MaxGlobalTimeDilation", &AWorldSettings::MaxGlobalTimeDilation);
  R.Property("KillZ", &AWorldSettings::KillZ);
  R.Property("WorldGravityZ", &AWorldSettings::WorldGravityZ).Replicated();
  R.Property("GlobalGravityZ", &AWorldSettings::GlobalGravityZ);
  R.Property("bUseClientSideLevelStreamingVolumes", &AWorldSettings::bUseClientSideLevelStreamingVolumes);
  R.Property("DefaultColorScale", &AWorldSettings::DefaultColorScale);
  R.Property("DefaultGameMode", &AWorldSettings::DefaultGameMode, CPF_Edit);
}

AWorldSettings::AWorldSettings() {
  PrimaryActorTick.bCanEverTick = false;
  bHidden = true;
  bReplicates = true;
  bAlwaysRelevant = true;
  NetUpdateFrequency = 10.f;
}

float AWorldSettings::GetEffectiveTimeDilation() const {
  return std::clamp(TimeDilation, MinGlobalTimeDilation, MaxGlobalTimeDilation);
}

float AWorldSettings::GetGravityZ() const {
  if (WorldGravityZ != 0.f) return WorldGravityZ;
  return GlobalGravityZ != 0.f ? GlobalGravityZ : -980.f;
}
