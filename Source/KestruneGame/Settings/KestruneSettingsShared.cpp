/*
 * Keeps one player's preferences in a save slot and passes them on to the display, subtitle,
 * audio, culture and input systems. LoadOrCreateForLocalPlayer obtains the object and runs
 * ApplyAllSettings on it before handing it out; afterwards, setters store a value and, where
 * another system depends on it, push it at once. A language choice takes a different path: it
 * waits as a pending request and ends up in the game user settings config, not in the slot.
 * Writing the slot is a separate step, SaveToSlot.
 */
#include "KestruneGame/Settings/KestruneSettingsShared.h"

#include <algorithm>

#include "Audio/AudioModulation.h"
#include "Core/Config.h"
#include "Framework/Internationalization.h"
#include "Input/EnhancedInputSubsystems.h"
#include "Input/EnhancedInputUserSettings.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_DialogueSubsystemBase.h"
#include "World/LocalPlayer.h"
#include "World/PlatformDevice.h"

// The numbers matter beyond reflection: PushColorVision casts this enum to int32 for the engine's
// deficiency type, so reordering the modes would select another correction.
QD_IMPLEMENT_ENUM(EColorBlindMode, KestruneGame) {
  E.Value("Off", int64(EColorBlindMode::Off));
  E.Value("Deuteranope", int64(EColorBlindMode::Deuteranope));
  E.Value("Protanope", int64(EColorBlindMode::Protanope));
  E.Value("Tritanope", int64(EColorBlindMode::Tritanope));
}
QD_IMPLEMENT_ENUM(EKestruneAllowBackgroundAudioSetting, KestruneGame) {
  E.Value("Off", int64(EKestruneAllowBackgroundAudioSetting::Off));
  E.Value("AllSounds", int64(EKestruneAllowBackgroundAudioSetting::AllSounds));
  // Num marks the end of the choices and is not one to offer. ApplyBackgroundAudioSettings treats
  // each value other than Off as audible.
  E.Value("Num", int64(EKestruneAllowBackgroundAudioSetting::Num));
}
QD_IMPLEMENT_ENUM(EKestruneGamepadSensitivity, KestruneGame) {
  using G = EKestruneGamepadSensitivity;
  // Invalid and MAX enclose the ten usable presets, from Slow to Insane, and are not meant as
  // choices for a player.
  E.Value("Invalid", int64(G::Invalid));
  E.Value("Slow", int64(G::Slow));
  E.Value("SlowPlus", int64(G::SlowPlus));
  E.Value("SlowPlusPlus", int64(G::SlowPlusPlus));
  E.Value("Normal", int64(G::Normal));
  E.Value("NormalPlus", int64(G::NormalPlus));
  E.Value("NormalPlusPlus", int64(G::NormalPlusPlus));
  E.Value("Fast", int64(G::Fast));
  E.Value("FastPlus", int64(G::FastPlus));
  E.Value("FastPlusPlus", int64(G::FastPlusPlus));
  E.Value("Insane", int64(G::Insane));
  E.Value("MAX", int64(G::MAX));
}

QD_IMPLEMENT_CLASS(UKestruneSettingsShared, KestruneGame) {
  // Marks the fields that are written to the slot. A new preference registered without this flag
  // would return to its default after a restart.
  constexpr EPropertyFlags Saved = CPF_SaveGame;
  QD_PROPERTY(R, ColorBlindMode, Saved);
  QD_PROPERTY(R, ColorBlindStrength, Saved);
  QD_PROPERTY(R, EnableInteractionFeedback, Saved);
  QD_PROPERTY(R, StaminaMeterVisible, Saved);
  QD_PROPERTY(R, HotbarVisible, Saved);
  QD_PROPERTY(R, InputLegendVisible, Saved);
  QD_PROPERTY(R, ToastersVisible, Saved);
  QD_PROPERTY(R, QuestTrackerVisible, Saved);
  QD_PROPERTY(R, ShortcutsVisible, Saved);
  QD_PROPERTY(R, TimeOfDayVisible, Saved);
  QD_PROPERTY(R, WeaponInfoVisible, Saved);
  QD_PROPERTY(R, InteractionWidgetsVisible, Saved);
  QD_PROPERTY(R, FloaterWidgetsVisible, Saved);
  QD_PROPERTY(R, EnableSubtitles, Saved);
  QD_PROPERTY(R, SubtitleDisplaySpeed, Saved);
  QD_PROPERTY(R, SubtitleTextSize, Saved);
  QD_PROPERTY(R, AllowAudioInBackground, Saved);
  // Transient because it is a request, not a preference: once applied, the culture is kept in the
  // config, and an unfinished request should not come back from the slot.
  QD_PROPERTY(R, PendingCulture, CPF_Transient);
  QD_PROPERTY(R, MouseSensitivityX, Saved | CPF_BlueprintVisible);
  QD_PROPERTY(R, MouseSensitivityY, Saved | CPF_BlueprintVisible);
  QD_PROPERTY(R, InvertVerticalAxis, Saved | CPF_BlueprintVisible);
  QD_PROPERTY(R, GamepadLookSensitivityPreset, Saved);
  QD_PROPERTY(R, GamepadTargetingSensitivityPreset, Saved);
  // Accessor names need not match the fields they serve: SetSubtitlesTextSize writes
  // SubtitleTextSize. Callers that go through reflection use the accessor's name.
  QD_FUNCTION(R, GetColorBlindMode);
  QD_FUNCTION(R, SetColorBlindMode);
  QD_FUNCTION(R, GetColorBlindStrength);
  QD_FUNCTION(R, SetColorBlindStrength);
  QD_FUNCTION(R, GetSubtitlesEnabled);
  QD_FUNCTION(R, SetSubtitlesEnabled);
  QD_FUNCTION(R, GetMouseSensitivityX);
  QD_FUNCTION(R, SetMouseSensitivityX);
  QD_FUNCTION(R, GetMouseSensitivityY);
  QD_FUNCTION(R, SetMouseSensitivityY);
  QD_FUNCTION(R, GetInvertVerticalAxis);
  QD_FUNCTION(R, SetInvertVerticalAxis);
  QD_FUNCTION(R, GetInteractionFeedbackEnabled);
  QD_FUNCTION(R, SetInteractionFeedbackEnabled);
  QD_FUNCTION(R, GetStaminaMeterVisible);
  QD_FUNCTION(R, SetStaminaMeterVisible);
  QD_FUNCTION(R, GetHotbarVisible);
  QD_FUNCTION(R, SetHotbarVisible);
  QD_FUNCTION(R, GetInputLegendVisible);
  QD_FUNCTION(R, SetInputLegendVisible);
  QD_FUNCTION(R, GetToastersVisible);
  QD_FUNCTION(R, SetToastersVisible);
  QD_FUNCTION(R, GetQuestTrackerVisible);
  QD_FUNCTION(R, SetQuestTrackerVisible);
  QD_FUNCTION(R, GetShortcutsVisible);
  QD_FUNCTION(R, SetShortcutsVisible);
  QD_FUNCTION(R, GetTimeOfDayVisible);
  QD_FUNCTION(R, SetTimeOfDayVisible);
  QD_FUNCTION(R, GetWeaponInfoVisible);
  QD_FUNCTION(R, SetWeaponInfoVisible);
  QD_FUNCTION(R, GetInteractionWidgetsVisible);
  QD_FUNCTION(R, SetInteractionWidgetsVisible);
  QD_FUNCTION(R, GetFloaterWidgetsVisible);
  QD_FUNCTION(R, SetFloaterWidgetsVisible);
  QD_FUNCTION(R, GetSubtitlesTextSize);
  QD_FUNCTION(R, SetSubtitlesTextSize);
  QD_FUNCTION(R, GetAllowAudioInBackgroundSetting);
  QD_FUNCTION(R, SetAllowAudioInBackgroundSetting);
  QD_FUNCTION(R, ApplyDefaultMode);
  QD_FUNCTION(R, ApplyImmersiveMode);
}

UKestruneSettingsShared::UKestruneSettingsShared() {
  // The class default object only supplies default values and belongs to no player, so it does not
  // listen for culture changes.
  if (!HasAnyFlags(RF_ClassDefaultObject)) {
    CultureChangedHandle =
        FInternationalization::Get().OnCultureChanged.AddUObject(this, &UKestruneSettingsShared::HandleCultureChanged);
  }
}

UKestruneSettingsShared::~UKestruneSettingsShared() {
  // Undoes the binding made in the constructor, so the culture event keeps no entry for an object
  // that is gone.
  FInternationalization::Get().OnCultureChanged.Remove(CultureChangedHandle);
}

UKestruneSettingsShared* UKestruneSettingsShared::LoadOrCreateForLocalPlayer(ULocalPlayer* LocalPlayer) {
  // The slot name is the link to existing saves; with another name, players would start again from
  // defaults. The cast gives null for an object of another class, which the next line passes on to
  // the caller.
  auto* Settings = Cast<UKestruneSettingsShared>(
      LoadOrCreateSaveGameForLocalPlayer(StaticClass(), LocalPlayer, "SharedGameSettings"));
  if (!Settings) return nullptr;
  // Runs before the caller has the pointer, so someone who binds to OnSettingsApplied on a newly
  // made object has already missed this first broadcast.
  Settings->ApplyAllSettings();
  return Settings;
}

void UKestruneSettingsShared::HandlePostLoad() {
  // Loaded data does not pass through SetColorBlindStrength, so its limits are repeated here: a
  // stored 12 becomes 10, and -3 becomes 0.
  ColorBlindStrength = std::clamp(ColorBlindStrength, 0, 10);
  // NaN and infinity would spread through each calculation that uses the sensitivity. Finite
  // values are kept, however large.
  if (!std::isfinite(MouseSensitivityX)) MouseSensitivityX = 1.0;
  if (!std::isfinite(MouseSensitivityY)) MouseSensitivityY = 1.0;
}

void UKestruneSettingsShared::SaveToSlot() {
  // Only starts the write; the call returns without waiting for it to finish.
  AsyncSaveGameToSlotForLocalPlayer();
  const auto* Input = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(GetLocalPlayer());
  // Enhanced Input keeps its user settings in an object of its own, so they need a second save.
  // Without a subsystem or settings object this step is skipped, and the save above has still been
  // started.
  if (UEnhancedInputUserSettings* UserSettings = Input ? Input->GetUserSettings() : nullptr) {
    UserSettings->AsyncSaveSettings();
  }
}

void UKestruneSettingsShared::ApplyAllSettings() {
  ApplySubtitleFormat();
  ApplyBackgroundAudioSettings();
  ApplyPendingCulture();
  const auto* Input = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(GetLocalPlayer());
  if (UEnhancedInputUserSettings* UserSettings = Input ? Input->GetUserSettings() : nullptr) {
    UserSettings->ApplySettings();
  }
  // Sent last, so a listener finds the steps above already carried out.
  OnSettingsApplied.Broadcast();
}

void UKestruneSettingsShared::ApplyDefaultMode() {
  // Pointers are listed because a list of plain bools would hold copies and leave the members
  // unchanged. A new visibility flag has to be added here and in ApplyImmersiveMode.
  for (bool* Flag : {&StaminaMeterVisible, &HotbarVisible, &InputLegendVisible, &ToastersVisible, &QuestTrackerVisible,
                     &ShortcutsVisible, &TimeOfDayVisible, &WeaponInfoVisible, &InteractionWidgetsVisible,
                     &FloaterWidgetsVisible}) {
    ChangeValueAndDirty(*Flag, true);
  }
}

// Leaves the hotbar and the interaction widgets on and hides the other eight elements. The two are
// set explicitly, so the result is the same from whatever state the player starts in.
void UKestruneSettingsShared::ApplyImmersiveMode() {
  ChangeValueAndDirty(HotbarVisible, true);
  ChangeValueAndDirty(InteractionWidgetsVisible, true);
  for (bool* Flag : {&StaminaMeterVisible, &InputLegendVisible, &ToastersVisible, &QuestTrackerVisible,
                     &ShortcutsVisible, &TimeOfDayVisible, &WeaponInfoVisible, &FloaterWidgetsVisible}) {
    ChangeValueAndDirty(*Flag, false);
  }
}

// Runs for a culture change from any source, so a change made elsewhere also cancels a choice
// still waiting here.
void UKestruneSettingsShared::HandleCultureChanged() {
  PendingCulture.Empty();
  bResetCultureToDefault = false;
}

void UKestruneSettingsShared::SetColorBlindMode(EColorBlindMode InMode) {
  if (ColorBlindMode == InMode) return;
  ColorBlindMode = InMode;
  PushColorVision();
}

void UKestruneSettingsShared::SetColorBlindStrength(int32 InStrength) {
  // Clamped before the comparison: with 10 stored, a request for 15 becomes 10 and returns without
  // a push.
  InStrength = std::clamp(InStrength, 0, 10);
  if (ColorBlindStrength == InStrength) return;
  ColorBlindStrength = InStrength;
  PushColorVision();
}

// Const because it writes engine-wide display values and no member. Those values are not per
// player, so the latest push decides what is shown.
void UKestruneSettingsShared::PushColorVision() const {
  QD::Device::FEngineDisplayValues& Values = QD::Device::EngineValues();
  Values.ColorVisionDeficiencyType = int32(ColorBlindMode);
  Values.ColorVisionDeficiencySeverity = ColorBlindStrength;
  // Both switches are fixed, which leaves the mode and the strength as the only inputs a player
  // controls.
  Values.bCorrectDeficiency = true;
  Values.bShowCorrectionWithDeficiency = false;
}

void UKestruneSettingsShared::SetSubtitlesTextSize(ESubtitleDisplayTextSize InSize) {
  ChangeValueAndDirty(SubtitleTextSize, InSize);
  ApplySubtitleFormat();
}

void UKestruneSettingsShared::SetAllowAudioInBackgroundSetting(EKestruneAllowBackgroundAudioSetting InValue) {
  // The push happens only when the stored value really changed, as the returned bool reports.
  if (ChangeValueAndDirty(AllowAudioInBackground, InValue)) ApplyBackgroundAudioSettings();
}

void UKestruneSettingsShared::ApplySubtitleFormat() {
  ULocalPlayer* Player = GetLocalPlayer();
  if (USubtitleDisplaySubsystem* Subtitles = USubtitleDisplaySubsystem::Get(Player)) {
    FSubtitleFormat Format;
    // Size and speed come from the player, while color, border and opacity are fixed here. The
    // format is passed as a whole, so a new option has to be filled in here as well.
    Format.SubtitleTextSize = SubtitleTextSize;
    Format.SubtitleDisplaySpeed = SubtitleDisplaySpeed;
    Format.SubtitleTextColor = ESubtitleDisplayTextColor::White;
    Format.SubtitleTextBorder = ESubtitleDisplayTextBorder::None;
    Format.SubtitleBackgroundOpacity = ESubtitleDisplayBackgroundOpacity::Medium;
    Subtitles->SetSubtitleDisplayOptions(Format);
  }
  // Without a live player the dialogue step is skipped, and its speed stays as it was.
  if (!IsValid(Player)) return;
  if (UQD_DialogueSubsystemBase* Dialogue = UQD_DialogueSubsystemBase::GetBase(Player)) {
    // The rate rises by 2 per step: a line of 48 characters takes 6 seconds at VerySlow (48 / 8),
    // 4 at Medium (48 / 12) and 3 at VeryFast (48 / 16). There is no default case, so an unlisted
    // value keeps the earlier rate.
    switch (SubtitleDisplaySpeed) {
      case ESubtitleDisplaySpeed::VerySlow: Dialogue->SubtitleCharactersPerSecond = 8; break;
      case ESubtitleDisplaySpeed::Slow: Dialogue->SubtitleCharactersPerSecond = 10; break;
      case ESubtitleDisplaySpeed::Medium: Dialogue->SubtitleCharactersPerSecond = 12; break;
      case ESubtitleDisplaySpeed::Fast: Dialogue->SubtitleCharactersPerSecond = 14; break;
      case ESubtitleDisplaySpeed::VeryFast: Dialogue->SubtitleCharactersPerSecond = 16; break;
    }
  }
}

void UKestruneSettingsShared::ApplyBackgroundAudioSettings() {
  const ULocalPlayer* Player = GetLocalPlayer();
  // The multiplier belongs to the audio device, not to a player. With several local players only
  // the primary one sets it; otherwise the last to apply would win.
  if (!Player || !Player->IsPrimaryPlayer()) return;
  FAudioDeviceValues::SetUnfocusedVolumeMultiplier(
      AllowAudioInBackground != EKestruneAllowBackgroundAudioSetting::Off ? 1.0f : 0.0f);
}

void UKestruneSettingsShared::ApplyPendingCulture() {
  FInternationalization& I18n = FInternationalization::Get();
  // A reset takes precedence: this branch returns before PendingCulture is looked at.
  if (bResetCultureToDefault) {
    if (I18n.SetCurrentCulture(I18n.GetDefaultCulture())) {
      // The key is removed, not overwritten with the default's name, so no explicit choice remains
      // in the config. This happens only after the switch succeeded.
      GConfig->RemoveKey("Internationalization", "Culture", GGameUserSettingsIni);
      GConfig->Flush(GGameUserSettingsIni);
    }
    // Cleared after a failed switch too, so the reset is not tried again on the next apply.
    bResetCultureToDefault = false;
    return;
  }
  if (!PendingCulture.IsEmpty()) {
    // Setting the culture clears the member through HandleCultureChanged.
    const FString Culture = PendingCulture;
    if (I18n.SetCurrentCulture(Culture)) {
      GConfig->SetString("Internationalization", "Culture", Culture, GGameUserSettingsIni);
      // Flushed at once, so the choice is on disk without waiting for a later config save.
      GConfig->Flush(GGameUserSettingsIni);
    }
    // Still needed when the culture was refused and no change was signalled; otherwise each later
    // apply would repeat the same request.
    PendingCulture.Empty();
  }
}
