/*
 * Registers the subtitle enums and the subsystem class with reflection, and looks the subsystem up
 * through a local player's game instance, so players of one game instance reach the same display
 * options.
 */
#include "Framework/SubtitleDisplaySubsystem.h"

#include "Object/Reflection.h"
#include "World/GameInstance.h"
#include "World/LocalPlayer.h"

// The names are what reflection knows the values by, while the numbers come from the enum itself:
// VerySlow is 0 and VeryFast is 4.
QD_IMPLEMENT_ENUM(ESubtitleDisplaySpeed, QDFramework) {
  E.Value("VerySlow", int64(ESubtitleDisplaySpeed::VerySlow));
  E.Value("Slow", int64(ESubtitleDisplaySpeed::Slow));
  E.Value("Medium", int64(ESubtitleDisplaySpeed::Medium));
  E.Value("Fast", int64(ESubtitleDisplaySpeed::Fast));
  E.Value("VeryFast", int64(ESubtitleDisplaySpeed::VeryFast));
}
QD_IMPLEMENT_ENUM(ESubtitleDisplayTextSize, QDFramework) {
  E.Value("ExtraSmall", int64(ESubtitleDisplayTextSize::ExtraSmall));
  E.Value("Small", int64(ESubtitleDisplayTextSize::Small));
  E.Value("Medium", int64(ESubtitleDisplayTextSize::Medium));
  E.Value("Large", int64(ESubtitleDisplayTextSize::Large));
  E.Value("ExtraLarge", int64(ESubtitleDisplayTextSize::ExtraLarge));
}
QD_IMPLEMENT_CLASS(USubtitleDisplaySubsystem, QDFramework) {}

// A null player is accepted and gives null, just like a player without a game instance.
USubtitleDisplaySubsystem* USubtitleDisplaySubsystem::Get(const ULocalPlayer* LocalPlayer) {
  const UGameInstance* GameInstance = LocalPlayer ? LocalPlayer->GetGameInstance() : nullptr;
  return GameInstance ? GameInstance->GetSubsystem<USubtitleDisplaySubsystem>() : nullptr;
}
