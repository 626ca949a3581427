#pragma once
// UGameSetting: one entry of a settings screen, made for one local player: its developer name,
// its display name, a detail text worked out when asked, and the event by which the screen
// learns that it changed.

#include <functional>

#include "Object/Delegates.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

class ULocalPlayer;

enum class EGameSettingChangeReason : uint8 { Change, DependencyChanged, ResetToDefault, RestoreToInitial };

class UGameSetting;
DECLARE_MULTICAST_DELEGATE_TwoParams(FOnSettingChanged, UGameSetting*, EGameSettingChangeReason);

class UGameSetting : public UObject {
  QD_CLASS(UGameSetting, UObject)

  FName GetDevName() const { return DevName; }
  void SetDevName(FName InDevName) { DevName = InDevName; }
  const FText& GetDisplayName() const { return DisplayName; }
  void SetDisplayName(const FText& InDisplayName) { DisplayName = InDisplayName; }

  // Details that depend on the player's state, asked for each time the screen shows them.
  void SetDynamicDetails(std::function<FText(ULocalPlayer&)> InDynamicDetails) { DynamicDetails = std::move(InDynamicDetails); }
  // Empty without a function or an owning player.
  FText GetDynamicDetails() const;

  // Binds the setting to its player, then runs the setting's own initialisation.
  void Initialize(ULocalPlayer* InLocalPlayer);
  ULocalPlayer* GetOwningLocalPlayer() const { return LocalPlayer.Get(); }

  // Tells the setting, then every listener, that its value changed.
  void NotifySettingChanged(EGameSettingChangeReason Reason);
  FOnSettingChanged OnSettingChangedEvent;

 protected:
  virtual void OnInitialized() {}
  virtual void OnSettingChanged(EGameSettingChangeReason Reason) {}

 private:
  FName DevName;
  FText DisplayName;
  std::function<FText(ULocalPlayer&)> DynamicDetails;
  TWeakObjectPtr<ULocalPlayer> LocalPlayer;
};
