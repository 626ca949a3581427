#pragma once
// Which settings of a registry changed since they were last applied or put back. The screen
// watches its registry through one; applying stores the new values as the ones to restore,
// cancelling restores every changed setting.

#include <functional>

#include "GameSettings/GameSetting.h"
#include "Object/WeakObjectPtr.h"

class UGameSettingRegistry;

class FGameSettingRegistryChangeTracker {
 public:
  FGameSettingRegistryChangeTracker() = default;
  ~FGameSettingRegistryChangeTracker();
  FGameSettingRegistryChangeTracker(const FGameSettingRegistryChangeTracker&) = delete;
  FGameSettingRegistryChangeTracker& operator=(const FGameSettingRegistryChangeTracker&) = delete;

  // Starts watching, with every value's current value stored as its initial one.
  void WatchRegistry(UGameSettingRegistry* InRegistry);
  void StopWatchingRegistry();
  UGameSettingRegistry* GetRegistry() const { return Registry.Get(); }

  bool HaveSettingsBeenChanged() const { return !DirtySettings.empty(); }
  bool IsSettingDirty(const UGameSetting* Setting) const;
  // The changed values become the ones to restore.
  void ApplyChanges();
  // Every changed value goes back to what it was; the list is then empty.
  void RestoreToInitial();
  void ClearDirtyState() { DirtySettings.clear(); }
  // Runs after each change the tracker has recorded.
  std::function<void()> OnChangeRecorded;

 private:
  void HandleSettingChanged(UGameSetting* Setting, EGameSettingChangeReason Reason);

  TWeakObjectPtr<UGameSettingRegistry> Registry;
  FDelegateHandle ChangedHandle;
  TArray<TWeakObjectPtr<UGameSetting>> DirtySettings;
  // Restoring raises changes of its own that are not new changes.
  bool bRestoringSettings = false;
};
