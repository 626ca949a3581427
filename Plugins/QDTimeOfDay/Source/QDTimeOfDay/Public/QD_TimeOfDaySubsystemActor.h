#pragma once
// AQD_TimeOfDaySubsystemActor: the world's replicated clock. The authority advances the time of
// day each frame once the time has started and the world is ready; every machine pushes it into
// the actor's time-of-day components.

#include "Core/CoreMinimal.h"
#include "QD_SubsystemActor.h"
#include "QD_TimeOfDayTypes.h"
#include "World/TimerManager.h"

class UQD_SegmentSmoothLerpComponent;
class UQD_SegmentTrackerComponent;
class UQD_TimeOfDayComponent;
class UQD_TimeOfDayDataAsset;

class AQD_TimeOfDaySubsystemActor : public AQD_SubsystemActor {
  QD_CLASS(AQD_TimeOfDaySubsystemActor, AQD_SubsystemActor)

  AQD_TimeOfDaySubsystemActor();

  // The world's clock actor; none when any link is missing.
  static AQD_TimeOfDaySubsystemActor* Get(const UObject* WorldContextObject);

  void BeginPlay() override;
  void EndPlay(EEndPlayReason::Type EndPlayReason) override;
  void Tick(float DeltaSeconds) override;

  // Starts the clock once.
  void StartTime();
  void PauseTime() { TimeSpeedScale = 0.0f; }
  // Always back to 1.0, not the asset's scale nor the speed before the pause.
  void ResumeTime() { TimeSpeedScale = 1.0f; }
  void SetTimeSpeedScale(float InTimeSpeedScale) { TimeSpeedScale = InTimeSpeedScale; }
  // In hours; no wrap until the next advance.
  void SetTimeOfDay(float InHour);
  FString GetTimeAsString(bool Use12HFormat) const;
  float GetNormalizedDayTime() const { return static_cast<float>(GameTimeOfDay.CurrentTime); }
  float GetTotalNormalizedTimePassed() const {
    return static_cast<float>(GameTimeOfDay.DaysPassed) + static_cast<float>(GameTimeOfDay.CurrentTime);
  }
  int32 GetDaysPassed() const { return GameTimeOfDay.DaysPassed; }
  const FQD_GameTimeOfDay& GetGameTimeOfDay() const { return GameTimeOfDay; }
  // The asset's settings, or the settings' defaults while the actor has no asset.
  const FQD_TimeOfDaySettings& GetTimeOfDaySettings() const;
  float GetTimeSpeedScale() const { return TimeSpeedScale; }
  // The time-of-day components gathered at begin play.
  const TArray<TObjectPtr<UQD_TimeOfDayComponent>>& GetTimeOfDayComponents() const { return TimeOfDayComponents; }

  TObjectPtr<UQD_SegmentTrackerComponent> SegmentTrackerComponent;
  TObjectPtr<UQD_SegmentSmoothLerpComponent> SegmentSmoothLerpComponent;
  FQD_GameTimeOfDay GameTimeOfDay;
  bool HasTimeStarted = false;
  TObjectPtr<UQD_TimeOfDayDataAsset> TimeSettingsDataAsset;
  float TimeSpeedScale = 0.0f;
  bool IsNewGame = true;

  void OnRep_HasTimeStarted();

 private:
  void ResolveTimeOfDaySettings();

  TArray<TObjectPtr<UQD_TimeOfDayComponent>> TimeOfDayComponents;
  FTimerHandle ResolveRetryHandle;
  bool bWarnedInvalidDayLength = false;
};
