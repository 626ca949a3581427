/*
 * Checks the configured widget class and layer, then hands them to an asynchronous push for the
 * owning player.
 */
#include "KestruneGame/Character/Customization/QD_CustomizationScreenComponent.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "UI/AsyncAction_PushContentToLayerForPlayer.h"

QD_IMPLEMENT_CLASS(UQD_CustomizationScreenComponent, KestruneGame) {
  QD_PROPERTY(R, CustomizationWidgetClass, CPF_Edit | CPF_DisableEditOnInstance);
  QD_PROPERTY(R, LayerTag, CPF_Edit | CPF_DisableEditOnInstance);
  QD_FUNCTION(R, OpenCustomizationScreenForPlayer,
             FUNC_Native | FUNC_BlueprintCallable);
}

void UQD_CustomizationScreenComponent::OpenCustomizationScreenForPlayer() {
  // IsNull asks whether a class is named at all, so one that is not loaded yet passes.
  if (CustomizationWidgetClass.IsNull() || !LayerTag.IsValid()) {
    UE_LOG(LogKestrune, Warning,
           "OpenCustomizationScreenForPlayer: CustomizationWidgetClass or LayerTag is not valid. WidgetClass: %s, "
           "LayerTag: %s",
           *CustomizationWidgetClass.ToString(), *LayerTag.ToString());
    return;
  }
  // The cast gives null when the owner is not a player controller, and that null is passed on.
  auto* Controller = Cast<APlayerController>(GetOwner());
  if (auto* Action = UAsyncAction_PushContentToLayerForPlayer::PushContentToLayerForPlayer(
          Controller, CustomizationWidgetClass, LayerTag, true)) {
    // Creating the action does not start it; this call does.
    Action->Activate();
  }
}
