#pragma once
// The two clock components that turn the hour into day-segment events: the tracker fires a
// segment's start and end, the smooth-lerp component its progress every frame inside it.

#include "QD_TimeOfDayComponent.h"
#include "QD_TimeOfDayTypes.h"

// The segment maths, also offered to scripts as mixins on FQD_TimeSegment.
class UQD_TimeSegmentScriptMixinLibrary : public UObject {
  QD_CLASS(UQD_TimeSegmentScriptMixinLibrary, UObject)

  // Hours are taken as they are: a segment from 20 to 28 holds 20..24 but not 0..4.
  static bool IsTimeWithinSegment(const FQD_TimeSegment& Segment, float InTime);
  // 0..1 through the segment; an hour outside it yields 1, a segment of no length 0.
  static float ComputeNormalizedLinearProgress(const FQD_TimeSegment& Segment, float InHour24);
  // 0 at both ends, 1 in the middle.
  static float ComputeNormalizedSineMidPeak(const FQD_TimeSegment& Segment, float InHour24);
};

class UQD_SegmentTrackerComponent : public UQD_TimeOfDayComponent {
  QD_CLASS(UQD_SegmentTrackerComponent, UQD_TimeOfDayComponent)

  void BeginPlay() override;

  TMap<FGameplayTag, FQD_TimeSegment> Segments;
  TMap<FGameplayTag, FOnTimeSegmentEvent> SegmentStartEvents;
  TMap<FGameplayTag, FOnTimeSegmentEvent> SegmentEndEvents;
  // -1 until the first update.
  float LastHour = -1.0f;

 protected:
  void OnTimeOfDayUpdate(const FQD_GameTimeOfDay& InTimeOfDay) override;
};

class UQD_SegmentSmoothLerpComponent : public UQD_TimeOfDayComponent {
  QD_CLASS(UQD_SegmentSmoothLerpComponent, UQD_TimeOfDayComponent)

  void BeginPlay() override;

  TMap<FGameplayTag, FQD_TimeSegment> Segments;
  TMap<FGameplayTag, FOnSegmentUpdate_Signature> SegmentUpdateEvents;

 protected:
  void OnTimeOfDayUpdate(const FQD_GameTimeOfDay& InTimeOfDay) override;
};
