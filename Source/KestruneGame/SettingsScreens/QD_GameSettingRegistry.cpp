/*
 * Builds the pages of the settings screen as trees of collections and settings, then applies and
 * saves what the player changed. OnInitialize runs one builder function per page; each makes rows,
 * binds them by accessor name to the local or shared settings object, and attaches conditions that
 * hide or disable them. Rows that influence one another are linked by edit dependencies, so a
 * change in one re-evaluates the other. Labels given as keys go through GetSettingsText, which
 * remembers the string table it found. The key binding rows come from the player's saved key
 * profiles instead of a fixed list.
 */
#include "KestruneGame/SettingsScreens/QD_GameSettingRegistry.h"

#include <algorithm>
#include <climits>

#include "Core/Console.h"
#include "GameSettings/GameSettingAction.h"
#include "GameSettings/GameSettingCollection.h"
#include "GameSettings/GameSettingValueDiscreteDynamic.h"
#include "GameSettings/GameSettingValueScalarDynamic.h"
#include "Framework/StringTable.h"
#include "Input/EnhancedInputSubsystems.h"
#include "KestruneGame/Core/KestruneGameplayTags.h"
#include "KestruneGame/Input/KestruneLocalPlayer.h"
#include "KestruneGame/Settings/KestruneSettingsLocal.h"
#include "KestruneGame/Settings/KestruneSettingsShared.h"
#include "KestruneGame/Settings/QD_FramePacingModeEditCondition.h"
#include "KestruneGame/Settings/QD_GameSettingSettings.h"
#include "KestruneGame/Settings/QD_KeyBindingOrderDataAsset.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "KestruneGame/Settings/QD_PerformanceSettings.h"
#include "KestruneGame/SettingsScreens/QD_SettingKeyboardInput.h"
#include "KestruneGame/SettingsScreens/QD_SettingValueDiscrete.h"
#include "KestruneGame/System/KestruneAssetManager.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "UI/CommonInput.h"
#include "World/LocalPlayer.h"
#include "World/PlatformDevice.h"

QD_IMPLEMENT_CLASS(UQD_GameSettingRegistry, KestruneGame) {
  // The pages are transient because OnInitialize builds them anew; the chosen values are saved by
  // the settings objects, not with the registry.
  QD_PROPERTY(R, AccessibilitySettings, CPF_Transient);
  QD_PROPERTY(R, VideoSettings, CPF_Transient);
  QD_PROPERTY(R, GammaSettings, CPF_Transient);
  QD_PROPERTY(R, AudioSettings, CPF_Transient);
  QD_PROPERTY(R, ControlSettings, CPF_Transient);
}

namespace {

using FSource = std::shared_ptr<FGameSettingDataSource>;
// The two names form a path resolved at run time from the local player: first the call that yields
// the settings object, then the accessor on it. The compiler does not check these strings, so
// renaming an accessor in the settings class means changing its name in the page builders as well.
FSource Local(const char* Name) { return FGameSettingDataSourceDynamic::Make({"GetLocalSettings", Name}); }
FSource Shared(const char* Name) { return FGameSettingDataSourceDynamic::Make({"GetSharedSettings", Name}); }

// The class default objects supply the values that rows are given as their defaults. They are
// independent of what the player has chosen, so they must not be used to read a current value.
const UKestruneSettingsShared& SharedDefaults() { return *GetDefault<UKestruneSettingsShared>(); }
const UKestruneSettingsLocal& LocalDefaults() { return *GetDefault<UKestruneSettingsLocal>(); }

// Kill hides the row and also takes it out of editing, where Disable leaves it in view with a
// reason. The condition holds no state of its own, so a page can create it once and give the same
// object to several rows.
std::shared_ptr<FGameSettingEditCondition> MouseAndKeyboardCondition() {
  return std::make_shared<FWhenCondition>([](const ULocalPlayer*, FGameSettingEditableState& State) {
    if (!GetCommonInputSettings().bPlatformSupportsMouseAndKeyboard) State.Kill("Platform does not support mouse and keyboard");
  });
}

// Disables the setting with the warning text while the test holds.
std::shared_ptr<FGameSettingEditCondition> WarningWhen(UQD_GameSettingRegistry* Registry, const char* WarningKey,
                                                       std::function<bool()> Test) {
  // The registry owns the pages, the pages hold the rows and the rows hold this condition. A weak
  // pointer keeps the condition from pointing strongly back at its owner.
  TWeakObjectPtr<UQD_GameSettingRegistry> WeakRegistry(Registry);
  // Copied into a string so that the closure does not depend on how long the caller's characters
  // live.
  FString Key = WarningKey;
  return std::make_shared<FWhenCondition>([WeakRegistry, Key, Test](const ULocalPlayer*, FGameSettingEditableState& State) {
    // The test and the text lookup run at each evaluation, not when the page is built, so the
    // condition follows the current state. If the registry is gone the test is not run and the
    // row's state stays untouched.
    UQD_GameSettingRegistry* Owner = WeakRegistry.Get();
    if (Owner && Test()) State.Disable(Owner->GetSettingsText(Key));
  });
}

// The current value of another enumeration choice, read back by name.
template <typename TEnum>
std::function<bool()> EnumValueIs(UGameSettingValueDiscreteDynamic_Enum* Setting, std::initializer_list<TEnum> Values) {
  // The two rows may be destroyed in any order, so the closure watches the other row weakly and
  // has to ask for it each time.
  TWeakObjectPtr<UGameSettingValueDiscreteDynamic_Enum> Weak(Setting);
  // An initializer_list only refers to a temporary array that ends with the calling expression.
  // The closure runs much later and needs its own copy of the values.
  TArray<TEnum> Wanted(Values);
  return [Weak, Wanted]() {
    const UGameSettingValueDiscreteDynamic_Enum* Other = Weak.Get();
    // A row that is gone, or one whose value cannot be read as this enumeration, yields no value
    // and counts as "not one of these". In WarningWhen that leaves the dependent row enabled.
    const std::optional<TEnum> Value = Other ? Other->GetValue<TEnum>() : std::nullopt;
    return Value && std::find(Wanted.begin(), Wanted.end(), *Value) != Wanted.end();
  };
}

}  // namespace

// ---- Registry --------------------------------------------------------------------------------------

void UQD_GameSettingRegistry::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(AccessibilitySettings);
  Collector.AddReferencedObject(VideoSettings);
  Collector.AddReferencedObject(GammaSettings);
  Collector.AddReferencedObject(AudioSettings);
  Collector.AddReferencedObject(ControlSettings);
}

FText UQD_GameSettingRegistry::GetSettingsText(FString Key) {
  // The id is resolved on first use and then kept. While it is still none each call tries again,
  // so a text asked for too early does not make the failure permanent.
  if (SettingsStringTableId.IsNone()) {
    if (const UQD_LocalizationDeveloperSettings* Localization = UQD_LocalizationDeveloperSettings::Get()) {
      SettingsStringTableId = Localization->GetStringTableIdFromReferencedData(FName("Settings"));
      // Texts find the table or load it: a table referenced but not loaded yet is loaded now.
      const auto Reference = Localization->StringTableReferences.find(FName("Settings"));
      // Loading is synchronous and blocks, so it is the last resort: only when the id is still
      // none and a reference exists. The short-circuit order also keeps the end iterator from
      // being dereferenced. After a load the id is asked for a second time, because the first
      // answer was given without the table.
      if (SettingsStringTableId.IsNone() && Reference != Localization->StringTableReferences.end() &&
          Reference->second.StringTable.LoadSynchronous()) {
        SettingsStringTableId = Localization->GetStringTableIdFromReferencedData(FName("Settings"));
      }
    }
  }
  return UStringTable::FindTableText(SettingsStringTableId, Key);
}

// Each page is stored in its member before it is registered, so AddReferencedObjects covers it
// from that point on. Pages are registered in the order written here: accessibility, video, gamma,
// audio, controls.
void UQD_GameSettingRegistry::OnInitialize(ULocalPlayer* InLocalPlayer) {
  AccessibilitySettings = InitializeAccessibilitySettings(InLocalPlayer);
  RegisterSetting(AccessibilitySettings.Get());
  VideoSettings = InitializeVideoSettings(InLocalPlayer);
  RegisterSetting(VideoSettings.Get());
  GammaSettings = InitializeGammaSettings(InLocalPlayer);
  RegisterSetting(GammaSettings.Get());
  AudioSettings = InitializeAudioSettings(InLocalPlayer);
  RegisterSetting(AudioSettings.Get());
  ControlSettings = InitializeControlSettings(InLocalPlayer);
  RegisterSetting(ControlSettings.Get());
}

// No condition is added to the base class's answer, since OnInitialize builds and registers its
// pages before it returns.
bool UQD_GameSettingRegistry::IsFinishedInitializing() const { return Super::IsFinishedInitializing(); }

void UQD_GameSettingRegistry::SaveChanges() {
  // The base class goes first, and only then are the settings objects applied and written out, so
  // whatever it finishes is included.
  Super::SaveChanges();
  if (UKestruneSettingsLocal* LocalSettings = UKestruneSettingsLocal::Get()) {
    // Both settings objects are applied before they are saved. The local settings are reached
    // through a global getter and do not need a player.
    LocalSettings->ApplySettings(false);
    LocalSettings->SaveSettings();
  }
  // Shared settings belong to a player, so they are reached through the owning local player. With
  // a player of another class, or one without shared settings, this half is skipped and the local
  // half has still been saved.
  if (auto* Player = Cast<UKestruneLocalPlayer>(GetOwningLocalPlayer())) {
    if (UKestruneSettingsShared* SharedSettings = Player->GetSharedSettings()) {
      SharedSettings->ApplyAllSettings();
      SharedSettings->SaveToSlot();
    }
  }
}

// ---- Construction helpers --------------------------------------------------------------------------

namespace {

// Carries the registry and the player through one page builder so that the rows can be written
// briefly. It holds plain pointers and lives on the stack of that builder; closures stored in rows
// must capture the registry weakly, as WarningWhen does, and not this struct.
struct FBuilder {
  UQD_GameSettingRegistry* Registry;
  ULocalPlayer* Player;

  FText Text(const FString& Key) const { return Registry->GetSettingsText(Key); }

  // Makes a root collection. Unlike a section it is initialized with the player here, while still
  // empty, and has no parent; the caller fills it and OnInitialize registers it.
  UGameSettingCollection* Page(const char* DevName, const char* NameKey) const {
    auto* Collection = NewObject<UGameSettingCollection>(Registry);
    Collection->SetDevName(FName(DevName));
    Collection->SetDisplayName(Text(NameKey));
    Collection->Initialize(Player);
    return Collection;
  }
  // Takes finished text instead of a key, for names that do not come from the settings string
  // table, such as key binding categories. The new section is attached to its parent at once, so
  // sections appear in the order of these calls.
  UGameSettingCollection* Section(UGameSettingCollection* Parent, const FString& DevName, const FText& Name) const {
    auto* Collection = NewObject<UGameSettingCollection>(Registry);
    Collection->SetDevName(FName(DevName));
    Collection->SetDisplayName(Name);
    Parent->AddSetting(Collection);
    return Collection;
  }
  UGameSettingCollection* Section(UGameSettingCollection* Parent, const char* DevName, const char* NameKey) const {
    // The explicit FString selects the overload above; passing the two raw strings on would call
    // this one again.
    return Section(Parent, FString(DevName), Text(NameKey));
  }
  // Dev name, display name and description of a row.
  template <typename T>
  T* Named(const char* DevName, const FString& NameKey) const {
    // The registry is the outer object of each row. The row is not part of a page until the caller
    // adds it to a section, which lets a builder finish a row first or leave it out.
    auto* Setting = NewObject<T>(Registry);
    Setting->SetDevName(FName(DevName));
    Setting->SetDisplayName(Text(NameKey));
    // The description key is derived from the name key: "MENU_Settings_Option_Gamma" also needs
    // "MENU_Settings_Option_Gamma_Description" in the string table. A new row therefore takes two
    // entries.
    Setting->SetDescriptionRichText(Text(NameKey + "_Description"));
    return Setting;
  }
  // An on/off row. The On and Off texts are shared, so only the name and description keys differ
  // between switches. The default is left to the caller, because some rows take it from the class
  // defaults and others fix it.
  UGameSettingValueDiscreteDynamic_Bool* Switch(const char* DevName, const FString& NameKey, FSource Getter,
                                                FSource Setter) const {
    auto* Setting = Named<UGameSettingValueDiscreteDynamic_Bool>(DevName, NameKey);
    Setting->SetTrueText(Text("MENU_Settings_Selection_On"));
    Setting->SetFalseText(Text("MENU_Settings_Selection_Off"));
    Setting->SetDynamicGetter(Getter);
    Setting->SetDynamicSetter(Setter);
    return Setting;
  }
  template <typename T>
  T* Bound(const char* DevName, const FString& NameKey, FSource Getter, FSource Setter) const {
    // Works for any row type that has a dynamic getter and setter. Options, ranges and defaults
    // differ by type and are set by the caller on the returned row.
    auto* Setting = Named<T>(DevName, NameKey);
    Setting->SetDynamicGetter(Getter);
    Setting->SetDynamicSetter(Setter);
    return Setting;
  }
};

}  // namespace

// ---- Accessibility ---------------------------------------------------------------------------------

UGameSettingCollection* UQD_GameSettingRegistry::InitializeAccessibilitySettings(ULocalPlayer* InLocalPlayer) {
  const FBuilder B{this, InLocalPlayer};
  UGameSettingCollection* Screen = B.Page("AccessibilityCollection", "MENU_Settings_Tab_Accessibility");
  // One condition object is shared by both sensitivity rows and the invert switch, so the three
  // disappear together on a platform without mouse and keyboard support.
  const auto MouseAndKeyboard = MouseAndKeyboardCondition();
  const UKestruneSettingsShared& Defaults = SharedDefaults();

  {
    UGameSettingCollection* Section =
        B.Section(Screen, "InteractionFeedbackCollection", "MENU_Settings_Section_InteractionFeedback");
    auto* Setting = B.Switch("InteractionFeedbackEnabled", "MENU_Settings_Option_InteractionFeedback",
                             Shared("GetInteractionFeedbackEnabled"), Shared("SetInteractionFeedbackEnabled"));
    Setting->SetDefaultValue(Defaults.GetInteractionFeedbackEnabled());
    Section->AddSetting(Setting);
  }
  {
    UGameSettingCollection* Section = B.Section(Screen, "SubtitlesCollection", "MENU_Settings_Section_Subtitles");
    auto* Enabled = B.Switch("SubtitlesEnabled", "MENU_Settings_Option_SubtitlesEnabled", Shared("GetSubtitlesEnabled"),
                             Shared("SetSubtitlesEnabled"));
    // This default is written here instead of being read from Defaults, so a change to the shared
    // class default does not reach it.
    Enabled->SetDefaultValue(true);
    Section->AddSetting(Enabled);

    auto* Size = B.Bound<UGameSettingValueDiscreteDynamic_Enum>("SubtitlesTextSize", "MENU_Settings_Option_SubtitlesSize",
                                                                Shared("GetSubtitlesTextSize"), Shared("SetSubtitlesTextSize"));
    Size->SetDefaultValue(Defaults.GetSubtitlesTextSize());
    Size->AddEnumOption(ESubtitleDisplayTextSize::ExtraSmall, B.Text("MENU_Settings_Selection_ExtraSmall"));
    Size->AddEnumOption(ESubtitleDisplayTextSize::Small, B.Text("MENU_Settings_Selection_Small"));
    Size->AddEnumOption(ESubtitleDisplayTextSize::Medium, B.Text("MENU_Settings_Selection_Medium"));
    Size->AddEnumOption(ESubtitleDisplayTextSize::Large, B.Text("MENU_Settings_Selection_Large"));
    Size->AddEnumOption(ESubtitleDisplayTextSize::ExtraLarge, B.Text("MENU_Settings_Selection_ExtraLarge"));
    Section->AddSetting(Size);
  }
  {
    UGameSettingCollection* Section = B.Section(Screen, "MouseSensitivityCollection", "MENU_Settings_Section_Sensitivity");
    // The row ids speak of yaw and pitch while the accessors speak of X and Y: yaw is bound to X
    // and pitch to Y.
    const struct {
      const char* Id;
      const char* NameKey;
      const char* Getter;
      const char* Setter;
      double Default;
    } Axes[] = {
        {"MouseSensitivityYaw", "MENU_Settings_Option_MouseSensitivityYaw", "GetMouseSensitivityX", "SetMouseSensitivityX",
         Defaults.GetMouseSensitivityX()},
        {"MouseSensitivityPitch", "MENU_Settings_Option_MouseSensitivityPitch", "GetMouseSensitivityY",
         "SetMouseSensitivityY", Defaults.GetMouseSensitivityY()},
    };
    for (const auto& Axis : Axes) {
      auto* Setting = B.Bound<UGameSettingValueScalarDynamic>(Axis.Id, Axis.NameKey, Shared(Axis.Getter), Shared(Axis.Setter));
      Setting->SetDefaultValue(Axis.Default);
      Setting->SetDisplayFormat(UGameSettingValueScalarDynamic::TwoDecimals);
      // The scale starts at 0 but the minimum limit stops the value at 0.01, so a player cannot
      // set a sensitivity of zero and lose the ability to turn. One step of 0.01 is a thousandth
      // of the full range of 10.
      Setting->SetSourceRangeAndStep(0.0, 10.0, 0.01);
      Setting->SetMinimumLimit(0.01);
      Setting->AddEditCondition(MouseAndKeyboard);
      Section->AddSetting(Setting);
    }
    auto* Invert = B.Switch("InvertVerticalAxis", "MENU_Settings_Option_InvertVerticalAxis", Shared("GetInvertVerticalAxis"),
                            Shared("SetInvertVerticalAxis"));
    Invert->SetDefaultValue(Defaults.GetInvertVerticalAxis());
    Invert->AddEditCondition(MouseAndKeyboard);
    Section->AddSetting(Invert);
  }
  {
    UGameSettingCollection* Section = B.Section(Screen, "ColorBlindSettings", "MENU_Settings_Section_ColorBlindness");
    auto* Mode = B.Bound<UGameSettingValueDiscreteDynamic_Enum>("ColorBlindMode", "MENU_Settings_Option_ColorBlindMode",
                                                                Shared("GetColorBlindMode"), Shared("SetColorBlindMode"));
    Mode->SetDefaultValue(Defaults.GetColorBlindMode());
    Mode->AddEnumOption(EColorBlindMode::Off, B.Text("MENU_Settings_Selection_Off"));
    Mode->AddEnumOption(EColorBlindMode::Deuteranope, B.Text("MENU_Settings_Selection_ColorBlindness_Deuteranope"));
    Mode->AddEnumOption(EColorBlindMode::Protanope, B.Text("MENU_Settings_Selection_ColorBlindness_Protanope"));
    Mode->AddEnumOption(EColorBlindMode::Tritanope, B.Text("MENU_Settings_Selection_ColorBlindness_Tritanope"));
    // Only the primary player may edit the mode, and the strength row below carries the same
    // condition.
    Mode->AddEditCondition(FWhenPlayingAsPrimaryPlayer::Get());
    Section->AddSetting(Mode);

    auto* Strength = B.Bound<UGameSettingValueScalarDynamic>("ColorBlindStrength", "MENU_Settings_Option_ColorBlindStrength",
                                                             Shared("GetColorBlindStrength"), Shared("SetColorBlindStrength"));
    Strength->SetDefaultValue(static_cast<double>(Defaults.GetColorBlindStrength()));
    Strength->SetDisplayFormat(UGameSettingValueScalarDynamic::ZeroDecimals);
    Strength->SetSourceRangeAndStep(0.0, 10.0, 1.0);
    // The dependency makes this row re-evaluate when the mode changes; the warning condition below
    // decides the outcome. With the mode at Off the strength is disabled and shows the warning,
    // and choosing Tritanope enables it again. Without the dependency the row could keep its old
    // state after the switch.
    Strength->AddEditDependency(Mode);
    Strength->AddEditCondition(FWhenPlayingAsPrimaryPlayer::Get());
    Strength->AddEditCondition(
        WarningWhen(this, "MENU_Settings_Option_ColorBlindStrength_Warning", EnumValueIs(Mode, {EColorBlindMode::Off})));
    Section->AddSetting(Strength);
  }
  {
    UGameSettingCollection* Section = B.Section(Screen, "UIVisibilityCollection", "MENU_Settings_Section_UI");
    auto* ModeSetting = B.Named<UQD_SettingValueDiscrete_UIVisibilityMode>("UIVisibilityMode",
                                                                           "MENU_Settings_Option_UIVisibilityMode");
    // The mode is added ahead of its flags, so it stands at the top of the section.
    Section->AddSetting(ModeSetting);
    using FFlag = bool (UKestruneSettingsShared::*)() const;
    // Each flag names its getter twice: as a string for the run-time binding and as a member
    // pointer for reading the default. Only the pointer is checked by the compiler, so the two
    // have to be kept in step by hand.
    const struct {
      const char* Id;
      const char* Getter;
      const char* Setter;
      FFlag Flag;
    } Flags[] = {
        {"StaminaMeterVisibility", "GetStaminaMeterVisible", "SetStaminaMeterVisible", &UKestruneSettingsShared::GetStaminaMeterVisible},
        {"HotbarVisible", "GetHotbarVisible", "SetHotbarVisible", &UKestruneSettingsShared::GetHotbarVisible},
        {"InputLegendVisible", "GetInputLegendVisible", "SetInputLegendVisible", &UKestruneSettingsShared::GetInputLegendVisible},
        {"ToastersVisible", "GetToastersVisible", "SetToastersVisible", &UKestruneSettingsShared::GetToastersVisible},
        {"QuestTrackerVisible", "GetQuestTrackerVisible", "SetQuestTrackerVisible", &UKestruneSettingsShared::GetQuestTrackerVisible},
        {"ShortcutsVisible", "GetShortcutsVisible", "SetShortcutsVisible", &UKestruneSettingsShared::GetShortcutsVisible},
        {"TimeOfDayVisible", "GetTimeOfDayVisible", "SetTimeOfDayVisible", &UKestruneSettingsShared::GetTimeOfDayVisible},
        {"WeaponInfoVisible", "GetWeaponInfoVisible", "SetWeaponInfoVisible", &UKestruneSettingsShared::GetWeaponInfoVisible},
        {"InteractionWidgetsVisible", "GetInteractionWidgetsVisible", "SetInteractionWidgetsVisible",
         &UKestruneSettingsShared::GetInteractionWidgetsVisible},
        {"FloaterWidgetsVisible", "GetFloaterWidgetsVisible", "SetFloaterWidgetsVisible",
         &UKestruneSettingsShared::GetFloaterWidgetsVisible},
    };
    for (const auto& Flag : Flags) {
      // The label key is built from the id, so "HotbarVisible" needs
      // "MENU_Settings_Option_HotbarVisible" and the same key with "_Description". Changing an id
      // here changes which texts are looked up.
      auto* Setting = B.Switch(Flag.Id, FString("MENU_Settings_Option_") + Flag.Id, Shared(Flag.Getter), Shared(Flag.Setter));
      // Calls the getter through the member pointer on the class default object, which gives the
      // default and not the player's current choice.
      Setting->SetDefaultValue((Defaults.*Flag.Flag)());
      // The mode rewrites the flags and a flag may turn the mode to custom: each follows the other.
      Setting->AddEditDependency(ModeSetting);
      ModeSetting->AddEditDependency(Setting);
      Section->AddSetting(Setting);
    }
  }
  return Screen;
}

// ---- Video and gamma -------------------------------------------------------------------------------

UGameSettingCollection* UQD_GameSettingRegistry::InitializeVideoSettings(ULocalPlayer* InLocalPlayer) {
  const FBuilder B{this, InLocalPlayer};
  UGameSettingCollection* Screen = B.Page("VideoCollection", "MENU_Settings_Tab_Video");
  const UKestruneSettingsLocal& Defaults = LocalDefaults();
  // The window mode and the resolution share this condition, so a platform without the trait loses
  // both rows.
  const auto WindowedTrait = FWhenPlatformHasTrait::KillIfMissing(KestruneGameplayTags::TAG_Platform_Trait_SupportsWindowedMode,
                                                                  "Platform does not support window mode");

  {
    UGameSettingCollection* Section = B.Section(Screen, "DisplayCollection", "MENU_Settings_Section_Display");

    auto* Gamma = B.Named<UGameSettingAction>("GammaCalibration", "MENU_Settings_Option_GammaCalibration");
    Gamma->SetActionText(B.Text("MENU_Settings_Action_GammaCalibration"));
    Gamma->SetShowAsButtonOnly(true);
    // The button only broadcasts a request on the local settings; it does not open anything
    // itself. The slider is on the separate page made by InitializeGammaSettings.
    Gamma->SetCustomAction([](ULocalPlayer*) {
      if (UKestruneSettingsLocal* Settings = UKestruneSettingsLocal::Get()) Settings->OnGammaCalibrationRequested.Broadcast();
    });
    Section->AddSetting(Gamma);

    auto* WindowMode = B.Bound<UGameSettingValueDiscreteDynamic_Enum>("WindowMode", "MENU_Settings_Option_WindowMode",
                                                                      Local("GetFullscreenMode"), Local("SetWindowMode"));
    // The option labelled fullscreen selects WindowedFullscreen, a borderless window that covers
    // the screen. Exclusive fullscreen is not among the options.
    WindowMode->AddEnumOption(EWindowMode::WindowedFullscreen, B.Text("MENU_Settings_Selection_WindowMode_Fullscreen"));
    WindowMode->AddEnumOption(EWindowMode::Windowed, B.Text("MENU_Settings_Selection_WindowMode_Windowed"));
    WindowMode->AddEditCondition(WindowedTrait);
    Section->AddSetting(WindowMode);

    auto* Resolution = B.Named<UQD_SettingValueDiscrete_Resolution>("Resolution", "MENU_Settings_Option_Resolution");
    // Resolution can be edited only in a window. Choosing WindowedFullscreen above disables this
    // row with a warning, and the dependency makes it react as soon as the mode changes.
    Resolution->AddEditDependency(WindowMode);
    Resolution->AddEditCondition(WindowedTrait);
    Resolution->AddEditCondition(WarningWhen(this, "MENU_Settings_Option_Warning_Fullscreen",
                                             EnumValueIs(WindowMode, {EWindowMode::WindowedFullscreen})));
    Section->AddSetting(Resolution);

    auto* VSync = B.Switch("VerticalSync", "MENU_Settings_Option_VerticalSync", Local("IsVSyncEnabled"), Local("SetVSyncEnabled"));
    VSync->SetDefaultValue(false);
    Section->AddSetting(VSync);

    auto* Custom = B.Switch("CustomFrameRate", "MENU_Settings_Option_CustomFrameRate", Local("GetUseCustomFrameRateLimit"),
                            Local("SetUseCustomFrameRateLimit"));
    Custom->SetDefaultValue(false);
    Custom->AddEditCondition(std::make_shared<FQD_FramePacingModeEditCondition>(EQD_FramePacingMode::DesktopStyle));
    Section->AddSetting(Custom);

    auto* Limit = B.Bound<UGameSettingValueScalarDynamic>("FrameRateLimit_Always", "MENU_Settings_Option_FrameRateLimit",
                                                          Local("GetFrameRateLimit_Always"), Local("SetFrameRateLimit_Always"));
    Limit->SetDefaultValue(Defaults.GetFrameRateLimit_Always());
    Limit->SetDisplayFormat(UGameSettingValueScalarDynamic::ZeroDecimals);
    // 30 to 240 in steps of 5 gives 43 possible limits. The minimum limit equals the start of the
    // scale, so here the whole scale can be used.
    Limit->SetSourceRangeAndStep(30.0, 240.0, 5.0);
    Limit->SetMinimumLimit(30.0);
    Limit->AddEditCondition(std::make_shared<FQD_FramePacingModeEditCondition>(EQD_FramePacingMode::DesktopStyle));
    Limit->AddEditDependency(Custom);
    // Reads the switch from the local settings object instead of from the row above. The
    // dependency on Custom is still needed: it causes the new evaluation, and this test then sees
    // the value that the switch has written.
    Limit->AddEditCondition(WarningWhen(this, "MENU_Settings_Option_FrameRateLimit_Warning", [] {
      const UKestruneSettingsLocal* Settings = UKestruneSettingsLocal::Get();
      return Settings && !Settings->GetUseCustomFrameRateLimit();
    }));
    Section->AddSetting(Limit);
  }
  {
    UGameSettingCollection* Section = B.Section(Screen, "GraphicsQuality", "MENU_Settings_Section_GraphicsQuality");

    auto* Suffix = B.Bound<UGameSettingValueDiscreteDynamic>("DeviceProfileSuffix", "MENU_Settings_Option_QualityPresets",
                                                             Local("GetDesiredDeviceProfileQualitySuffix"),
                                                             Local("SetDesiredDeviceProfileQualitySuffix"));
    // Without platform settings the row gets no options, and the size check further down then
    // keeps it off the page.
    if (const UQD_PlatformSpecificRenderingSettings* Platform = UQD_PlatformSpecificRenderingSettings::Get()) {
      Suffix->SetDefaultValueFromString(Platform->DefaultDeviceProfileSuffix);
      for (const FQD_QualityDeviceProfileVariant& Variant : Platform->UserFacingDeviceProfileOptions) {
        // Offers only variants the display can reach: on a 60 Hz screen a variant with a minimum
        // of 120 is left out, while one with a minimum of 60 stays because the comparison includes
        // equality.
        if (FPlatformMisc::GetMaxRefreshRate() >= Variant.MinRefreshRate) {
          Suffix->AddDynamicOption(Variant.DeviceProfileSuffix, Variant.DisplayName);
        }
      }
    }
    // One variant is no choice: built, never shown.
    if (Suffix->GetDynamicOptions().size() > 1) Section->AddSetting(Suffix);

    auto* AutoSet = B.Named<UGameSettingAction>("AutoSetQuality", "MENU_Settings_Option_AutoSetQuality");
    AutoSet->SetActionText(B.Text("MENU_Settings_Action_AutoSetQuality"));
    AutoSet->SetShowAsButtonOnly(true);
    // The benchmark changes settings without going through their rows, so the action itself has to
    // mark the settings as changed.
    AutoSet->SetDoesActionDirtySettings(true);
    AutoSet->SetCustomAction([](ULocalPlayer*) {
      if (UKestruneSettingsLocal* Settings = UKestruneSettingsLocal::Get()) Settings->RunAutoBenchmark(false);
    });
    // Support is asked for at each evaluation. Missing local settings count as unsupported, so the
    // button is hidden in that case too.
    AutoSet->AddEditCondition(std::make_shared<FWhenCondition>([](const ULocalPlayer*, FGameSettingEditableState& State) {
      const UKestruneSettingsLocal* Settings = UKestruneSettingsLocal::Get();
      if (!Settings || !Settings->CanRunAutoBenchmark()) State.Kill("Auto quality not supported");
    }));
    Section->AddSetting(AutoSet);

    // Uses the same label and description keys as the DeviceProfileSuffix row, but has its own dev
    // name, by which the two are told apart.
    auto* Presets = NewObject<UQD_SettingValueDiscrete_OverallQuality>(this);
    Presets->SetDevName(FName("GraphicsQualityPresets"));
    Presets->SetDisplayName(B.Text("MENU_Settings_Option_QualityPresets"));
    Presets->SetDescriptionRichText(B.Text("MENU_Settings_Option_QualityPresets_Description"));
    Presets->AddEditDependency(AutoSet);
    Presets->AddEditCondition(std::make_shared<FQD_FramePacingModeEditCondition>(EQD_FramePacingMode::ConsoleStyle, 1));
    Section->AddSetting(Presets);

    // FirstLevel is the number stored for the first name, and a nullptr ends a shorter list.
    // Global illumination starts at 1, so Medium, High and Epic store 1, 2 and 3. Shadows start at
    // 0, so Off is 0 and Epic is 3. View distance stores 1 to 3 for Normal, Far and VeryFar.
    const struct {
      const char* Id;
      const char* NameKey;
      const char* Getter;
      const char* Setter;
      int32 FirstLevel;
      const char* Names[4];
    } Levels[] = {
        {"GlobalIlluminationQuality", "MENU_Settings_Option_GlobalIlluminationQuality", "GetGlobalIlluminationQuality",
         "SetGlobalIlluminationQuality", 1, {"Medium", "High", "Epic", nullptr}},
        {"Shadows", "MENU_Settings_Option_ShadowQuality", "GetShadowQuality", "SetShadowQuality", 0, {"Off", "Medium", "High", "Epic"}},
        {"TextureQuality", "MENU_Settings_Option_TextureQuality", "GetTextureQuality", "SetTextureQuality", 0,
         {"Low", "Medium", "High", "Epic"}},
        {"VisualEffectQuality", "MENU_Settings_Option_VFXQuality", "GetVisualEffectQuality", "SetVisualEffectQuality", 0,
         {"Low", "Medium", "High", "Epic"}},
        {"ReflectionQuality", "MENU_Settings_Option_ReflectionQuality", "GetReflectionQuality", "SetReflectionQuality", 0,
         {"Low", "Medium", "High", "Epic"}},
        {"PostProcessingQuality", "MENU_Settings_Option_PostProcessingQuality", "GetPostProcessingQuality",
         "SetPostProcessingQuality", 0, {"Low", "Medium", "High", "Epic"}},
        {"ViewDistance", "MENU_Settings_Option_ViewDistance", "GetViewDistanceQuality", "SetViewDistanceQuality", 1,
         {"Normal", "Far", "VeryFar", nullptr}},
    };
    for (const auto& Level : Levels) {
      auto* Setting = B.Bound<UGameSettingValueDiscreteDynamic_Number>(Level.Id, Level.NameKey, Local(Level.Getter), Local(Level.Setter));
      // The index is tested before the name is read, because a list with four names has no nullptr
      // to stop at.
      for (int32 I = 0; I < 4 && Level.Names[I]; ++I) {
        Setting->AddOption(Level.FirstLevel + I, B.Text(FString("MENU_Settings_Selection_") + Level.Names[I]));
      }
      // A benchmark run or a new preset can change this level, so the row follows both. The preset
      // follows the level in return, since changing one level may mean that the overall choice no
      // longer matches.
      Setting->AddEditDependency(AutoSet);
      Setting->AddEditDependency(Presets);
      Presets->AddEditDependency(Setting);
      Section->AddSetting(Setting);
    }
  }
  {
    UGameSettingCollection* Section = B.Section(Screen, "AdvancedGraphics", "MENU_Settings_Section_AdvancedGraphics");

    auto* Method = B.Bound<UGameSettingValueDiscreteDynamic_Enum>("UpscalingMethod", "MENU_Settings_Option_UpscalingMethod",
                                                                  Local("GetUpscalingMode"), Local("SetUpscalingMode"));
    Method->SetDefaultValue(EKestruneUpscalingMode::TSR);
    Method->AddEnumOption(EKestruneUpscalingMode::FXAA, B.Text("MENU_Settings_Selection_UpscalingMethod_FXAA"));
    Method->AddEnumOption(EKestruneUpscalingMode::TAA, B.Text("MENU_Settings_Selection_UpscalingMethod_TAA"));
    Method->AddEnumOption(EKestruneUpscalingMode::TSR, B.Text("MENU_Settings_Selection_UpscalingMethod_TSR"));
    // Only the presence of the console variable is tested, not its value. It exists when the DLSS
    // plugin has registered it, so without the plugin the option is not offered. This is decided
    // once, while the page is built.
    if (IConsoleManager::Get().FindConsoleVariable("r.NGX.DLSS.Enable")) {
      Method->AddEnumOption(EKestruneUpscalingMode::DLSS, B.Text("MENU_Settings_Selection_UpscalingMethod_DLSS"));
    }
    Method->AddEditCondition(FWhenPlayingAsPrimaryPlayer::Get());
    Section->AddSetting(Method);

    auto* AntiAliasing = B.Bound<UGameSettingValueDiscreteDynamic_Number>(
        "AntiAliasingQuality", "MENU_Settings_Option_AntiAliasingQuality", Local("GetAntiAliasingQuality"),
        Local("SetAntiAliasingQuality"));
    const char* Names[] = {"Low", "Medium", "High", "Epic"};
    // The stored number is the index: 0 is Low and 3 is Epic.
    for (int32 I = 0; I < 4; ++I) AntiAliasing->AddOption(I, B.Text(FString("MENU_Settings_Selection_") + Names[I]));
    AntiAliasing->AddEditCondition(FWhenPlayingAsPrimaryPlayer::Get());
    Section->AddSetting(AntiAliasing);

    auto* Quality = B.Bound<UGameSettingValueDiscreteDynamic_Enum>("UpscalingQuality", "MENU_Settings_Option_UpscalingQuality",
                                                                   Local("GetUpscalingQuality"), Local("SetUpscalingQuality"));
    Quality->SetDefaultValue(EKestruneUpscalingQuality::Quality);
    Quality->AddEnumOption(EKestruneUpscalingQuality::UltraQuality, B.Text("MENU_Settings_Selection_UpscalingQuality_UltraQuality"));
    Quality->AddEnumOption(EKestruneUpscalingQuality::Quality, B.Text("MENU_Settings_Selection_UpscalingQuality_Quality"));
    Quality->AddEnumOption(EKestruneUpscalingQuality::Balanced, B.Text("MENU_Settings_Selection_UpscalingQuality_Balanced"));
    Quality->AddEnumOption(EKestruneUpscalingQuality::Performance, B.Text("MENU_Settings_Selection_UpscalingQuality_Performance"));
    Quality->AddEditDependency(Method);
    // FXAA and TAA do not upscale, so the quality is disabled for those two and stays editable for
    // TSR and DLSS. The primary-player condition below applies on top: either one is enough to
    // block the row.
    Quality->AddEditCondition(WarningWhen(this, "MENU_Settings_Option_UpscalingQuality_Warning",
                                          EnumValueIs(Method, {EKestruneUpscalingMode::FXAA, EKestruneUpscalingMode::TAA})));
    Quality->AddEditCondition(FWhenPlayingAsPrimaryPlayer::Get());
    Section->AddSetting(Quality);

    auto* FrameGeneration = B.Switch("DLSSFrameGeneration", "MENU_Settings_Option_DLSSFrameGeneration",
                                     Local("IsDLSSFrameGenerationEnabled"), Local("SetDLSSFrameGenerationEnabled"));
    FrameGeneration->SetDefaultValue(false);
    // A system without support keeps the switch in view but disabled, with the warning as its
    // reason, instead of having it hidden.
    FrameGeneration->AddEditCondition(WarningWhen(this, "MENU_Settings_Option_DLSSFrameGeneration_Warning",
                                                  [] { return !UStreamlineLibraryDLSSG::IsDLSSGSupported(); }));
    FrameGeneration->AddEditCondition(FWhenPlayingAsPrimaryPlayer::Get());
    Section->AddSetting(FrameGeneration);

    auto* RayTracing = B.Switch("RayTracing", "MENU_Settings_Option_RayTracing", Local("IsRayTracingEnabled"),
                                Local("SetRayTracingEnabled"));
    RayTracing->SetDefaultValue(true);
    Section->AddSetting(RayTracing);

    auto* RayQuality = B.Bound<UGameSettingValueDiscreteDynamic_Enum>("RayTracingQuality", "MENU_Settings_Option_RayTracingQuality",
                                                                      Local("GetRayTracingQuality"), Local("SetRayTracingQuality"));
    RayQuality->SetDefaultValue(EKestruneRayTracingQuality::Medium);
    RayQuality->AddEnumOption(EKestruneRayTracingQuality::Low, B.Text("MENU_Settings_Selection_Low"));
    RayQuality->AddEnumOption(EKestruneRayTracingQuality::Medium, B.Text("MENU_Settings_Selection_Medium"));
    RayQuality->AddEnumOption(EKestruneRayTracingQuality::High, B.Text("MENU_Settings_Selection_High"));
    RayQuality->AddEnumOption(EKestruneRayTracingQuality::Epic, B.Text("MENU_Settings_Selection_Epic"));
    RayQuality->AddEditDependency(RayTracing);
    // The condition is stored in RayQuality and may outlive the switch, so it holds the switch
    // weakly. A raw pointer in the closure could dangle.
    TWeakObjectPtr<UGameSettingValueDiscreteDynamic_Bool> WeakRayTracing(RayTracing);
    RayQuality->AddEditCondition(WarningWhen(this, "MENU_Settings_Option_RayTracingQuality_Warning", [WeakRayTracing] {
      const UGameSettingValueDiscreteDynamic_Bool* Switch = WeakRayTracing.Get();
      // The quality is blocked only when the switch exists and is off. If the switch is gone, this
      // condition no longer restricts the row.
      return Switch && !Switch->GetValue();
    }));
    RayQuality->AddEditCondition(FWhenPlayingAsPrimaryPlayer::Get());
    Section->AddSetting(RayQuality);
  }
  return Screen;
}

UGameSettingCollection* UQD_GameSettingRegistry::InitializeGammaSettings(ULocalPlayer* InLocalPlayer) {
  const FBuilder B{this, InLocalPlayer};
  // Gamma has a page of its own that the calibration button on the video page points to. Its one
  // row is attached straight to the page, without a section, and the page's title uses a section
  // key.
  UGameSettingCollection* Screen = B.Page("GammaCollection", "MENU_Settings_Section_GammaCollection");
  auto* Gamma = B.Bound<UGameSettingValueScalarDynamic>("DisplayGamma", "MENU_Settings_Option_Gamma", Local("GetDisplayGamma"),
                                                        Local("SetDisplayGamma"));
  Gamma->SetDefaultValue(LocalDefaults().GetDisplayGamma());
  Gamma->SetDisplayFormat(UGameSettingValueScalarDynamic::TwoDecimals);
  // 1.8 to 2.6 in steps of 0.05 gives 17 positions, and two decimals are enough to tell them
  // apart.
  Gamma->SetSourceRangeAndStep(1.8, 2.6, 0.05);
  Screen->AddSetting(Gamma);
  return Screen;
}

// ---- Audio -----------------------------------------------------------------------------------------

UGameSettingCollection* UQD_GameSettingRegistry::InitializeAudioSettings(ULocalPlayer* InLocalPlayer) {
  const FBuilder B{this, InLocalPlayer};
  UGameSettingCollection* Screen = B.Page("AudioCollection", "MENU_Settings_Tab_Audio");
  const UKestruneSettingsLocal& Defaults = LocalDefaults();
  {
    UGameSettingCollection* Section = B.Section(Screen, "VolumeCollection", "MENU_Settings_Section_Volume");
    // Id and accessor names need not match: SoundEffectsVolume is bound to GetSoundFXVolume and
    // SetSoundFXVolume. The defaults are read from the class default object while this table is
    // being built.
    const struct {
      const char* Id;
      const char* NameKey;
      const char* Getter;
      const char* Setter;
      double Default;
    } Volumes[] = {
        {"OverallVolume", "MENU_Settings_Option_OverallVolume", "GetOverallVolume", "SetOverallVolume", Defaults.GetOverallVolume()},
        {"MusicVolume", "MENU_Settings_Option_MusicVolume", "GetMusicVolume", "SetMusicVolume", Defaults.GetMusicVolume()},
        {"AmbientVolume", "MENU_Settings_Option_AmbientVolume", "GetAmbientVolume", "SetAmbientVolume", Defaults.GetAmbientVolume()},
        {"SoundEffectsVolume", "MENU_Settings_Option_SoundEffectsVolume", "GetSoundFXVolume", "SetSoundFXVolume",
         Defaults.GetSoundFXVolume()},
    };
    for (const auto& Volume : Volumes) {
      // No range is set for the volumes, so the row type's own range applies and the value is
      // shown as a percentage.
      auto* Setting = B.Bound<UGameSettingValueScalarDynamic>(Volume.Id, Volume.NameKey, Local(Volume.Getter), Local(Volume.Setter));
      Setting->SetDefaultValue(Volume.Default);
      Setting->SetDisplayFormat(UGameSettingValueScalarDynamic::RawPercent);
      Setting->AddEditCondition(FWhenPlayingAsPrimaryPlayer::Get());
      Section->AddSetting(Setting);
    }
  }
  {
    UGameSettingCollection* Section = B.Section(Screen, "AudioSettingsCollection", "MENU_Settings_Section_AudioSettings");

    // This row is bound to the shared settings, unlike the other rows on this page, so its value
    // is stored with the player and its default comes from SharedDefaults.
    auto* Background = B.Bound<UGameSettingValueDiscreteDynamic_Enum>(
        "BackgroundAudio", "MENU_Settings_Option_BackgroundAudio", Shared("GetAllowAudioInBackgroundSetting"),
        Shared("SetAllowAudioInBackgroundSetting"));
    Background->SetDefaultValue(SharedDefaults().GetAllowAudioInBackgroundSetting());
    Background->AddEnumOption(EKestruneAllowBackgroundAudioSetting::Off, B.Text("MENU_Settings_Selection_Off"));
    Background->AddEnumOption(EKestruneAllowBackgroundAudioSetting::AllSounds, B.Text("MENU_Settings_Selection_AllSounds"));
    Background->AddEditCondition(FWhenPlayingAsPrimaryPlayer::Get());
    // Killed, not just disabled, where the platform lacks the trait, because no other setting on
    // the page could make the choice available.
    Background->AddEditCondition(FWhenPlatformHasTrait::KillIfMissing(
        KestruneGameplayTags::TAG_Platform_Trait_SupportsBackgroundAudio, "Platform does not support background audio"));
    Section->AddSetting(Background);

    // The desired mode, not the applied one: it takes effect when the settings are applied.
    auto* Headphones = B.Switch("HeadphoneMode", "MENU_Settings_Option_HeadphoneMode", Local("DesiredHeadphoneMode"),
                                Local("DesiredHeadphoneMode"));
    Headphones->SetDefaultValue(Defaults.IsHeadphoneModeEnabled());
    Headphones->AddEditCondition(std::make_shared<FWhenCondition>([](const ULocalPlayer*, FGameSettingEditableState& State) {
      // Asks the class default object, so the answer does not depend on the player's current
      // settings.
      if (!GetDefault<UKestruneSettingsLocal>()->CanModifyHeadphoneModeEnabled()) {
        State.Kill("Binaural Spatialization option cannot be modified on this platform");
      }
    }));
    Headphones->AddEditCondition(FWhenPlayingAsPrimaryPlayer::Get());
    Section->AddSetting(Headphones);

    auto* Hdr = B.Switch("HDRAudioMode", "MENU_Settings_Option_HDRAudioMode", Local("IsHDRAudioModeEnabled"),
                         Local("SetHDRAudioModeEnabled"));
    Hdr->SetDefaultValue(Defaults.IsHDRAudioModeEnabled());
    Hdr->AddEditCondition(FWhenPlayingAsPrimaryPlayer::Get());
    Section->AddSetting(Hdr);
  }
  return Screen;
}

// ---- Controls --------------------------------------------------------------------------------------

namespace {

// Mappings without a category are gathered under this name. The order asset's entries and the rows
// both pass through CategoryOrDefault, so an unnamed category in the asset matches mappings that
// have none. Code that compares or shows a category has to do the same.
FText DefaultCategoryText() { return NSLOCTEXT("QD_InputSettings", "QD_InputDefaults", "Default Experiences"); }
FText CategoryOrDefault(const FText& Category) { return Category.IsEmpty() ? DefaultCategoryText() : Category; }

bool EqualsIgnoreCase(const FString& A, const FString& B) {
  // The sizes are compared first because this form of std::equal reads as many characters from B
  // as A has. The casts matter as well: std::tolower is undefined for negative values, which a
  // plain char may hold.
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
         });
}

// Takes its argument by value and changes that copy, so the caller's string stays as it was.
FString Lower(FString Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char C) { return char(std::tolower(C)); });
  return Text;
}

// A sort record for one mapping, with its keys worked out in advance. Profile and Row point into
// the player's saved profiles, so the record is usable only while those stay unchanged. INT_MAX
// means "not listed in the order asset" and puts the entry after the listed ones.
struct FKeyBindingRow {
  const UEnhancedPlayerMappableKeyProfile* Profile = nullptr;
  FName MappingName;
  const FKeyMappingRow* Row = nullptr;
  FString CategoryString;
  int32 CategoryOrder = INT_MAX;
  int32 ActionOrder = INT_MAX;
};

const UQD_KeyBindingOrderDataAsset* ResolveOrderAsset() {
  const UQD_GameSettingSettings* Settings = UQD_GameSettingSettings::Get();
  // Having no order asset is a normal case: the caller then uses an empty order and the rows are
  // sorted by name.
  if (!Settings || Settings->KeyBindingOrderAsset.IsNull()) return nullptr;
  const UQD_KeyBindingOrderDataAsset* Asset = Cast<UQD_KeyBindingOrderDataAsset>(Settings->KeyBindingOrderAsset.Get());
  // Uses the asset if it is already in memory and otherwise loads it synchronously, which blocks
  // while the page is being built.
  if (!Asset) {
    Asset = Cast<UQD_KeyBindingOrderDataAsset>(
        UKestruneAssetManager::LoadAssetSynchronously(Settings->KeyBindingOrderAsset.ToSoftObjectPath()));
  }
  if (!Asset) return nullptr;
  // Registers the asset with the asset manager as loaded, so that it does not rest on the soft
  // reference alone, which keeps nothing in memory. If there is no manager, the asset is still
  // returned.
  if (UKestruneAssetManager* Manager = UKestruneAssetManager::GetPtr()) {
    Manager->AddLoadedAsset(const_cast<UQD_KeyBindingOrderDataAsset*>(Asset), Asset->GetPathName());
  }
  return Asset;
}

}  // namespace

UGameSettingCollection* UQD_GameSettingRegistry::InitializeControlSettings(ULocalPlayer* InLocalPlayer) {
  const FBuilder B{this, InLocalPlayer};
  UGameSettingCollection* Screen = B.Page("MouseAndKeyboardCollection", "MENU_Settings_Section_MouseAndKeyboard");
  const auto MouseAndKeyboard = MouseAndKeyboardCondition();
  // This section gets no rows and acts as a heading. The category sections made below are its
  // siblings under the page, not its children.
  B.Section(Screen, "KeyBindingCollection", "MENU_Settings_Section_Keybinding");

  const auto* Input = ULocalPlayer::GetSubsystem<UEnhancedInputLocalPlayerSubsystem>(InLocalPlayer);
  const UEnhancedInputUserSettings* UserSettings = Input ? Input->GetUserSettings() : nullptr;
  // Without an input subsystem or user settings there are no profiles to read, so the page is
  // returned with the heading alone. It must not be null, because OnInitialize registers it.
  if (!UserSettings) return Screen;

  // Gives the reference below a lasting empty list to refer to. Both branches are then const
  // objects of one type, so the asset's categories are used without a copy.
  static const TArray<FQD_KeyBindingCategoryOrder> NoOrder;
  const UQD_KeyBindingOrderDataAsset* OrderAsset = ResolveOrderAsset();
  const TArray<FQD_KeyBindingCategoryOrder>& Order = OrderAsset ? OrderAsset->Categories : NoOrder;

  TArray<FKeyBindingRow> Rows;
  // Goes through all the saved profiles, not just one, so a mapping present in two profiles gives
  // two entries.
  for (const auto& [ProfileId, Profile] : UserSettings->GetAllSavedKeyProfiles()) {
    if (!IsValid(Profile.Get())) continue;
    for (const auto& [MappingName, Row] : Profile->GetPlayerMappingRows()) {
      // Rows without mappings are dropped here, and the later steps rely on it: the sort and the
      // last loop call Mappings.front() without a test, which is undefined on an empty container.
      if (!Row.HasAnyMappings()) continue;
      FKeyBindingRow Entry{Profile.Get(), MappingName, &Row};
      Entry.CategoryString = CategoryOrDefault(Row.Mappings.front().GetDisplayCategory()).ToString();
      // The first category that matches wins and ends the search. With "Movement" listed first as
      // Jump, Crouch, the Crouch mapping gets category order 0 and action order 1. A Movement
      // mapping that is not listed gets 0 and INT_MAX, so it follows the listed ones. A mapping of
      // an unlisted category keeps INT_MAX for both.
      for (std::size_t I = 0; I < Order.size(); ++I) {
        if (!EqualsIgnoreCase(CategoryOrDefault(Order[I].DisplayCategory).ToString(), Entry.CategoryString)) continue;
        Entry.CategoryOrder = static_cast<int32>(I);
        const auto& Names = Order[I].MappingNames;
        const auto It = std::find(Names.begin(), Names.end(), MappingName);
        if (It != Names.end()) Entry.ActionOrder = static_cast<int32>(It - Names.begin());
        break;
      }
      Rows.push_back(std::move(Entry));
    }
  }
  std::sort(Rows.begin(), Rows.end(), [](const FKeyBindingRow& A, const FKeyBindingRow& Bx) {
    // Listed categories come first, in the asset's order. The unlisted ones all share INT_MAX, so
    // the name comparison that follows is what puts them in alphabetical order and keeps each
    // one's rows together.
    if (A.CategoryOrder != Bx.CategoryOrder) return A.CategoryOrder < Bx.CategoryOrder;
    if (A.CategoryString != Bx.CategoryString) return A.CategoryString < Bx.CategoryString;
    if (A.ActionOrder != Bx.ActionOrder) return A.ActionOrder < Bx.ActionOrder;
    const FString& NameA = A.Row->Mappings.front().GetDisplayName().ToString();
    const FString& NameB = Bx.Row->Mappings.front().GetDisplayName().ToString();
    // Reached when the action order ties, as it does for unlisted actions, which all have INT_MAX.
    // The mapping name then decides between equal display names, in lower case because FName
    // ignores case.
    if (NameA != NameB) return NameA < NameB;
    return Lower(A.MappingName.ToString()) < Lower(Bx.MappingName.ToString());
  });

  FPlayerMappableKeyQueryOptions Options;
  // With basic key types matched, W stands for keyboard keys in general: the query accepts
  // mappings whose key is of the same broad type and leaves out gamepad keys, instead of looking
  // for W itself.
  Options.KeyToMatch = EKeys::W;
  Options.bMatchBasicKeyTypes = true;
  // Keyed by the lower-case name, so "Combat" and "combat" end up in one section. The title keeps
  // the spelling of the first row that was met.
  TMap<FString, UGameSettingCollection*> Sections;
  for (const FKeyBindingRow& Entry : Rows) {
    const FText Category = CategoryOrDefault(Entry.Row->Mappings.front().GetDisplayCategory());
    // A reference to the map's slot, which is null on first use, so the assignment below also
    // stores the new section. Sections are made when their first row comes up, which is how the
    // sorted order becomes the order on the page.
    UGameSettingCollection*& Section = Sections[Lower(Category.ToString())];
    if (!Section) Section = B.Section(Screen, Category.ToString(), Category);
    auto* Setting = NewObject<UQD_SettingKeyboardInput>(this);
    // The row is filled from the mapping before it joins the section, so the section receives a
    // setting that already has its data.
    Setting->InitializeFromMappingRow(Entry.Profile, *Entry.Row, Options);
    Setting->AddEditCondition(MouseAndKeyboard);
    Section->AddSetting(Setting);
  }
  return Screen;
}
