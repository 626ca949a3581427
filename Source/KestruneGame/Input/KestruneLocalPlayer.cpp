/*
 * Gives a local player its shared and machine settings, and applies the shared ones to input
 * values. Both modifiers go from the player input through its outer controller to the local
 * player, and read the settings anew for each value, so a changed setting counts from the next
 * value on. The first such lookup may load or create the settings object, which the player then
 * keeps.
 */
#include "KestruneGame/Input/KestruneLocalPlayer.h"

#include "Framework/PlayerController.h"
#include "Input/EnhancedPlayerInput.h"
#include "KestruneGame/Input/QD_InputModifiers.h"
#include "Object/Reflection.h"
#include "KestruneGame/Settings/KestruneSettingsLocal.h"
#include "KestruneGame/Settings/KestruneSettingsShared.h"

QD_IMPLEMENT_CLASS(UKestruneLocalPlayer, KestruneGame) {
  R.Config("Engine");
  QD_PROPERTY(R, SharedSettings, CPF_Transient);
  // The first step of every settings screen's data-source path.
  QD_FUNCTION(R, GetLocalSettings);
  QD_FUNCTION(R, GetSharedSettings);
}
QD_IMPLEMENT_CLASS(UQD_InputModifierAimInversion, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_InputModifierSensitivity, KestruneGame) {}

UKestruneSettingsShared* UKestruneLocalPlayer::GetSharedSettings() {
  if (!SharedSettings) SharedSettings = UKestruneSettingsShared::LoadOrCreateForLocalPlayer(this);
  return SharedSettings.Get();
}

UKestruneSettingsLocal* UKestruneLocalPlayer::GetLocalSettings() const { return UKestruneSettingsLocal::Get(); }

namespace {
// A null input, an outer that is no player controller, or a controller without a local player of
// this class all end in null, which both modifiers take as "leave the value alone".
UKestruneSettingsShared* FindSharedSettings(const UEnhancedPlayerInput* PlayerInput) {
  const auto* Controller = PlayerInput ? Cast<APlayerController>(PlayerInput->GetOuter()) : nullptr;
  auto* Player = Controller ? Cast<UKestruneLocalPlayer>(Controller->GetLocalPlayer()) : nullptr;
  return Player ? Player->GetSharedSettings() : nullptr;
}
}  // namespace

FInputActionValue UQD_InputModifierAimInversion::ModifyRaw(const UEnhancedPlayerInput* PlayerInput,
                                                           FInputActionValue CurrentValue, float DeltaTime) {
  const UKestruneSettingsShared* Settings = FindSharedSettings(PlayerInput);
  if (!Settings) return CurrentValue;
  const FVector V = CurrentValue.GetAxis3D();
  // With inversion on, (3, 2, 0) becomes (3, -2, 0).
  return FInputActionValue(EInputActionValueType::Axis3D, FVector(V.X, Settings->InvertVerticalAxis ? -V.Y : V.Y, V.Z));
}

FInputActionValue UQD_InputModifierSensitivity::ModifyRaw(const UEnhancedPlayerInput* PlayerInput,
                                                          FInputActionValue CurrentValue, float DeltaTime) {
  const UKestruneSettingsShared* Settings = FindSharedSettings(PlayerInput);
  if (!Settings) return CurrentValue;
  const FVector V = CurrentValue.GetAxis3D();
  // Z is carried over unscaled: with sensitivities 2 and 0.5, (3, 4, 1) becomes (6, 2, 1).
  return FInputActionValue(EInputActionValueType::Axis3D,
                           FVector(V.X * Settings->MouseSensitivityX, V.Y * Settings->MouseSensitivityY, V.Z));
}
