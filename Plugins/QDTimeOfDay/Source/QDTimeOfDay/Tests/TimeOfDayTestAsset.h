#pragma once
// A clock data asset for tests, named by the developer settings while a test runs: a 40-minute
// day starting at 08:00, with night, day and evening segments.

#include <gtest/gtest.h>

#include "Object/DataAssetLoader.h"
#include "QD_TimeOfDayDataAsset.h"
#include "Tags/GameplayTagsManager.h"

inline void AddTimeOfDayTestTags() {
  UGameplayTagsManager& Tags = UGameplayTagsManager::Get();
  for (const char* Tag : {"TimeOfDay.Concept.Sun", "TimeOfDay.Segment.Night", "TimeOfDay.Segment.Day",
                          "TimeOfDay.Segment.Evening"}) {
    Tags.AddNativeGameplayTag(FName(Tag));
  }
}

inline UQD_TimeOfDayDataAsset* MakeTimeOfDayTestAsset(const FString& Settings = "") {
  AddTimeOfDayTestTags();
  const FString Text = FString(R"({ "Class": "/Script/QDTimeOfDay.QD_TimeOfDayDataAsset", "Properties": {
    "TimeOfDaySettings": )") + (Settings.IsEmpty() ? FString(R"({ "FullDayCycleInRealTimeMinutes": 40, "NewGameStartTimeHours": 8.0 })") : Settings) +
                       R"(,
    "TimeSegmentConcepts": [ { "Key": { "TagName": "TimeOfDay.Concept.Sun" }, "Value": { "TimeSegments": [
      { "Key": { "TagName": "TimeOfDay.Segment.Night" }, "Value": { "StartTime": 22.0, "EndTime": 6.0 } },
      { "Key": { "TagName": "TimeOfDay.Segment.Day" }, "Value": { "StartTime": 6.0, "EndTime": 18.0 } },
      { "Key": { "TagName": "TimeOfDay.Segment.Evening" }, "Value": { "StartTime": 18.0, "EndTime": 22.0 } } ] } } ] } })";
  // Each asset under a name of its own: a test may make several.
  static int32 Serial = 0;
  const FString Name = FString::Printf("TOD_Test%d", ++Serial);
  FString Error;
  UObject* Asset = FDataAssetLoader::LoadAssetFromText("/Game/Tests/" + Name + "." + Name, Text, &Error);
  EXPECT_TRUE(Error.IsEmpty()) << *Error;
  return Cast<UQD_TimeOfDayDataAsset>(Asset);
}

// Names the asset for the test's lifetime and restores the setting after.
struct FScopedTimeOfDaySettings {
  explicit FScopedTimeOfDaySettings(const FSoftObjectPath& Path) : Previous(UQD_TimeOfDayDeveloperSettings::Get()->Settings) {
    UQD_TimeOfDayDeveloperSettings::Get()->Settings = TSoftObjectPtr<UQD_TimeOfDayDataAsset>(Path);
  }
  ~FScopedTimeOfDaySettings() { UQD_TimeOfDayDeveloperSettings::Get()->Settings = Previous; }
  TSoftObjectPtr<UQD_TimeOfDayDataAsset> Previous;
};
