#pragma once
// UAudioComponent: a sound placed in the world. Headless it plays nothing; it keeps its playing
// state and every parameter it was given, in order, so that callers' effects can be checked.

#include "World/SceneComponent.h"

class UAudioComponent : public USceneComponent {
  QD_CLASS(UAudioComponent, USceneComponent)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

 public:
  enum class EParameterKind : uint8 { Trigger, Float, Bool, Int };
  struct FParameterCall {
    EParameterKind Kind = EParameterKind::Trigger;
    FName Name;
    double Value = 0.0;
  };

  void SetSound(UObject* NewSound) { Sound = NewSound; }
  UObject* GetSound() const { return Sound.Get(); }

  void Play(float StartTime = 0.f);
  void Stop();
  bool IsPlaying() const { return bIsPlaying; }

  // The audio parameter interface: a trigger fires once per call; the others keep their value.
  void SetTriggerParameter(FName InName);
  void SetFloatParameter(FName InName, float InValue);
  void SetBoolParameter(FName InName, bool InValue);
  void SetIntParameter(FName InName, int32 InValue);

  const TArray<FParameterCall>& GetParameterCalls() const { return ParameterCalls; }
  int32 CountTriggers(FName InName) const;
  // The last value given under the name; false when it was never set.
  bool GetLastParameterValue(FName InName, double& OutValue) const;

  // A playing component stops when it ends play (an auto-destroyed one is destroyed then).
  void EndPlay(const EEndPlayReason::Type Reason) override;

  TObjectPtr<UObject> Sound;
  float VolumeMultiplier = 1.f;
  float PitchMultiplier = 1.f;
  bool bAutoDestroy = false;
  bool bStopWhenOwnerDestroyed = true;

 private:
  void Record(EParameterKind Kind, FName InName, double Value);

  bool bIsPlaying = false;
  float LastStartTime = 0.f;
  // The newest calls; older ones drop so a component that ticks its parameters stays flat.
  TArray<FParameterCall> ParameterCalls;
};
