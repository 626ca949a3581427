/*
 * Implements the ready-made edit conditions. They only add to the state they are given, through
 * Disable or Kill, so they can run one after another over the same state without undoing an
 * earlier verdict.
 */
#include "GameSettings/GameSettingFilterState.h"

#include "Core/Config.h"
#include "World/LocalPlayer.h"

std::shared_ptr<FWhenPlayingAsPrimaryPlayer> FWhenPlayingAsPrimaryPlayer::Get() {
  // Built on the first call and then shared, which works because the condition holds no data about
  // a setting or player.
  static const auto Instance = std::make_shared<FWhenPlayingAsPrimaryPlayer>();
  return Instance;
}

FText FWhenPlayingAsPrimaryPlayer::GetDisabledReason() {
  return NSLOCTEXT("GameSetting", "PrimaryPlayerOnly", "Only the first player can change this setting.");
}

void FWhenPlayingAsPrimaryPlayer::GatherEditState(const ULocalPlayer* InLocalPlayer,
                                                   FGameSettingEditableState& InOutEditState) const {
  // Having no player counts as not being the primary one.
  if (!InLocalPlayer || !InLocalPlayer->IsPrimaryPlayer()) InOutEditState.Disable(GetDisabledReason());
}

std::shared_ptr<FWhenPlatformHasTrait> FWhenPlatformHasTrait::KillIfMissing(FGameplayTag InTag,
                                                                             const FString& InKillReason) {
  auto Condition = std::make_shared<FWhenPlatformHasTrait>();
  Condition->Tag = InTag;
  Condition->KillReason = InKillReason;
  return Condition;
}

void FWhenPlatformHasTrait::GatherEditState(const ULocalPlayer*, FGameSettingEditableState& InOutEditState) const {
  // The match is exact: a platform trait A.B does not satisfy a condition that asks for A.
  if (!GetPlatformTraits().HasTagExact(Tag)) InOutEditState.Kill(KillReason);
}

FGameplayTagContainer FWhenPlatformHasTrait::GetPlatformTraits() {
  FGameplayTagContainer Traits;
  TArray<FString> Names;
  GConfig->GetArray("/Script/CommonUI.CommonUISettings", "PlatformTraits", Names, GGameIni);
  for (const FString& Name : Names) {
    // Passing false makes an unknown tag come back invalid instead of raising an error, and the
    // next line drops it.
    const FGameplayTag Trait = FGameplayTag::RequestGameplayTag(FName(*Name.TrimStartAndEnd()), false);
    if (Trait.IsValid()) Traits.AddTag(Trait);
  }
  return Traits;
}
