#pragma once
// What decides whether a setting is shown and may be edited. An edit condition looks at the
// player (and whatever else it holds) and may kill the setting (hidden, not resettable; the
// reason is for developers) or disable it (shown greyed, with a reason for the player).

#include <functional>
#include <memory>

#include "Core/CoreMinimal.h"
#include "Core/Text.h"
#include "Tags/GameplayTagContainer.h"

class ULocalPlayer;

struct FGameSettingEditableState {
  bool bVisible = true;
  bool bEnabled = true;
  bool bResettable = true;
  TArray<FText> DisabledReasons;
  TArray<FString> HiddenReasons;

  bool IsVisible() const { return bVisible; }
  bool IsEnabled() const { return bEnabled; }
  void Kill(const FString& DevReason) {
    bVisible = false;
    bResettable = false;
    HiddenReasons.push_back(DevReason);
  }
  void Disable(const FText& Reason) {
    bEnabled = false;
    DisabledReasons.push_back(Reason);
  }
  bool operator==(const FGameSettingEditableState& Other) const {
    return bVisible == Other.bVisible && bEnabled == Other.bEnabled && bResettable == Other.bResettable &&
           DisabledReasons == Other.DisabledReasons && HiddenReasons == Other.HiddenReasons;
  }
};

class FGameSettingEditCondition {
 public:
  virtual ~FGameSettingEditCondition() = default;
  virtual void Initialize(const ULocalPlayer* InLocalPlayer) {}
  virtual void GatherEditState(const ULocalPlayer* InLocalPlayer, FGameSettingEditableState& InOutEditState) const = 0;
};

// A condition given as a function.
class FWhenCondition : public FGameSettingEditCondition {
 public:
  using FInline = std::function<void(const ULocalPlayer*, FGameSettingEditableState&)>;
  explicit FWhenCondition(FInline InInline) : Inline(std::move(InInline)) {}
  void GatherEditState(const ULocalPlayer* InLocalPlayer, FGameSettingEditableState& InOutEditState) const override {
    if (Inline) Inline(InLocalPlayer, InOutEditState);
  }

 private:
  FInline Inline;
};

// Only the first local player may edit the setting; the others see it disabled.
class FWhenPlayingAsPrimaryPlayer : public FGameSettingEditCondition {
 public:
  static std::shared_ptr<FWhenPlayingAsPrimaryPlayer> Get();
  static FText GetDisabledReason();
  void GatherEditState(const ULocalPlayer* InLocalPlayer, FGameSettingEditableState& InOutEditState) const override;
};

// Kills the setting when the running platform lacks a trait.
class FWhenPlatformHasTrait : public FGameSettingEditCondition {
 public:
  static std::shared_ptr<FWhenPlatformHasTrait> KillIfMissing(FGameplayTag InTag, const FString& InKillReason);
  void GatherEditState(const ULocalPlayer* InLocalPlayer, FGameSettingEditableState& InOutEditState) const override;

  // The running platform's traits: the common UI settings' "PlatformTraits" in "Game".
  static FGameplayTagContainer GetPlatformTraits();

 private:
  FGameplayTag Tag;
  FString KillReason;
};
