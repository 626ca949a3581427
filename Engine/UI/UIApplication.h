#pragma once
// The platform's UI application as the action router sees it: whether the application is the
// active one, and two notifications — the application's activation changing (acted on when it
// becomes active) and the user's focus coming back to the game (no arguments). Headless runs
// and tests raise them by hand.

#include "Object/Delegates.h"

DECLARE_MULTICAST_DELEGATE(FOnUIApplicationFocusRestored);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnUIApplicationActivationChanged, bool);

class FUIApplication {
 public:
  static FUIApplication& Get();
  bool IsActive() const { return bActive; }
  void SetActive(bool bInActive);
  void NotifyFocusRestored() { OnFocusRestored.Broadcast(); }

  FOnUIApplicationFocusRestored OnFocusRestored;
  FOnUIApplicationActivationChanged OnApplicationActivationStateChanged;

 private:
  bool bActive = true;
};
