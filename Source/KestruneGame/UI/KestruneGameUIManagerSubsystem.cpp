/*
 * Ties the visibility of root layouts to the HUD's show flag for two UI manager classes that run
 * the same steps. Initialize first borrows a policy another manager already holds, then runs the
 * base, then registers a per-frame ticker. Deinitialize removes that ticker before the base shuts
 * down. The stored handle is what links the two ends, so each manager stops just its own ticker.
 */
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
// A manager that already has a policy keeps it. Otherwise the first valid manager with a policy
// supplies it, and if there is none the manager is left without one for the base Initialize to
// deal with.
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
    // The test groups as (!HUD || bShowHUD), so a missing HUD counts as shown. A second local
    // player gets a null controller above, hence no HUD, and its layout stays visible whatever the
    // first player's flag says.
    const ESlateVisibility Wanted = !HUD || HUD->bShowHUD ? ESlateVisibility::SelfHitTestInvisible : ESlateVisibility::Collapsed;
    if (UPrimaryGameLayout* Layout = Policy->GetRootLayout(Player); Layout && Layout->GetVisibility() != Wanted) {
      Layout->SetVisibility(Wanted);
    }
  }
}

FDelegateHandle StartShowHUDSync(UGameUIManagerSubsystem& Manager) {
  TWeakObjectPtr<UGameUIManagerSubsystem> WeakManager(&Manager);
  // An interval of 0 means every frame, and returning true keeps the ticker registered. The weak
  // pointer turns ticks into no-ops if the manager dies before the ticker is removed.
  return FTSTicker::GetCoreTicker().AddTicker("UIManager.ShowHUDSync", 0.f, [WeakManager](float) {
    if (const UGameUIManagerSubsystem* Live = WeakManager.Get()) SyncRootLayoutVisibilityToShowHUD(*Live);
    return true;
  });
}

void StopShowHUDSync(FDelegateHandle& Handle) {
  FTSTicker::GetCoreTicker().RemoveTicker(Handle);
  Handle.Reset();
}
}  // namespace QD_UIManager

void UKestruneGameUIManagerSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  // Must come before the base Initialize, so that the base already finds the shared policy in
  // place.
  QD_UIManager::AdoptSharedPolicy(*this);
  Super::Initialize(Collection);
  HUDTickerHandle = QD_UIManager::StartShowHUDSync(*this);
}

void UKestruneGameUIManagerSubsystem::Deinitialize() {
  QD_UIManager::StopShowHUDSync(HUDTickerHandle);
  Super::Deinitialize();
}

void UKestruneUIManagerSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  QD_UIManager::AdoptSharedPolicy(*this);
  Super::Initialize(Collection);
  TickerHandle = QD_UIManager::StartShowHUDSync(*this);
}

void UKestruneUIManagerSubsystem::Deinitialize() {
  QD_UIManager::StopShowHUDSync(TickerHandle);
  Super::Deinitialize();
}

