#pragma once
// UQD_Location: an authored location whose content is a level streamed into the world. It says
// when it starts to load its level and when its content has loaded or is about to unload.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/Object.h"

class UQD_Location;
class ULevelStreamingDynamic;

DECLARE_MULTICAST_DELEGATE_OneParam(FQD_OnLocationLevelLoadStarted, UQD_Location*);
DECLARE_MULTICAST_DELEGATE_TwoParams(FQD_OnLocationContentChanged, UQD_Location* /*Location*/, bool /*bLoaded*/);

class UQD_Location : public UObject {
  QD_CLASS(UQD_Location, UObject)

  // Streams the level asset in at the location (nothing when it is already requested); the
  // level-load-started event fires first, the content event once the level is shown.
  bool LoadContent(const FString& LevelName, const FVector& Location);
  // The content event (not loaded) first, then the level unloads.
  void UnloadContent();

  // The streamed level; none until the content is requested.
  TObjectPtr<ULevelStreamingDynamic> StreamingDynamic;
  FQD_OnLocationLevelLoadStarted OnLevelLoadStarted;
  FQD_OnLocationContentChanged OnContentChanged;

  void HandleLevelShown();
};
