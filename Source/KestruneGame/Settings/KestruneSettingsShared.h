/*
 * Keeps a player's preferences as plain fields behind getters and setters. The inline setters pass
 * through ChangeValueAndDirty, which stores a value only when it differs, raises bDirty and then
 * broadcasts OnSharedSettingChanged with this object. Those setters do no more than that; applying
 * and saving are separate calls, ApplyAllSettings and SaveToSlot. A culture change waits in two
 * public fields until the next apply. The look values are public as well, so that input code can
 * read them directly.
 */
#pragma once
// UKestruneSettingsShared: a player's settings that follow them from machine to machine: colour
// correction, HUD element visibility, subtitles, background audio, look sensitivity and aim
// inversion, gamepad presets. Saved in the player's slot "SharedGameSettings".

#include <cmath>

#include "Framework/LocalPlayerSaveGame.h"
#include "Framework/SubtitleDisplaySubsystem.h"
#include "Object/Delegates.h"

class ULocalPlayer;
// Needed ahead of the class itself, because the delegate declared below takes a pointer to it.
class UKestruneSettingsShared;

enum class EColorBlindMode : uint8 { Off = 0, Deuteranope, Protanope, Tritanope };
QD_DECLARE_ENUM(EColorBlindMode)
enum class EKestruneAllowBackgroundAudioSetting : uint8 { Off = 0, AllSounds, Num };
QD_DECLARE_ENUM(EKestruneAllowBackgroundAudioSetting)
enum class EKestruneGamepadSensitivity : uint8 {
  // The usable presets run from Slow, which is 1, to Insane, which is 10, with the default Normal
  // at 4. Invalid, 0, and MAX, 11, only mark the two ends, so a loop over the presets starts at 1
  // and stops before MAX.
  Invalid = 0,
  Slow,
  SlowPlus,
  SlowPlusPlus,
  Normal,
  NormalPlus,
  NormalPlusPlus,
  Fast,
  FastPlus,
  FastPlusPlus,
  Insane,
  MAX
};
QD_DECLARE_ENUM(EKestruneGamepadSensitivity)

DECLARE_MULTICAST_DELEGATE_OneParam(FOnSharedSettingChanged, UKestruneSettingsShared*);
// Carries no argument, unlike the delegate above, so a listener must already hold the settings
// object if it wants to read values from it.
DECLARE_MULTICAST_DELEGATE(FOnSharedSettingsApplied);

class UKestruneSettingsShared : public ULocalPlayerSaveGame {
  QD_CLASS(UKestruneSettingsShared, ULocalPlayerSaveGame)

  UKestruneSettingsShared();
  ~UKestruneSettingsShared() override;

  int32 GetLatestDataVersion() const override { return 1; }

  // The player's settings from its slot, or fresh ones; applied before they are returned. None
  // without a player.
  static UKestruneSettingsShared* LoadOrCreateForLocalPlayer(ULocalPlayer* LocalPlayer);

  void ApplyAllSettings();
  void SaveToSlot();
  void ApplyDefaultMode();
  void ApplyImmersiveMode();
  void HandleCultureChanged();

  EColorBlindMode GetColorBlindMode() const { return ColorBlindMode; }
  void SetColorBlindMode(EColorBlindMode InMode);
  int32 GetColorBlindStrength() const { return ColorBlindStrength; }
  void SetColorBlindStrength(int32 InStrength);
  bool GetInteractionFeedbackEnabled() const { return EnableInteractionFeedback; }
  // The result of ChangeValueAndDirty is dropped here and in the setters like it, so a caller
  // learns whether anything changed from the delegate or from IsDirty, not from the setter.
  void SetInteractionFeedbackEnabled(bool bValue) { ChangeValueAndDirty(EnableInteractionFeedback, bValue); }
  bool GetStaminaMeterVisible() const { return StaminaMeterVisible; }
  void SetStaminaMeterVisible(bool bValue) { ChangeValueAndDirty(StaminaMeterVisible, bValue); }
  bool GetHotbarVisible() const { return HotbarVisible; }
  void SetHotbarVisible(bool bValue) { ChangeValueAndDirty(HotbarVisible, bValue); }
  bool GetInputLegendVisible() const { return InputLegendVisible; }
  void SetInputLegendVisible(bool bValue) { ChangeValueAndDirty(InputLegendVisible, bValue); }
  bool GetToastersVisible() const { return ToastersVisible; }
  void SetToastersVisible(bool bValue) { ChangeValueAndDirty(ToastersVisible, bValue); }
  bool GetQuestTrackerVisible() const { return QuestTrackerVisible; }
  void SetQuestTrackerVisible(bool bValue) { ChangeValueAndDirty(QuestTrackerVisible, bValue); }
  bool GetShortcutsVisible() const { return ShortcutsVisible; }
  void SetShortcutsVisible(bool bValue) { ChangeValueAndDirty(ShortcutsVisible, bValue); }
  bool GetTimeOfDayVisible() const { return TimeOfDayVisible; }
  void SetTimeOfDayVisible(bool bValue) { ChangeValueAndDirty(TimeOfDayVisible, bValue); }
  bool GetWeaponInfoVisible() const { return WeaponInfoVisible; }
  void SetWeaponInfoVisible(bool bValue) { ChangeValueAndDirty(WeaponInfoVisible, bValue); }
  bool GetInteractionWidgetsVisible() const { return InteractionWidgetsVisible; }
  void SetInteractionWidgetsVisible(bool bValue) { ChangeValueAndDirty(InteractionWidgetsVisible, bValue); }
  bool GetFloaterWidgetsVisible() const { return FloaterWidgetsVisible; }
  void SetFloaterWidgetsVisible(bool bValue) { ChangeValueAndDirty(FloaterWidgetsVisible, bValue); }
  bool GetSubtitlesEnabled() const { return EnableSubtitles; }
  void SetSubtitlesEnabled(bool bValue) { ChangeValueAndDirty(EnableSubtitles, bValue); }
  ESubtitleDisplaySpeed GetSubtitleDisplaySpeed() const { return SubtitleDisplaySpeed; }
  void SetSubtitleDisplaySpeed(ESubtitleDisplaySpeed InSpeed) { ChangeValueAndDirty(SubtitleDisplaySpeed, InSpeed); }
  ESubtitleDisplayTextSize GetSubtitlesTextSize() const { return SubtitleTextSize; }
  void SetSubtitlesTextSize(ESubtitleDisplayTextSize InSize);
  EKestruneAllowBackgroundAudioSetting GetAllowAudioInBackgroundSetting() const { return AllowAudioInBackground; }
  void SetAllowAudioInBackgroundSetting(EKestruneAllowBackgroundAudioSetting InValue);
  double GetMouseSensitivityX() const { return MouseSensitivityX; }
  // A sensitivity that is not a finite number changes nothing: it would stop the look input.
  void SetMouseSensitivityX(double InValue) {
    // NaN would also defeat the comparison in ChangeValueAndDirty: it differs from everything,
    // itself included, so each repeated call would count as a change and broadcast. Only
    // finiteness is tested, so 0 and negative numbers are stored as given.
    if (std::isfinite(InValue)) ChangeValueAndDirty(MouseSensitivityX, InValue);
  }
  double GetMouseSensitivityY() const { return MouseSensitivityY; }
  void SetMouseSensitivityY(double InValue) {
    // The axes are checked and stored one by one, so a rejected Y leaves an X that was set just
    // before in place.
    if (std::isfinite(InValue)) ChangeValueAndDirty(MouseSensitivityY, InValue);
  }
  bool GetInvertVerticalAxis() const { return InvertVerticalAxis; }
  void SetInvertVerticalAxis(bool bValue) { ChangeValueAndDirty(InvertVerticalAxis, bValue); }
  EKestruneGamepadSensitivity GetGamepadLookSensitivityPreset() const { return GamepadLookSensitivityPreset; }
  EKestruneGamepadSensitivity GetGamepadTargetingSensitivityPreset() const { return GamepadTargetingSensitivityPreset; }
  // Tells that a setter has changed something, not that the values differ from the saved ones:
  // hiding the hotbar and showing it again gives two changes and leaves this true.
  bool IsDirty() const { return bDirty; }

  // Fired from inside the setter, before it returns. A listener may call a setter in turn; setting
  // the value that is already stored ends at the comparison, so two listeners that agree on a
  // value do not loop.
  FOnSharedSettingChanged OnSharedSettingChanged;
  FOnSharedSettingsApplied OnSettingsApplied;

  // Applied at the next ApplyAllSettings.
  FString PendingCulture;
  // This flag and PendingCulture are written directly and not through ChangeValueAndDirty, so
  // setting them neither raises bDirty nor broadcasts.
  bool bResetCultureToDefault = false;

 protected:
  // A loaded strength beyond 0..10 or a sensitivity that is not a finite number is out of range.
  void HandlePostLoad() override;

 private:
  // T is deduced from both arguments, so they must have the same type: passing an int32 for a
  // double field does not compile. Returns true only when the value was changed.
  template <typename T>
  bool ChangeValueAndDirty(T& Current, const T& New) {
    // Asks nothing of T but operator!=. An equal value leaves before the flag and the broadcast,
    // so a control that writes its unchanged value back causes no work for listeners.
    if (!(Current != New)) return false;
    // The value and the flag are both set before the broadcast, so a listener that calls a getter
    // or IsDirty sees the finished change.
    Current = New;
    bDirty = true;
    OnSharedSettingChanged.Broadcast(this);
    return true;
  }
  void ApplySubtitleFormat();
  void ApplyBackgroundAudioSettings();
  void ApplyPendingCulture();
  void PushColorVision() const;

  EColorBlindMode ColorBlindMode = EColorBlindMode::Off;
  // Valid from 0 to 10, the range a loaded value is held against, so the default lies near the
  // weak end.
  int32 ColorBlindStrength = 1;
  bool EnableInteractionFeedback = true;
  bool StaminaMeterVisible = true;
  bool HotbarVisible = true;
  bool InputLegendVisible = true;
  bool ToastersVisible = true;
  bool QuestTrackerVisible = true;
  bool ShortcutsVisible = true;
  bool TimeOfDayVisible = true;
  bool WeaponInfoVisible = true;
  bool InteractionWidgetsVisible = true;
  bool FloaterWidgetsVisible = true;
  bool EnableSubtitles = true;
  ESubtitleDisplaySpeed SubtitleDisplaySpeed = ESubtitleDisplaySpeed::Medium;
  ESubtitleDisplayTextSize SubtitleTextSize = ESubtitleDisplayTextSize::Medium;
  EKestruneAllowBackgroundAudioSetting AllowAudioInBackground = EKestruneAllowBackgroundAudioSetting::Off;

 public:
  // Read by the look input modifiers every frame.
  double MouseSensitivityX = 1.0;
  // A direct write to these public fields skips the finite check, bDirty and the broadcast; change
  // them through the setters.
  double MouseSensitivityY = 1.0;
  bool InvertVerticalAxis = false;

 private:
  EKestruneGamepadSensitivity GamepadLookSensitivityPreset = EKestruneGamepadSensitivity::Normal;
  EKestruneGamepadSensitivity GamepadTargetingSensitivityPreset = EKestruneGamepadSensitivity::Normal;
  bool bDirty = false;
  // Names one delegate binding. It has to be kept as long as the binding, since removing the
  // binding takes this handle.
  FDelegateHandle CultureChangedHandle;
};
