#pragma once
// UKestruneDebugMenuSubsystem: the game instance's registered debug-menu sources, in
// registration order. Each frame it drops sources whose object is gone or dying and tells the
// open menu once per dropped source.

#include "KestruneGame/Core/DebugMenu/KestruneDebugMenu.h"
#include "Object/Delegates.h"
#include "Object/ScriptInterface.h"
#include "World/GameInstanceSubsystem.h"
#include "World/Tickable.h"

class UGameInstance;

DECLARE_DELEGATE(FOnDebugMenuInterfaceRemoved);

class UKestruneDebugMenuSubsystem : public UGameInstanceSubsystem, public FTickableGameObject {
  QD_CLASS(UKestruneDebugMenuSubsystem, UGameInstanceSubsystem)

  static UKestruneDebugMenuSubsystem* Get(const UGameInstance* GameInstance);

  // Null objects or interfaces are ignored; an entry with the same object and interface is kept once.
  void AddDebugMenuInterface(TScriptInterface<IKestruneDebugMenu> InInterface);
  // Removes every equal entry without telling the delegate.
  void RemoveDebugMenuInterface(TScriptInterface<IKestruneDebugMenu> InInterface);

  void Tick(float DeltaTime) override;

  TArray<TScriptInterface<IKestruneDebugMenu>> DebugDataInterfaces;
  // Bound by the open menu page; binding replaces an earlier binding.
  FOnDebugMenuInterfaceRemoved OnDebugMenuInterfaceRemoved;
};
