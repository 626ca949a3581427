#pragma once
// The clock's plain records: its replicated state, the settings a data asset gives it, and the
// day segments with the delegates that follow them.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Tags/GameplayTag.h"

// The replicated and saved state of the clock; time is a fraction of a day (0.5 is noon).
struct FQD_GameTimeOfDay {
  QD_STRUCT(FQD_GameTimeOfDay)
  double DayLengthInSeconds = 3600.0;
  double CurrentTime = 0.0;
  int32 DaysPassed = 0;
};

struct FQD_TimeOfDaySettings {
  QD_STRUCT(FQD_TimeOfDaySettings)
  int32 FullDayCycleInRealTimeMinutes = 40;
  double NewGameStartTimeHours = 0.0;
  float TimeScale = 1.0f;
};

// A span of the 24-hour day; a start above the end runs past midnight.
struct FQD_TimeSegment {
  QD_STRUCT(FQD_TimeSegment)
  float StartTime = 0.0f;
  float EndTime = 24.0f;
};

struct FTimeSegmentConcepts {
  QD_STRUCT(FTimeSegmentConcepts)
  TMap<FGameplayTag, FQD_TimeSegment> TimeSegments;
};

DECLARE_DYNAMIC_DELEGATE_OneParam(FOnTimeSegment_Signature, const FGameplayTag&, SegmentTag);
DECLARE_DYNAMIC_DELEGATE_ThreeParams(FOnTimeSegmentUpdated_Signature, const FGameplayTag&, SegmentTag, float,
                                     LerpCurve01, float, SineCurve01);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnTimeSegmentEvent, const FGameplayTag&, SegmentTag);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(FOnSegmentUpdate_Signature, const FGameplayTag&, SegmentTag, float,
                                               LerpCurve01, float, SineCurve01);
