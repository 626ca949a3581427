#pragma once
// The world-creation tasks that reach the player's screen: customization of a new player's
// Druvel, a full-screen video on the modal layer and the intro video of a new player. Each
// finishes at once on a dedicated server or without a local player to show to.

#include "Object/SoftObjectPath.h"
#include "QD_Task.h"
#include "Framework/DataAsset.h"
#include "UI/CommonActivatableWidget.h"

class APawn;
class UAsyncAction_PushContentToLayerForPlayer;

// A video and its subtitles by language.
class UQD_VideoData : public UDataAsset {
  QD_CLASS(UQD_VideoData, UDataAsset)
  FSoftObjectPath VideoFile;
  TMap<FString, FString> Subtitles;
};

// Plays a video; deactivates itself when the playback ends or is cancelled, which ends the
// task that pushed it.
class UQD_VideoPlayerWidget : public UCommonActivatableWidget {
  QD_CLASS(UQD_VideoPlayerWidget, UCommonActivatableWidget)
  // Script event that starts the playback.
  virtual void BP_PlayVideoFromData(UQD_VideoData* VideoData) {}
  void OnVideoPlaybackFinished() { DeactivateWidget(); }
  void OnVideoPlaybackCanceled() { DeactivateWidget(); }
};

// Opens the customization screen for a local player not initialised yet, once its Druvel is
// possessed, with the Druvel hidden meanwhile; then marks the player initialised.
class UQD_StartCustomization_Task : public UQD_Task {
  QD_CLASS(UQD_StartCustomization_Task, UQD_Task)
  UQD_StartCustomization_Task();
  void OnStartTask() override;
  void OnPossessedPawnChanged(APawn* OldPawn, APawn* NewPawn);

 private:
  TWeakObjectPtr<APlayerController> BoundController;
};

class UQD_PlayFullScreenVideo_Task : public UQD_Task {
  QD_CLASS(UQD_PlayFullScreenVideo_Task, UQD_Task)
  UQD_PlayFullScreenVideo_Task();
  void OnStartTask() override;
  void OnVideoPlayerWidgetPushed(UCommonActivatableWidget* Widget);
  void OnVideoWidgetDeactivated();

  TSoftObjectPtr<UQD_VideoData> VideoData;
  TSoftClassPtr<UQD_VideoPlayerWidget> VideoPlayerWidgetClass;
  TObjectPtr<UQD_VideoPlayerWidget> VideoPlayerWidget;

 protected:
  void PlayForFirstLocalPlayer();

 private:
  TObjectPtr<UAsyncAction_PushContentToLayerForPlayer> PushAction;
  TWeakObjectPtr<UCommonActivatableWidget> PushedWidget;
};

// The full-screen video, for a first local player not initialised yet.
class UQD_PlayIntroVideo_Task : public UQD_PlayFullScreenVideo_Task {
  QD_CLASS(UQD_PlayIntroVideo_Task, UQD_PlayFullScreenVideo_Task)
  UQD_PlayIntroVideo_Task();
  void OnStartTask() override;
};
