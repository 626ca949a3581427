#pragma once
// The clock's data asset (day length, start hour, speed, day segments) and the developer
// settings, in "TimeOfDay", that name it.

#include "Framework/DataAsset.h"
#include "Framework/DeveloperSettings.h"
#include "Object/SoftObjectPath.h"
#include "QD_TimeOfDayTypes.h"

class UQD_TimeOfDayDataAsset : public UDataAsset {
  QD_CLASS(UQD_TimeOfDayDataAsset, UDataAsset)

  FQD_TimeOfDaySettings TimeOfDaySettings;
  // Concepts group segments for authoring; only the segment tags count at run time.
  TMap<FGameplayTag, FTimeSegmentConcepts> TimeSegmentConcepts;
};

class UQD_TimeOfDayDeveloperSettings : public UDeveloperSettings {
  QD_CLASS(UQD_TimeOfDayDeveloperSettings, UDeveloperSettings)

  // The class default object, through which all code reads the setting.
  static UQD_TimeOfDayDeveloperSettings* Get();

  FName GetCategoryName() const override { return FName("Kestrune"); }
  FName GetSectionName() const override { return FName("Kestrune Time of Day Settings"); }

  TSoftObjectPtr<UQD_TimeOfDayDataAsset> Settings;
};
