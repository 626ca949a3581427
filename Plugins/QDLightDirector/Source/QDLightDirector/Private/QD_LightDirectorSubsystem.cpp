/*
 * Keeps a world's current light director, its list of override volumes and a distant-focus weight
 * that does not depend on a director being present. A weight set early is stored and handed over
 * by RegisterDirector, which then announces the director to listeners. The volume list holds weak
 * references, so a reader has to test each entry before using it.
 */
#include "QD_LightDirectorSubsystem.h"

#include <algorithm>
#include <cmath>

#include "LD_SceneComponents.h"
#include "LD_TrackingComponents.h"
#include "Object/Reflection.h"
#include "QD_LightDirector.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_LightDirectorSubsystem, QDLightDirector) {
  QD_PROPERTY(R, OnLightDirectorRegistered, CPF_BlueprintAssignable);
  QD_PROPERTY(R, LightDirector, CPF_Transient);
  QD_PROPERTY(R, OverrideVolumes, CPF_Transient);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, GetDirector, Callable);
  QD_FUNCTION(R, SetDistantFocusEnabled, Callable, {"bEnabled"});
  QD_FUNCTION(R, SetDistantFocusWeight, Callable, {"Weight"});
}

UQD_LightDirectorSubsystem* UQD_LightDirectorSubsystem::Get(const UObject* WorldContextObject) {
  UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
  return World ? World->GetSubsystem<UQD_LightDirectorSubsystem>() : nullptr;
}

AQD_LightDirector* UQD_LightDirectorSubsystem::GetDirector() const { return LightDirector.Get(); }

void UQD_LightDirectorSubsystem::SetDistantFocusWeight(float Weight) {
  // NaN would pass through std::clamp unchanged and never equal the stored weight. Here NaN and
  // the infinities become 0, while a finite 1.7 becomes 1.
  const float W = std::isfinite(Weight) ? std::clamp(Weight, 0.0f, 1.0f) : 0.0f;
  if (W == DistantFocusWeight) return;
  DistantFocusWeight = W;
  if (AQD_LightDirector* Director = LightDirector.Get(); Director && Director->PostProcess) {
    Director->PostProcess->SetTargetDistantFocusWeight(W);
  }
}

void UQD_LightDirectorSubsystem::RegisterDirector(AQD_LightDirector* InDirector) {
  if (!InDirector) return;
  LightDirector = InDirector;
  if (InDirector->PostProcess) InDirector->PostProcess->SetTargetDistantFocusWeight(DistantFocusWeight);
  // Broadcast comes last, so a listener that calls GetDirector already gets this director, with
  // the stored weight handed over.
  OnLightDirectorRegistered.Broadcast(InDirector);
}

void UQD_LightDirectorSubsystem::UnregisterDirector(AQD_LightDirector* InDirector) {
  // If a second director has registered meanwhile, the late unregistration of the first leaves the
  // second in place.
  if (LightDirector.Get() == InDirector) LightDirector = nullptr;
}

void UQD_LightDirectorSubsystem::AddOverrideVolume(ALD_EnvironmentOverrideVolume* Volume) {
  if (!Volume) return;
  for (const TWeakObjectPtr<ALD_EnvironmentOverrideVolume>& Entry : OverrideVolumes) {
    if (Entry.Get() == Volume) return;
  }
  OverrideVolumes.push_back(Volume);
}

void UQD_LightDirectorSubsystem::RemoveOverrideVolume(ALD_EnvironmentOverrideVolume* Volume) {
  // Entries whose volume is gone are dropped as well, so a null Volume removes just those.
  std::erase_if(OverrideVolumes, [Volume](const TWeakObjectPtr<ALD_EnvironmentOverrideVolume>& Entry) {
    return !Entry.IsValid() || Entry.Get() == Volume;
  });
}
