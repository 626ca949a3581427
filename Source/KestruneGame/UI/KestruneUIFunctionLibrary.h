#pragma once
// Script access to the root layouts and their layers, and the small common-UI helpers.

#include "Tags/GameplayTag.h"
#include "Object/Object.h"

class APlayerController;
class UCommonActivatableWidgetContainerBase;
class ULocalPlayer;
class UPrimaryGameLayout;

class UKestruneUIFunctionLibrary : public UObject {
  QD_CLASS(UKestruneUIFunctionLibrary, UObject)
  static UCommonActivatableWidgetContainerBase* GetLayerWidget(UPrimaryGameLayout* PrimaryGameLayout, FGameplayTag LayerName);
  // None when the player has no layout, or the layout or the layer is being destroyed.
  static UCommonActivatableWidgetContainerBase* GetLayerWidgetInPrimaryLayout(const ULocalPlayer* LocalPlayer,
                                                                             FGameplayTag LayerName);
  static UPrimaryGameLayout* GetPrimaryGameLayoutForLocalPlayer(const ULocalPlayer* LocalPlayer);
  static UPrimaryGameLayout* GetPrimaryGameLayoutForPlayerController(const APlayerController* PlayerController);
  static UPrimaryGameLayout* GetPrimaryGameLayoutForPrimaryPlayer(const UObject* WorldContextObject);
};

class UAsyncAction_PushContentToLayerForPlayer;

class UKestruneCommonUILibrary : public UObject {
  QD_CLASS(UKestruneCommonUILibrary, UObject)
  static void ActivateAsyncAction(UAsyncAction_PushContentToLayerForPlayer* InAsyncAction);
  // Whether the player has seen the NDA prompt in this process; never saved, never cleared.
  static bool GetHasSeenNDAPrompt();
  static void SetHasSeenNDAPrompt();
};
