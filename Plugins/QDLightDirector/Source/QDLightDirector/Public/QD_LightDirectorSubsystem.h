#pragma once
// UQD_LightDirectorSubsystem: knows the world's active light director, lists the override
// volumes that have begun play, and holds the distant-focus weight scripts set for depth of
// field.

#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "World/WorldSubsystem.h"

class AQD_LightDirector;
class ALD_EnvironmentOverrideVolume;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FQD_OnLightDirectorRegistered, AQD_LightDirector*, LightDirector);

class UQD_LightDirectorSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_LightDirectorSubsystem, UWorldSubsystem)

  static UQD_LightDirectorSubsystem* Get(const UObject* WorldContextObject);

  AQD_LightDirector* GetDirector() const;
  void SetDistantFocusEnabled(bool bEnabled) { SetDistantFocusWeight(bEnabled ? 1.0f : 0.0f); }
  // Clamped to [0, 1], a non-finite weight 0; pushed to the director when it changes.
  void SetDistantFocusWeight(float Weight);
  float GetDistantFocusWeight() const { return DistantFocusWeight; }
  // The last director to begin play wins.
  void RegisterDirector(AQD_LightDirector* InDirector);
  void UnregisterDirector(AQD_LightDirector* InDirector);

  void AddOverrideVolume(ALD_EnvironmentOverrideVolume* Volume);
  // Drops the volume and every entry that no longer resolves, keeping the order of the rest.
  void RemoveOverrideVolume(ALD_EnvironmentOverrideVolume* Volume);
  const TArray<TWeakObjectPtr<ALD_EnvironmentOverrideVolume>>& GetOverrideVolumes() const { return OverrideVolumes; }

  FQD_OnLightDirectorRegistered OnLightDirectorRegistered;

 private:
  float DistantFocusWeight = 0.0f;
  TWeakObjectPtr<AQD_LightDirector> LightDirector;
  TArray<TWeakObjectPtr<ALD_EnvironmentOverrideVolume>> OverrideVolumes;
};
