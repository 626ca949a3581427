#pragma once
// UQD_DebugMenuSubsystem: the game instance's list of debug-menu providers. Pruning drops
// providers whose object is gone or dying, telling listeners once for each.

#include "KestruneGame/Debug/QD_DebugMenuProvider.h"
#include "Object/Delegates.h"
#include "Object/ScriptInterface.h"
#include "World/GameInstanceSubsystem.h"

DECLARE_MULTICAST_DELEGATE(FQD_OnDebugMenuProvidersChanged);

class UQD_DebugMenuSubsystem : public UGameInstanceSubsystem {
  QD_CLASS(UQD_DebugMenuSubsystem, UGameInstanceSubsystem)

  static UQD_DebugMenuSubsystem* Get(const UObject* WorldContextObject);

  // A provider registered twice is kept once.
  void RegisterProvider(TScriptInterface<IQD_DebugMenuProviderInterface> Provider);
  void UnregisterProvider(TScriptInterface<IQD_DebugMenuProviderInterface> Provider);
  // Removes, in order, every provider whose object is gone or dying or has no interface.
  void PruneProviders();
  const TArray<TScriptInterface<IQD_DebugMenuProviderInterface>>& GetProviders() const { return Providers; }

  FQD_OnDebugMenuProvidersChanged OnProvidersChanged;

 private:
  TArray<TScriptInterface<IQD_DebugMenuProviderInterface>> Providers;
};
