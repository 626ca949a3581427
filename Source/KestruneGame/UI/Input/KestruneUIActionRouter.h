#pragma once
// UKestruneUIActionRouter: the game's action router. Every configuration is applied, also one
// equal to the active one: the cursor shows by the configuration's MouseVisibilityMode (or the
// platform's always-show rule), the mouse locks to the viewport exactly while the cursor is
// hidden, capture follows the capture mode, and a switch into menus lets go of held keys on the
// next tick; a switch to the game cancels any drag in the world.

#include "UI/CommonUIActionRouterBase.h"


class UKestruneUIActionRouter : public UCommonUIActionRouterBase {
  QD_CLASS(UKestruneUIActionRouter, UCommonUIActionRouterBase)

  void SetActiveUIInputConfig(const FUIInputConfig& NewConfig, bool bForceRefresh = false) override;
};
