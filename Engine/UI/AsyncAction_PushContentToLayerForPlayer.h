#pragma once
// Pushes a widget class onto a layer of a player's root layout, asynchronously: the class is
// resolved and the widget pushed on a later frame, input suspended meanwhile when asked.
// BeforePush hears the widget before it shows, AfterPush once it is on the layer.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/SoftObjectPath.h"
#include "Tags/GameplayTag.h"
#include "UI/CommonActivatableWidget.h"

class APlayerController;
class UPrimaryGameLayout;

DECLARE_MULTICAST_DELEGATE_OneParam(FPushContentToLayerForPlayerAsyncDelegate, UCommonActivatableWidget*);

class UAsyncAction_PushContentToLayerForPlayer : public UObject {
  QD_CLASS(UAsyncAction_PushContentToLayerForPlayer, UObject)

  // A local controller pushes onto the screen of its game instance's first local player (the
  // only one without split screen). None without a player, a class or a layer.
  static UAsyncAction_PushContentToLayerForPlayer* PushContentToLayerForPlayer(
      APlayerController* OwningPlayer, TSoftClassPtr<UCommonActivatableWidget> WidgetClass, FGameplayTag LayerName,
      bool bSuspendInputUntilComplete = true);
  static UAsyncAction_PushContentToLayerForPlayer* PushContentToLayerForLocalPlayer(
      ULocalPlayer* LocalPlayer, TSoftClassPtr<UCommonActivatableWidget> WidgetClass, FGameplayTag LayerName,
      bool bSuspendInputUntilComplete = true);

  void Activate();
  void Cancel();
  bool IsActive() const { return bActive; }

  FPushContentToLayerForPlayerAsyncDelegate BeforePush;
  FPushContentToLayerForPlayerAsyncDelegate AfterPush;

 private:
  TWeakObjectPtr<ULocalPlayer> OwningLocalPlayer;
  TSoftClassPtr<UCommonActivatableWidget> WidgetClass;
  FGameplayTag LayerName;
  bool bSuspendInputUntilComplete = true;
  bool bActive = false;
  int32 PushHandle = 0;
  TWeakObjectPtr<UPrimaryGameLayout> Layout;
};
