/*
 * Keeps a list of changed settings, in order of their first change, on top of the initial value
 * each setting stores for itself. Watching a registry sets those baselines and subscribes to its
 * change event; applying moves the baselines forward, restoring goes back to them, and both empty
 * the list.
 */
#include "GameSettings/GameSettingRegistryChangeTracker.h"

#include <algorithm>

#include "GameSettings/GameSettingRegistry.h"
#include "GameSettings/GameSettingValue.h"

// The listener captures a bare this, so it must be removed before the tracker dies.
FGameSettingRegistryChangeTracker::~FGameSettingRegistryChangeTracker() { StopWatchingRegistry(); }

void FGameSettingRegistryChangeTracker::WatchRegistry(UGameSettingRegistry* InRegistry) {
  StopWatchingRegistry();
  Registry = InRegistry;
  if (!InRegistry) return;
  // Baselines are stored before the listener is added, so nothing raised meanwhile is recorded.
  for (const TObjectPtr<UGameSetting>& Setting : InRegistry->GetRegisteredSettings()) {
    if (auto* Value = Cast<UGameSettingValue>(Setting.Get())) Value->StoreInitial();
  }
  ChangedHandle = InRegistry->OnSettingChangedEvent.AddLambda(
      [this](UGameSetting* Setting, EGameSettingChangeReason Reason) { HandleSettingChanged(Setting, Reason); });
}

void FGameSettingRegistryChangeTracker::StopWatchingRegistry() {
  if (UGameSettingRegistry* Old = Registry.Get()) Old->OnSettingChangedEvent.Remove(ChangedHandle);
  Registry = nullptr;
  DirtySettings.clear();
}

bool FGameSettingRegistryChangeTracker::IsSettingDirty(const UGameSetting* Setting) const {
  return std::any_of(DirtySettings.begin(), DirtySettings.end(),
                     [Setting](const TWeakObjectPtr<UGameSetting>& Dirty) { return Dirty.Get() == Setting; });
}

// Values are not compared: a setting moved from 3 to 4 and back to 3 by hand stays dirty. A
// repeated change adds no second entry but still runs OnChangeRecorded.
void FGameSettingRegistryChangeTracker::HandleSettingChanged(UGameSetting* Setting, EGameSettingChangeReason Reason) {
  if (bRestoringSettings || !Setting || Reason == EGameSettingChangeReason::RestoreToInitial) return;
  if (!IsSettingDirty(Setting)) DirtySettings.emplace_back(Setting);
  if (OnChangeRecorded) OnChangeRecorded();
}

void FGameSettingRegistryChangeTracker::ApplyChanges() {
  for (const TWeakObjectPtr<UGameSetting>& Dirty : DirtySettings) {
    if (auto* Value = Cast<UGameSettingValue>(Dirty.Get())) Value->StoreInitial();
  }
  DirtySettings.clear();
}

// While the flag is set HandleSettingChanged returns early, so OnChangeRecorded stays silent and
// the owner must update its own dirty state.
void FGameSettingRegistryChangeTracker::RestoreToInitial() {
  bRestoringSettings = true;
  // Latest change first, so a value a later setting rewrote comes back last from its own.
  const TArray<TWeakObjectPtr<UGameSetting>> Settings = DirtySettings;
  for (auto It = Settings.rbegin(); It != Settings.rend(); ++It) {
    if (auto* Value = Cast<UGameSettingValue>(It->Get())) Value->RestoreToInitial();
  }
  bRestoringSettings = false;
  DirtySettings.clear();
}
