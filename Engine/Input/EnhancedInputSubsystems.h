#pragma once
// UEnhancedInputLocalPlayerSubsystem: a local player's mapping contexts, kept on the player
// input of the controller it plays through.

#include "Input/EnhancedInputUserSettings.h"
#include "Input/EnhancedPlayerInput.h"
#include "Object/Delegates.h"
#include "World/LocalPlayerSubsystem.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnUserSettingsInitialized, UEnhancedInputUserSettings*, Settings);
DECLARE_MULTICAST_DELEGATE(FOnControlMappingsRebuilt);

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

  // The player's user settings, made as the subsystem initialises.
  void Initialize(FSubsystemCollectionBase& Collection) override;
  void AddReferencedObjects(FReferenceCollector& Collector) override;
  UEnhancedInputUserSettings* GetUserSettings() const { return UserSettings.Get(); }
  FOnUserSettingsInitialized OnUserSettingsInitialized;
  // Asks for the control mappings to be rebuilt from the contexts in force; headless the
  // rebuild is done at once and announced.
  void RequestRebuildControlMappings(const FModifyContextOptions& Options = {}) {
    ++RebuildRequestCount;
    LastRebuildOptions = Options;
    ControlMappingsRebuiltDelegate.Broadcast();
  }
  FOnControlMappingsRebuilt ControlMappingsRebuiltDelegate;
  int32 GetRebuildRequestCount() const { return RebuildRequestCount; }
  const FModifyContextOptions& GetLastRebuildOptions() const { return LastRebuildOptions; }

 private:
  TObjectPtr<UEnhancedInputUserSettings> UserSettings;
  int32 RebuildRequestCount = 0;
  FModifyContextOptions LastRebuildOptions;
};
