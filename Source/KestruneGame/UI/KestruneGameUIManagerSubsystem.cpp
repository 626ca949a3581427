#include "KestruneGame/UI/KestruneGameUIManagerSubsystem.h"

#include "Framework/HUD.h"
#include "Framework/PlayerController.h"
#include "KestruneGame/UI/KestruneUIManagerSubsystem.h"
#include "KestruneGame/Voxel/QD_WorldCreationSubsystem.h"
#include "Object/Reflection.h"
#include "UI/GameUIPolicy.h"
#include "UI/PrimaryGameLayout.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"
#include "World/Ticker.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneGameUIManagerSubsystem, KestruneGame) { R.Config("Game"); }
QD_IMPLEMENT_CLASS(UKestruneUIManagerSubsystem, KestruneGame) { R.Config("Game"); }

namespace QD_UIManager {
void AdoptSharedPolicy(UGameUIManagerSubsystem& Manager) {
  if (Manager.GetCurrentUIPolicy()) return;
  const UGameInstance* GameInstance = Manager.GetGameInstance();
  if (!GameInstance) return;
  for (UGameUIManagerSubsystem* Other : GameInstance->GetSubsystemArray<UGameUIManagerSubsystem>()) {
    if (Other != &Manager && IsValid(Other) && Other->GetCurrentUIPolicy()) {
      Manager.SwitchToPolicy(Other->GetCurrentUIPolicy());
      return;
    }
  }
}

void SyncRootLayoutVisibilityToShowHUD(const UGameUIManagerSubsystem& Manager) {
  const UGameUIPolicy* Policy = Manager.GetCurrentUIPolicy();
  const UGameInstance* GameInstance = Manager.GetGameInstance();
  if (!Policy || !GameInstance) return;
  for (const ULocalPlayer* Player : GameInstance->GetLocalPlayers()) {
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
}  // namespace QD_UIManager

void UKestruneGameUIManagerSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  QD_UIManager::AdoptSharedPolicy(*this);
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
  QD_UIManager::SyncRootLayoutVisibilityToShowHUD(*this);
  return true;
}

void UKestruneUIManagerSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  QD_UIManager::AdoptSharedPolicy(*this);
  Super::Initialize(Collection);
  TickerHandle = FTSTicker::GetCoreTicker().AddTicker(
      FTickerDelegate::CreateUObject(this, &UKestruneUIManagerSubsystem::Tick), 0.f);
}

void UKestruneUIManagerSubsystem::Deinitialize() {
  FTSTicker::GetCoreTicker().RemoveTicker(TickerHandle);
  TickerHandle.Reset();
  Super::Deinitialize();
}

bool UKestruneUIManagerSubsystem::Tick(float DeltaTime) {
  QD_UIManager::SyncRootLayoutVisibilityToShowHUD(*this);
  return true;
}
