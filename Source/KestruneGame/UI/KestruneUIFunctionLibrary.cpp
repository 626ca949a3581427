/*
 * Static helpers that find a player's root layout and its layers, start a push-content action and
 * remember the NDA prompt. The layout lookups forward to UPrimaryGameLayout and differ in what
 * identifies the player. Apart from the prompt flag nothing is stored here.
 */
#include "KestruneGame/UI/KestruneUIFunctionLibrary.h"

#include "Object/Reflection.h"
#include "UI/AsyncAction_PushContentToLayerForPlayer.h"
#include "UI/CommonActivatableWidgetContainer.h"
#include "UI/PrimaryGameLayout.h"

QD_IMPLEMENT_CLASS(UKestruneUIFunctionLibrary, KestruneGame) {}
QD_IMPLEMENT_CLASS(UKestruneCommonUILibrary, KestruneGame) {}

namespace {
// One flag for the whole process, so every local player and game instance in it shares the answer.
bool GHasSeenNDAPrompt = false;
}

UCommonActivatableWidgetContainerBase* UKestruneUIFunctionLibrary::GetLayerWidget(UPrimaryGameLayout* PrimaryGameLayout,
                                                                                  FGameplayTag LayerName) {
  // Guards against a null layout only. GetLayerWidgetInPrimaryLayout below also filters out
  // objects that are being destroyed.
  return PrimaryGameLayout ? PrimaryGameLayout->GetLayerWidget(LayerName) : nullptr;
}

UCommonActivatableWidgetContainerBase* UKestruneUIFunctionLibrary::GetLayerWidgetInPrimaryLayout(
    const ULocalPlayer* LocalPlayer, FGameplayTag LayerName) {
  UPrimaryGameLayout* Layout = GetPrimaryGameLayoutForLocalPlayer(LocalPlayer);
  if (!IsValid(Layout)) return nullptr;
  UCommonActivatableWidgetContainerBase* Layer = Layout->GetLayerWidget(LayerName);
  // The layer is tested separately from its layout, since it can be on its way out while the
  // layout is still valid.
  return IsValid(Layer) ? Layer : nullptr;
}

UPrimaryGameLayout* UKestruneUIFunctionLibrary::GetPrimaryGameLayoutForLocalPlayer(const ULocalPlayer* LocalPlayer) {
  return UPrimaryGameLayout::GetPrimaryGameLayout(LocalPlayer);
}

UPrimaryGameLayout* UKestruneUIFunctionLibrary::GetPrimaryGameLayoutForPlayerController(
    const APlayerController* PlayerController) {
  return UPrimaryGameLayout::GetPrimaryGameLayout(PlayerController);
}

UPrimaryGameLayout* UKestruneUIFunctionLibrary::GetPrimaryGameLayoutForPrimaryPlayer(const UObject* WorldContextObject) {
  return UPrimaryGameLayout::GetPrimaryGameLayoutForPrimaryPlayer(WorldContextObject);
}

void UKestruneCommonUILibrary::ActivateAsyncAction(UAsyncAction_PushContentToLayerForPlayer* InAsyncAction) {
  // A null action or one being destroyed is ignored without any report to the caller.
  if (IsValid(InAsyncAction)) InAsyncAction->Activate();
}

bool UKestruneCommonUILibrary::GetHasSeenNDAPrompt() { return GHasSeenNDAPrompt; }
void UKestruneCommonUILibrary::SetHasSeenNDAPrompt() { GHasSeenNDAPrompt = true; }
