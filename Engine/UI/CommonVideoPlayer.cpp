/*
 * A small playback state machine and the widget that owns one. The player keeps only whether a
 * source is open and whether it plays, and it updates those flags before each broadcast, so
 * listeners see the new state.
 */
#include "UI/CommonVideoPlayer.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"

QD_IMPLEMENT_CLASS(UMediaPlayer, CommonUI) {}
QD_IMPLEMENT_CLASS(UCommonVideoPlayer, CommonUI) {}

void UMediaPlayer::OpenSource(const FString& Url) {
  // An empty address counts as a failed open, after which Play and FinishPlayback do nothing.
  bOpened = !Url.IsEmpty();
  bPlaying = false;
  OnMediaEvent.Broadcast(bOpened ? EMediaEvent::MediaOpened : EMediaEvent::MediaOpenFailed);
}

void UMediaPlayer::Play() {
  if (!bOpened || bPlaying) return;
  bPlaying = true;
  OnMediaEvent.Broadcast(EMediaEvent::PlaybackResumed);
}

void UMediaPlayer::Pause() {
  if (!bPlaying) return;
  bPlaying = false;
  OnMediaEvent.Broadcast(EMediaEvent::PlaybackSuspended);
}

void UMediaPlayer::FinishPlayback() {
  if (!bOpened) return;
  bPlaying = false;
  OnMediaEvent.Broadcast(EMediaEvent::PlaybackEndReached);
}

void UCommonVideoPlayer::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(MediaPlayer);
}

UMediaPlayer* UCommonVideoPlayer::GetMediaPlayer() {
  if (!MediaPlayer) {
    MediaPlayer = NewObject<UMediaPlayer>(this);
    // Bound only on creation, so repeated calls never subscribe the handler twice, and it already
    // hears SetVideo's open event.
    MediaPlayer->OnMediaEvent.AddUObject(this, &UCommonVideoPlayer::HandleMediaPlayerEvent);
  }
  return MediaPlayer.Get();
}

void UCommonVideoPlayer::SetVideo(const FString& Url) { GetMediaPlayer()->OpenSource(Url); }
