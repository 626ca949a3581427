#pragma once
// A media player stand-in and the common UI's video player widget that shows one. Playback is
// driven from outside (tests, the video task): each step raises the player's media event, which
// the video player hears.

#include "Object/Delegates.h"
#include "UI/Widget.h"

enum class EMediaEvent : uint8 {
  MediaOpened, MediaOpenFailed, MediaClosed, PlaybackEndReached, PlaybackResumed, PlaybackSuspended, SeekCompleted
};

DECLARE_MULTICAST_DELEGATE_OneParam(FOnMediaEvent, EMediaEvent);

class UMediaPlayer : public UObject {
  QD_CLASS(UMediaPlayer, UObject)
  void OpenSource(const FString& Url);
  void Play();
  void Pause();
  // Plays to the end: the end-reached event.
  void FinishPlayback();
  bool IsPlaying() const { return bPlaying; }
  FOnMediaEvent OnMediaEvent;

 private:
  bool bPlaying = false;
  bool bOpened = false;
};

class UCommonVideoPlayer : public UWidget {
  QD_CLASS(UCommonVideoPlayer, UWidget)
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  void SetVideo(const FString& Url);
  UMediaPlayer* GetMediaPlayer();

 protected:
  virtual void HandleMediaPlayerEvent(EMediaEvent EventType) {}

 private:
  TObjectPtr<UMediaPlayer> MediaPlayer;
};
