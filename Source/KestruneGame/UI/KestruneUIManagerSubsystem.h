#pragma once
// UKestruneUIManagerSubsystem: the game's second UI manager, alike in behaviour to
// UKestruneGameUIManagerSubsystem (both are leaves, so both exist outside dedicated servers).
// Every frame each keeps every local player's root layout in step with its HUD's show flag.
// Two managers side by side share one UI policy: the first made makes it, so each player
// still gets one root layout.

#include "UI/GameUIManagerSubsystem.h"

class UKestruneUIManagerSubsystem : public UGameUIManagerSubsystem {
  QD_CLASS(UKestruneUIManagerSubsystem, UGameUIManagerSubsystem)

  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;

 private:
  FDelegateHandle TickerHandle;
};

namespace QD_UIManager {
// Takes the policy of another UI manager of the same game instance when one has made it.
void AdoptSharedPolicy(UGameUIManagerSubsystem& Manager);
// SelfHitTestInvisible unless the player's controller has a HUD whose bShowHUD is false
// (Collapsed); a layout's visibility is written only on a change.
void SyncRootLayoutVisibilityToShowHUD(const UGameUIManagerSubsystem& Manager);
// Runs the sync for the manager every frame on the core ticker; Stop removes it.
FDelegateHandle StartShowHUDSync(UGameUIManagerSubsystem& Manager);
void StopShowHUDSync(FDelegateHandle& Handle);
}  // namespace QD_UIManager
