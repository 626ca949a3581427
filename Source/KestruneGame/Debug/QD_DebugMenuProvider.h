#pragma once
// What a debug-menu provider offers: entries of the game's debug menu and what happens when
// one of its buttons is pressed. Providers register with the game instance's debug-menu
// subsystem.

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Core/Text.h"

struct FQD_DebugMenuButtonData {
  QD_STRUCT(FQD_DebugMenuButtonData)
  FName ButtonId;
  FText Label;
};

struct FQD_DebugMenuData {
  QD_STRUCT(FQD_DebugMenuData)
  FText Title;
  TArray<FQD_DebugMenuButtonData> Buttons;
};

class UQD_DebugMenuProviderInterface : public UInterface {
  QD_CLASS(UQD_DebugMenuProviderInterface, UInterface)
};

class IQD_DebugMenuProviderInterface {
 public:
  virtual ~IQD_DebugMenuProviderInterface() = default;
  // Fills the provider's entries; OutData starts empty.
  virtual void GetDebugMenuData(FQD_DebugMenuData& OutData) {}
  virtual void OnDebugMenuButtonPressed(const FQD_DebugMenuButtonData& ButtonData) {}
};
