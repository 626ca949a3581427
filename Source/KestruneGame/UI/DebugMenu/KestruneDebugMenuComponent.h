#pragma once
// UKestruneDebugMenuComponent: on a local player controller, creates the debug-menu page at
// begin play and binds the actions that toggle it and free the mouse cursor.

#include "KestruneGame/Player/KestrunePlayerControllerActorComponent.h"

class UInputAction;
class UKestruneUWDebugMenuPage;

class UKestruneDebugMenuComponent : public UKestrunePlayerControllerActorComponent {
  QD_CLASS(UKestruneDebugMenuComponent, UKestrunePlayerControllerActorComponent)
  UKestruneDebugMenuComponent();

  void BeginPlay() override;
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  void ToggleDebugMenu();
  void ToggleShowMouseCursor();

  UClass* DebugMenuPageClass = nullptr;
  UKestruneUWDebugMenuPage* DebugMenuPage = nullptr;
  UInputAction* InputActionToggleDebugMenu = nullptr;
  UInputAction* InputActionToggleShowMouseCursor = nullptr;
  // The cursor state this component last set.
  bool bShowMouseCursor = false;
};
