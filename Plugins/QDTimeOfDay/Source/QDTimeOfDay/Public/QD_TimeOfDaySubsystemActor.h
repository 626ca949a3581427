#pragma once
// AQD_TimeOfDaySubsystemActor: the world's replicated clock. The authority advances the time of
// day each frame once the time has started; every machine pushes it into the actor's time-of-day
// components.

#include "Core/CoreMinimal.h"
#include "QD_SubsystemActor.h"

class UQD_TimeOfDayComponent;

// The replicated and saved state of the clock; time is a fraction of a day (0.5 is noon).
struct FQD_GameTimeOfDay {
  QD_STRUCT(FQD_GameTimeOfDay)
  double DayLengthInSeconds = 3600.0;
  double CurrentTime = 0.0;
  int32 DaysPassed = 0;
};

class AQD_TimeOfDaySubsystemActor : public AQD_SubsystemActor {
  QD_CLASS(AQD_TimeOfDaySubsystemActor, AQD_SubsystemActor)

  AQD_TimeOfDaySubsystemActor();

  // The world's clock actor; none when any link is missing.
  static AQD_TimeOfDaySubsystemActor* Get(const UObject* WorldContextObject);

  void BeginPlay() override;
  void Tick(float DeltaSeconds) override;

  // Starts the clock once (authority; replicas follow the replicated state).
  void StartTime();
  const FQD_GameTimeOfDay& GetGameTimeOfDay() const { return GameTimeOfDay; }
  void SetTimeOfDay(double InCurrentTime);
  // The time-of-day components gathered at begin play.
  const TArray<TObjectPtr<UQD_TimeOfDayComponent>>& GetTimeOfDayComponents() const { return TimeOfDayComponents; }

  FQD_GameTimeOfDay GameTimeOfDay;
  bool HasTimeStarted = false;
  float TimeSpeedScale = 0.0f;

 private:
  void OnRep_HasTimeStarted();
  void PushTimeToComponents();

  TArray<TObjectPtr<UQD_TimeOfDayComponent>> TimeOfDayComponents;
};
