#include "Player/KestrunePlayerController.h"

#include "Data/Characters/Identity/QD_PlayerIdentityComponent.h"
#include "Game/KestruneHUD.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "Player/KestrunePlayerState.h"
#include "Player/QD_PlayerSpawnComponent.h"
#include "UI/GameUIManagerSubsystem.h"
#include "World/LocalPlayer.h"

QD_IMPLEMENT_CLASS(AKestrunePlayerController, KestruneGame) {
  using C = AKestrunePlayerController;
  R.Property("PlayerSpawnComponent", &C::PlayerSpawnComponent, CPF_BlueprintVisible);
  R.Property("PlayerIdentityComponent", &C::PlayerIdentityComponent, CPF_BlueprintVisible);
  R.Function("ClientGenericPlayerInitialization", &C::ClientGenericPlayerInitialization,
             FUNC_Net | FUNC_NetClient | FUNC_NetReliable);
}

AKestrunePlayerController::AKestrunePlayerController() {
  PlayerStateClass = AKestrunePlayerState::StaticClass();
  PlayerSpawnComponent = CreateDefaultSubobject<UQD_PlayerSpawnComponent>("PlayerSpawnComponent");
  PlayerIdentityComponent = CreateDefaultSubobject<UQD_PlayerIdentityComponent>("PlayerIdentityComponent");
}

void AKestrunePlayerController::ClientGenericPlayerInitialization() {
  QD_RPC(ClientGenericPlayerInitialization);
  if (!IsLocalController()) return;
  if (ULocalPlayer* Player = GetLocalPlayer()) {
    if (UGameUIManagerSubsystem* UIManager = UGameUIManagerSubsystem::Get(this)) UIManager->NotifyPlayerAdded(Player);
  }
  if (auto* HUD = Cast<AKestruneHUD>(GetHUD())) HUD->ReinitializeHUD();
}

UQD_PlayerSpawnComponent* AKestrunePlayerController::GetPlayerSpawnComponent() const { return PlayerSpawnComponent.Get(); }

UQD_PlayerIdentityComponent* AKestrunePlayerController::GetPlayerIdentityComponent() const { return PlayerIdentityComponent.Get(); }
