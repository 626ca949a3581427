#include "KestruneGame/UI/KestruneGameUIManagerSubsystem.h"

#include "Framework/HUD.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "UI/GameUIPolicy.h"
#include "UI/PrimaryGameLayout.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/Ticker.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneGameUIManagerSubsystem, KestruneGame) {}

void UKestruneGameUIManagerSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  HUDTickerHandle = FTSTicker::GetCoreTicker().AddTicker(
      FTickerDelegate::CreateUObject(this, &UKestruneGameUIManagerSubsystem::Tick), 0.f);
}

void UKestruneGameUIManagerSubsystem::Deinitialize() {
  FTSTicker::GetCoreTicker().RemoveTicker(HUDTickerHandle);
  HUDTickerHandle.Reset();
  Super::Deinitialize();
}

bool UKestruneGameUIManagerSubsystem::Tick(float DeltaTime) {
  SyncRootLayoutVisibilityToShowHUD();
  return true;
}

void UKestruneGameUIManagerSubsystem::SyncRootLayoutVisibilityToShowHUD() {
  const UGameUIPolicy* Policy = GetCurrentUIPolicy();
  const UGameInstance* GameInstance = GetGameInstance();
  if (!Policy || !GameInstance) return;
  const TArray<ULocalPlayer*>& Players = GameInstance->GetLocalPlayers();
  for (const ULocalPlayer* Player : Players) {
    if (!IsValid(Player)) continue;
    // Controllers carry no player link: without split screen the first local controller is
    // the first player's.
    const APlayerController* Controller =
        Player == GameInstance->GetFirstGamePlayer() ? QD_WorldStartup::GetFirstLocalPlayerController(GameInstance->GetWorld())
                                                     : nullptr;
    const AHUD* HUD = Controller ? Controller->GetHUD() : nullptr;
    const ESlateVisibility Wanted = !HUD || HUD->bShowHUD ? ESlateVisibility::SelfHitTestInvisible : ESlateVisibility::Collapsed;
    if (UPrimaryGameLayout* Layout = Policy->GetRootLayout(Player); Layout && Layout->GetVisibility() != Wanted) {
      Layout->SetVisibility(Wanted);
    }
  }
}
