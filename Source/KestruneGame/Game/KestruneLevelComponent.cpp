#include "KestruneGame/Game/KestruneLevelComponent.h"

#include "KestruneGame/Debug/QD_DebugMenuSubsystem.h"
#include "KestruneGame/Game/KestruneGameStateActorComponent.h"
#include "KestruneGame/Game/KestruneWorldSettings.h"
#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneLevelComponent, KestruneGame) {
  R.Interface<UQD_DebugMenuProviderInterface>();
  R.Function("ReceiveGetDebugData", &UKestruneLevelComponent::ReceiveGetDebugData, FUNC_Event | FUNC_BlueprintEvent,
             {"OutData"});
  R.Function("ReceiveOnDebugMenuButtonPressed", &UKestruneLevelComponent::ReceiveOnDebugMenuButtonPressed,
             FUNC_Event | FUNC_BlueprintEvent, {"ButtonData"});
}

UKestruneLevelComponent::UKestruneLevelComponent() { PrimaryComponentTick.bCanEverTick = false; }

void UKestruneLevelComponent::BeginPlay() {
  Super::BeginPlay();
  if (!IsValid(GetOwner()) || !GetWorld()) return;
  if (UQD_DebugMenuSubsystem* DebugMenu = UQD_DebugMenuSubsystem::Get(this)) {
    DebugMenu->RegisterProvider(TScriptInterface<IQD_DebugMenuProviderInterface>(this));
  }
}

void UKestruneLevelComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  Super::EndPlay(EndPlayReason);
  if (UQD_DebugMenuSubsystem* DebugMenu = UQD_DebugMenuSubsystem::Get(this)) {
    DebugMenu->UnregisterProvider(TScriptInterface<IQD_DebugMenuProviderInterface>(this));
  }
}

void UKestruneLevelComponent::GetDebugMenuData(FQD_DebugMenuData& OutData) {
  OutData = FQD_DebugMenuData();
  ReceiveGetDebugData(OutData);
}

void UKestruneLevelComponent::OnDebugMenuButtonPressed(const FQD_DebugMenuButtonData& ButtonData) {
  ReceiveOnDebugMenuButtonPressed(ButtonData);
}
