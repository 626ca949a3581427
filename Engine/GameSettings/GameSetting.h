#pragma once
// UGameSetting: one entry of a settings screen, made for one local player: its developer name,
// its display name and description, a detail text worked out when asked, the conditions that
// decide whether it shows and may be edited, the settings it follows, and the events by which
// the screen learns that it changed.

#include <functional>
#include <memory>

#include "GameSettings/GameSettingFilterState.h"
#include "Object/Delegates.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class ULocalPlayer;
class UGameSettingRegistry;

enum class EGameSettingChangeReason : uint8 { Change, DependencyChanged, ResetToDefault, RestoreToInitial };

class UGameSetting;
DECLARE_MULTICAST_DELEGATE_TwoParams(FOnSettingChanged, UGameSetting*, EGameSettingChangeReason);
DECLARE_MULTICAST_DELEGATE_OneParam(FOnSettingEditConditionChanged, UGameSetting*);

class UGameSetting : public UObject {
  QD_CLASS(UGameSetting, UObject)

  FName GetDevName() const { return DevName; }
  void SetDevName(FName InDevName) { DevName = InDevName; }
  const FText& GetDisplayName() const { return DisplayName; }
  void SetDisplayName(const FText& InDisplayName) { DisplayName = InDisplayName; }
  const FText& GetDescriptionRichText() const { return DescriptionRichText; }
  void SetDescriptionRichText(const FText& InText) { DescriptionRichText = InText; }
  // Shown beside the value (a reason the value is limited); empty for none.
  void SetWarningRichText(const FText& InText) { WarningRichText = InText; }
  const FText& GetWarningRichText() const { return WarningRichText; }

  // Details that depend on the player's state, asked for each time the screen shows them.
  void SetDynamicDetails(std::function<FText(ULocalPlayer&)> InDynamicDetails) { DynamicDetails = std::move(InDynamicDetails); }
  // Empty without a function or an owning player.
  FText GetDynamicDetails() const;

  // Binds the setting to its player, then runs the setting's own initialisation and works out
  // its edit state.
  void Initialize(ULocalPlayer* InLocalPlayer);
  ULocalPlayer* GetOwningLocalPlayer() const;
  bool IsInitialized() const { return bInitialized; }
  // Whether the setting has what it needs to be shown (settings that load something say no
  // until it arrives).
  virtual bool IsReady() const { return true; }

  UGameSettingRegistry* GetRegistry() const;
  void SetRegistry(UGameSettingRegistry* InRegistry);
  // The settings a collection holds; none for a value.
  virtual TArray<UGameSetting*> GetChildSettings() const { return {}; }

  // Tells the setting, then every listener, that its value changed.
  void NotifySettingChanged(EGameSettingChangeReason Reason);
  FOnSettingChanged OnSettingChangedEvent;
  FOnSettingEditConditionChanged OnSettingEditConditionChangedEvent;

  // ---- Edit state --------------------------------------------------------------------------
  void AddEditCondition(const std::shared_ptr<FGameSettingEditCondition>& Condition);
  // Whenever Other changes (or its edit state does), this setting hears of it, re-reads its
  // edit state and tells its own listeners: a pair may follow each other without looping.
  void AddEditDependency(UGameSetting* Other);
  const FGameSettingEditableState& GetEditState() const { return EditableState; }
  // Works the edit state out again from the conditions; listeners hear when it changed and
  // bNotify is set.
  void RefreshEditableState(bool bNotify = true);
  int32 GetEditableStateRefreshCount() const { return EditableStateRefreshes; }

 protected:
  virtual void OnInitialized() {}
  virtual void OnSettingChanged(EGameSettingChangeReason Reason) {}
  // Runs when a setting this one depends on changed.
  virtual void OnDependencyChanged() {}
  // The setting's own part of its edit state, after the conditions'.
  virtual void OnGatherEditState(FGameSettingEditableState& InOutEditState) const {}

 private:
  void HandleEditDependencyChanged(UGameSetting* Dependency, EGameSettingChangeReason Reason);
  FGameSettingEditableState ComputeEditableState() const;

  FName DevName;
  FText DisplayName;
  FText DescriptionRichText;
  FText WarningRichText;
  std::function<FText(ULocalPlayer&)> DynamicDetails;
  TWeakObjectPtr<ULocalPlayer> LocalPlayer;
  // The registry (held as an object: its header includes this one).
  TWeakObjectPtr<UObject> Registry;
  TArray<std::shared_ptr<FGameSettingEditCondition>> EditConditions;
  FGameSettingEditableState EditableState;
  int32 EditableStateRefreshes = 0;
  bool bInitialized = false;
  // Guards against a dependency chain that comes back to this setting while it reacts.
  bool bReactingToDependency = false;
};
