/*
 * Registers the component with the debug menu for the span between BeginPlay and EndPlay, and
 * forwards the menu's two calls to script events. It keeps no state of its own, and ticking is off
 * because it only answers calls.
 */
#include "KestruneGame/Game/KestruneLevelComponent.h"

#include "KestruneGame/Core/DebugMenu/KestruneDebugMenuFunctionLibrary.h"
#include "KestruneGame/Game/KestruneGameStateActorComponent.h"
#include "KestruneGame/Game/KestruneWorldSettings.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneLevelComponent, KestruneGame) {
  R.Interface<UKestruneDebugMenu>();
  QD_FUNCTION(R, ReceiveGetDebugData, FUNC_Event | FUNC_BlueprintEvent,
             {"OutData"});
  QD_FUNCTION(R, ReceiveOnDebugMenuButtonPressed,
             FUNC_Event | FUNC_BlueprintEvent, {"ButtonData"});
}

UKestruneLevelComponent::UKestruneLevelComponent() { PrimaryComponentTick.bCanEverTick = false; }

void UKestruneLevelComponent::BeginPlay() {
  Super::BeginPlay();
  UKestruneDebugMenuFunctionLibrary::AddDebugContext(TScriptInterface<IKestruneDebugMenu>(this), this);
}

void UKestruneLevelComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  Super::EndPlay(EndPlayReason);
  UKestruneDebugMenuFunctionLibrary::RemoveDebugContext(TScriptInterface<IKestruneDebugMenu>(this), this);
}

FDebugData UKestruneLevelComponent::GetDebugData() {
  FDebugData Data;
  // The event fills Data by reference; with no script override the empty base body leaves it as
  // constructed, and that is what the menu receives.
  ReceiveGetDebugData(Data);
  return Data;
}

void UKestruneLevelComponent::OnDebugButtonClicked(const FDebugButtonData& Button) {
  ReceiveOnDebugMenuButtonPressed(Button);
}
