/*
 * Registers the clock's records, its data asset and its developer settings with reflection, so
 * that their fields can be reached by name. Of the flags given here, only the clock state carries
 * the save flag; settings and segments are authored data. The developer settings hold the soft
 * path that names the asset, which in turn holds the settings and the tagged segments.
 */
#include "QD_TimeOfDayTypes.h"

#include "Object/Reflection.h"
#include "QD_TimeOfDayDataAsset.h"

QD_IMPLEMENT_STRUCT(FQD_GameTimeOfDay, QDTimeOfDay) {
  constexpr EPropertyFlags Flags = CPF_Edit | CPF_BlueprintVisible | CPF_SaveGame;
  QD_PROPERTY(R, DayLengthInSeconds, Flags);
  QD_PROPERTY(R, CurrentTime, Flags);
  QD_PROPERTY(R, DaysPassed, Flags);
}

QD_IMPLEMENT_STRUCT(FQD_TimeOfDaySettings, QDTimeOfDay) {
  constexpr EPropertyFlags Flags = CPF_Edit | CPF_BlueprintVisible;
  QD_PROPERTY(R, FullDayCycleInRealTimeMinutes, Flags);
  QD_PROPERTY(R, NewGameStartTimeHours, Flags);
  QD_PROPERTY(R, TimeScale, Flags);
}

QD_IMPLEMENT_STRUCT(FQD_TimeSegment, QDTimeOfDay) {
  QD_PROPERTY(R, StartTime, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, EndTime, CPF_Edit | CPF_BlueprintVisible);
}

QD_IMPLEMENT_STRUCT(FTimeSegmentConcepts, QDTimeOfDay) { QD_PROPERTY(R, TimeSegments, CPF_Edit | CPF_BlueprintVisible); }

QD_IMPLEMENT_CLASS(UQD_TimeOfDayDataAsset, QDTimeOfDay) {
  QD_PROPERTY(R, TimeOfDaySettings, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, TimeSegmentConcepts, CPF_Edit | CPF_BlueprintVisible);
}

QD_IMPLEMENT_CLASS(UQD_TimeOfDayDeveloperSettings, QDTimeOfDay) {
  R.Config("TimeOfDay");
  QD_PROPERTY(R, Settings, CPF_Edit | CPF_Config);
  QD_FUNCTION(R, Get, FUNC_Native | FUNC_BlueprintCallable);
}

UQD_TimeOfDayDeveloperSettings* UQD_TimeOfDayDeveloperSettings::Get() {
  // There is one default object per class, so a change made through it is seen by every later
  // reader.
  return Cast<UQD_TimeOfDayDeveloperSettings>(StaticClass()->GetDefaultObject());
}
