#pragma once
// Thin widget classes for the game's scripts: a video player with its four playback events, a
// list entry that hands its item to its script, a button group that can be emptied, and the
// loading-screen widget.

#include "Object/Delegates.h"
#include "UI/CommonButtonGroupBase.h"
#include "UI/CommonVideoPlayer.h"
#include "UI/ListView.h"
#include "UI/UserWidget.h"

class ULoadingScreenManager;
class UTextBlock;

DECLARE_MULTICAST_DELEGATE(OnVideoPlayerSimpleEventSignature);

class UQD_CommonVideoPlayer : public UCommonVideoPlayer {
  QD_CLASS(UQD_CommonVideoPlayer, UCommonVideoPlayer)
  OnVideoPlayerSimpleEventSignature OnReadyToPlayEvent;
  OnVideoPlayerSimpleEventSignature OnPlaybackPausedEvent;
  OnVideoPlayerSimpleEventSignature OnPlaybackResumedEvent;
  OnVideoPlayerSimpleEventSignature OnPlaybackCompleteEvent;

 protected:
  void HandleMediaPlayerEvent(EMediaEvent EventType) override;
};

class UQD_ListEntryWidget : public UUserWidget, public IUserObjectListEntry {
  QD_CLASS(UQD_ListEntryWidget, UUserWidget)
  void NativeOnListItemObjectSet(UObject* ListItemObject) override { K2_OnListItemObjectSet(ListItemObject); }

 protected:
  // Script event.
  virtual void K2_OnListItemObjectSet(UObject* ListItemObject) {}
};

class UQD_ButtonGroup : public UCommonButtonGroupBase {
  QD_CLASS(UQD_ButtonGroup, UCommonButtonGroupBase)
  // Forgets the buttons without telling them; they keep their selection.
  void ClearButtonGroup() { Buttons.clear(); }
};

class UQD_LoadingScreenWidget : public UUserWidget {
  QD_CLASS(UQD_LoadingScreenWidget, UUserWidget)
  UTextBlock* LoadingReasonText = nullptr;
  ULoadingScreenManager* GetLoadingScreenManager() const { return LoadingScreenManager.Get(); }

 protected:
  void BuildWidgetTree() override;
  void NativeConstruct() override;

 private:
  TWeakObjectPtr<ULoadingScreenManager> LoadingScreenManager;
};
