#pragma once
// UEnhancedInputLocalPlayerSubsystem: a local player's mapping contexts, kept on the player
// input of the controller it plays through.

#include "Input/EnhancedPlayerInput.h"
#include "World/LocalPlayerSubsystem.h"

class UEnhancedInputLocalPlayerSubsystem : public ULocalPlayerSubsystem {
  QD_CLASS(UEnhancedInputLocalPlayerSubsystem, ULocalPlayerSubsystem)

  // The player input of the local player's controller; none while it has no controller.
  UEnhancedPlayerInput* GetPlayerInput() const;

  // Each does nothing while the player has no controller.
  void AddMappingContext(const UInputMappingContext* Context, int32 Priority,
                         const FModifyContextOptions& Options = {});
  void RemoveMappingContext(const UInputMappingContext* Context, const FModifyContextOptions& Options = {});
  void ClearAllMappings();
  bool HasMappingContext(const UInputMappingContext* Context, int32* OutPriority = nullptr) const;
};
