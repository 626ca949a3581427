#pragma once
// UQD_CustomizationScreenComponent: sits on the player controller and opens the customization
// screen on its UI layer for that player.

#include "Object/SoftObjectPath.h"
#include "Tags/GameplayTag.h"
#include "UI/CommonActivatableWidget.h"
#include "World/ActorComponent.h"

class UQD_CustomizationScreenComponent : public UActorComponent {
  QD_CLASS(UQD_CustomizationScreenComponent, UActorComponent)

  // Pushes the widget class onto the layer for the owning controller's player, input suspended
  // until the push completes; warns when either is unset.
  void OpenCustomizationScreenForPlayer();

  // Both set on the class defaults.
  TSoftClassPtr<UCommonActivatableWidget> CustomizationWidgetClass;
  FGameplayTag LayerTag;
};
