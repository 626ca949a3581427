#pragma once
// UKestruneUIActionRouter: the game's action router. Every configuration is applied, also one
// equal to the active one: the cursor shows by the configuration's MouseVisibilityMode (or the
// platform's always-show rule), the mouse locks to the viewport exactly while the cursor is
// hidden, capture follows the capture mode, and a switch into menus lets go of held keys on the
// next tick; a switch to the game cancels any drag in the world.

#include "Object/WeakObjectPtr.h"
#include "UI/CommonUIActionRouterBase.h"


class UKestruneUIActionRouter : public UCommonUIActionRouterBase {
  QD_CLASS(UKestruneUIActionRouter, UCommonUIActionRouterBase)

  void SetActiveUIInputConfig(const FUIInputConfig& NewConfig, bool bForceRefresh = false) override;
  void Deinitialize() override;

  // After a console outside the screens took the input and gave it back: applies the active
  // root's configuration again, or Fallback when no root supplies one, once the application is
  // active and the viewport holds the player's focus; until then it waits for the application's
  // notifications.
  void RequestRestoreDesiredInputConfig(const FUIInputConfig& Fallback);
  bool IsRecoveryPending() const { return DesiredInputConfig.has_value(); }
  bool IsRecoveryTicking() const { return RecoveryTickerHandle.IsValid(); }

 private:
  bool IsRecoveryValid();
  void StartRecoveryTick();
  bool TickRecovery(float DeltaTime);
  void EndRecovery();

  std::optional<FUIInputConfig> DesiredInputConfig;
  TWeakObjectPtr<ULocalPlayer> RecoveryLocalPlayer;
  FDelegateHandle RecoveryTickerHandle;
  FDelegateHandle ActivationHandleA;
  FDelegateHandle ActivationHandleB;
};
