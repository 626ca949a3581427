/*
 * Turns three groups of settings into lists of options picked by index: screen resolution, overall
 * quality and HUD mode. None of them stores the picked index; it is worked out from the local or
 * shared settings whenever it is asked for, so a change made elsewhere shows up too. Setting an
 * option writes to those settings and then announces the change. The resolution setting builds one
 * list per window mode up front and swaps the active one when the mode changes. Quality and HUD
 * mode have a Custom entry for states that match no preset, and picking it writes nothing.
 */
#include "KestruneGame/SettingsScreens/QD_SettingValueDiscrete.h"

#include <algorithm>
#include <cmath>

#include "KestruneGame/Input/KestruneLocalPlayer.h"
#include "KestruneGame/Settings/KestruneSettingsLocal.h"
#include "KestruneGame/Settings/KestruneSettingsShared.h"
#include "KestruneGame/Settings/QD_LocalizationDeveloperSettings.h"
#include "Object/Reflection.h"
#include "World/LocalPlayer.h"
#include "World/PlatformDevice.h"

QD_IMPLEMENT_CLASS(UQD_SettingValueDiscrete_Resolution, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_SettingValueDiscrete_OverallQuality, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_SettingValueDiscrete_UIVisibilityMode, KestruneGame) {}

// Falls back to the key itself when the localization settings, the table or the entry is missing,
// so a caller gets visible text for any non-empty key.
FText GetSettingsTableText(const FString& Key) {
  if (const UQD_LocalizationDeveloperSettings* Localization = UQD_LocalizationDeveloperSettings::Get()) {
    const auto It = Localization->StringTableReferences.find(FName("Settings"));
    if (It != Localization->StringTableReferences.end()) {
      if (const UStringTable* Table = It->second.StringTable.LoadSynchronous()) {
        const auto Entry = Table->Entries.find(Key);
        if (Entry != Table->Entries.end()) return FText::AsLocalizable(Table->GetStringTableId().ToString(), Key, Entry->second);
      }
    }
  }
  return FText::FromString(Key);
}

FText FormatNamedSettingsText(const FText& Pattern,
                              std::initializer_list<std::pair<std::string_view, FString>> Arguments) {
  FString Text = Pattern.ToString();
  for (const auto& [Name, Value] : Arguments) {
    const FString Placeholder = "{" + FString(Name) + "}";
    // The search resumes behind the inserted value, so a value that contains its own placeholder
    // cannot loop forever. With X as 1920 and Y as 1080, "{X} x {Y}" becomes "1920 x 1080".
    for (std::size_t At = Text.find(Placeholder); At != FString::npos; At = Text.find(Placeholder, At + Value.size())) {
      Text.replace(At, Placeholder.size(), Value);
    }
  }
  return FText::FromString(Text);
}

// ---- Resolution ------------------------------------------------------------------------------------

FText UQD_SettingValueDiscrete_Resolution::FScreenResolutionEntry::GetDisplayText() const {
  // An override replaces the size text completely.
  if (!OverrideText.IsEmpty()) return OverrideText;
  const FText Pattern = NSLOCTEXT("QD_GameSettings", "AspectRatio", "{X} x {Y}");
  return FormatNamedSettingsText(Pattern, {{"X", FString::FromInt(Width)}, {"Y", FString::FromInt(Height)}});
}

void UQD_SettingValueDiscrete_Resolution::GetStandardWindowResolutions(FIntPoint MinResolution, FIntPoint MaxResolution,
                                                                       float MinAspectRatio,
                                                                       TArray<FIntPoint>& OutResolutions) {
  // Built and sorted by area on the first call, then shared by later ones. Results are appended to
  // OutResolutions in that order; what the array already holds is kept.
  static const TArray<FIntPoint> Standard = [] {
    TArray<FIntPoint> Sizes = {
        {640, 360},   {960, 540},   {1024, 768},  {1280, 720},  {1152, 864},  {1280, 800},  {1360, 768},
        {1366, 768},  {1440, 900},  {1280, 1024}, {1400, 1050}, {1680, 1050}, {1600, 1200}, {1920, 1080},
        {1920, 1200}, {2048, 1152}, {2048, 1536}, {2560, 1440}, {2560, 1600}, {2560, 2048}, {3200, 1800},
        {3200, 2048}, {3200, 2400}, {3840, 2160}, {4096, 2160}, {3840, 2400}, {5120, 2160}, {4096, 3072},
        {5120, 2880}, {5120, 3200}, {5120, 4096}, {6400, 4096}, {6400, 4800}, {7680, 4320}, {7680, 4800},
        {15360, 8640}};
    std::stable_sort(Sizes.begin(), Sizes.end(),
                     [](FIntPoint A, FIntPoint B) { return int64(A.X) * A.Y < int64(B.X) * B.Y; });
    return Sizes;
  }();
  for (const FIntPoint Size : Standard) {
    if (Size.X < MinResolution.X || Size.Y < MinResolution.Y || Size.X > MaxResolution.X || Size.Y > MaxResolution.Y) {
      continue;
    }
    const float Aspect = float(Size.X) / float(Size.Y);
    // The minimum itself counts as wide enough. With 1.6, 1280 x 800 (exactly 1.6) stays and 1280
    // x 1024 (1.25) is dropped.
    if (Aspect > MinAspectRatio || std::fabs(Aspect - MinAspectRatio) <= 1e-8f) OutResolutions.push_back(Size);
  }
}

// A higher threshold lets more through. At 0 or below the mode must have the primary monitor's
// aspect ratio and be at least 1280 x 720; at 1 the size alone counts; from 2 on, any mode with
// two non-zero sides passes.
bool UQD_SettingValueDiscrete_Resolution::ShouldAllowFullScreenResolution(const FScreenResolutionRHI& Resolution,
                                                                          int32 FilterThreshold) {
  uint32 X = Resolution.Width, Y = Resolution.Height;
  // Puts the long side in X, so a 1080 x 1920 mode is measured as 1920 x 1080. Y is then the
  // smaller side, and the zero test protects the division below.
  if (Y > X) std::swap(X, Y);
  if (Y == 0) return false;
  const float Aspect = float(X) / float(Y);
  if (FilterThreshold <= 0) {
    FDisplayMetrics Metrics;
    FDisplayMetrics::RebuildDisplayMetrics(Metrics);
    // Starts as the mode's own ratio, so the comparison passes when no primary monitor with a
    // known height is found.
    float NativeAspect = Aspect;
    for (const FMonitorInfo& Monitor : Metrics.MonitorInfo) {
      if (Monitor.bIsPrimary && Monitor.NativeHeight > 0) {
        NativeAspect = float(Monitor.NativeWidth) / float(Monitor.NativeHeight);
        break;
      }
    }
    // The tolerance is tight: 1366 x 768 is about 1.7786 against 1.7778 for a 1920 x 1080 monitor,
    // and that difference of about 0.0009 is enough to reject it.
    if (std::fabs(NativeAspect - Aspect) > 1e-4f) return false;
  } else if (FilterThreshold >= 2) {
    return true;
  }
  return X >= 1280 && Y >= 720;
}

void UQD_SettingValueDiscrete_Resolution::OnInitialized() {
  InitializeResolutions();
}

// Fills the three lists per window mode from the displays and driver modes, then makes the one for
// the current mode active.
void UQD_SettingValueDiscrete_Resolution::InitializeResolutions() {
  Resolutions.clear();
  ResolutionsFullscreen.clear();
  ResolutionsWindowedFullscreen.clear();
  ResolutionsWindowed.clear();

  FDisplayMetrics Metrics;
  FDisplayMetrics::RebuildDisplayMetrics(Metrics);
  TArray<FScreenResolutionRHI> DriverResolutions;
  RHIGetAvailableResolutions(DriverResolutions, true);
  const FIntPoint Primary(Metrics.PrimaryDisplayWidth, Metrics.PrimaryDisplayHeight);

  auto MakeEntry = [](uint32 W, uint32 H, uint32 Hz) {
    auto Entry = std::make_shared<FScreenResolutionEntry>();
    Entry->Width = W;
    Entry->Height = H;
    Entry->RefreshRate = Hz;
    return FEntryPtr(std::move(Entry));
  };

  // Windowed: standard sizes that fit inside the desktop with room for a frame.
  const FIntPoint MinWindowed(1280, 720);
  // One pixel less each way keeps the desktop size itself out. On a 1920 x 1080 desktop this
  // leaves 1280 x 720, 1280 x 800, 1360 x 768, 1366 x 768, 1440 x 900 and 1680 x 1050.
  const FIntPoint MaxWindowed(Primary.X - 1, Primary.Y - 1);
  TArray<FIntPoint> Windowed;
  if (MaxWindowed.X >= MinWindowed.X && MaxWindowed.Y >= MinWindowed.Y) {
    GetStandardWindowResolutions(MinWindowed, MaxWindowed, 1.6f, Windowed);
  }
  // A window may have a size that is not a standard one; adding it lets the current size be found
  // in the list. The sort then orders by width and, for equal widths, by height.
  if (QD::Device::EngineValues().WindowMode == int32(EWindowMode::Windowed)) {
    const FIntPoint Current = QD::Device::GetSystemResolution();
    if (std::find(Windowed.begin(), Windowed.end(), Current) == Windowed.end()) Windowed.push_back(Current);
    std::sort(Windowed.begin(), Windowed.end(),
              [](FIntPoint A, FIntPoint B) { return A.X != B.X ? A.X < B.X : A.Y < B.Y; });
  }
  // Reached for example on a 1280 x 720 desktop outside windowed mode, where the maximum of 1279 x
  // 719 lies below the minimum. The list is never left empty.
  if (Windowed.empty()) Windowed.push_back(Primary);
  // Refresh rate 0, as a window does not choose one.
  for (const FIntPoint Size : Windowed) ResolutionsWindowed.push_back(MakeEntry(uint32(Size.X), uint32(Size.Y), 0));

  // Windowed fullscreen: the desktop itself.
  uint32 PrimaryHz = uint32(FPlatformMisc::GetMaxRefreshRate());
  TArray<FScreenResolutionRHI> WithRates;
  RHIGetAvailableResolutions(WithRates, false);
  for (const FScreenResolutionRHI& Mode : WithRates) {
    if (int32(Mode.Width) == Primary.X && int32(Mode.Height) == Primary.Y) {
      PrimaryHz = Mode.RefreshRate;
      break;
    }
  }
  ResolutionsWindowedFullscreen.push_back(MakeEntry(uint32(Primary.X), uint32(Primary.Y), PrimaryHz));

  // Fullscreen: the driver's modes, as strictly filtered as still leaves some.
  if (!WithRates.empty()) {
    // Each round loosens the filter, and the loop ends with the first round that accepts a mode.
    // Without any 1280 x 720 or larger mode, round 2 takes whatever has non-zero sides.
    for (int32 Strictness = 0; Strictness <= 2 && ResolutionsFullscreen.empty(); ++Strictness) {
      for (const FScreenResolutionRHI& Mode : WithRates) {
        if (ShouldAllowFullScreenResolution(Mode, Strictness)) {
          ResolutionsFullscreen.push_back(MakeEntry(Mode.Width, Mode.Height, Mode.RefreshRate));
        }
      }
    }
  }
  // Has to come last, since it copies from the lists filled above.
  SelectAppropriateResolutions();
}

void UQD_SettingValueDiscrete_Resolution::SelectAppropriateResolutions() {
  const UKestruneSettingsLocal* Settings = UKestruneSettingsLocal::Get();
  // Without local settings the desktop entry is offered.
  const EWindowMode Mode = Settings ? Settings->GetFullscreenMode() : EWindowMode::WindowedFullscreen;
  // LastWindowMode is unset until the first call, so that one gets through; later calls do work
  // when the mode differs from the last one seen.
  if (LastWindowMode && *LastWindowMode == Mode) return;
  LastWindowMode = Mode;
  Resolutions.clear();
  switch (Mode) {
    case EWindowMode::Fullscreen: Resolutions = ResolutionsFullscreen; break;
    case EWindowMode::WindowedFullscreen: Resolutions = ResolutionsWindowedFullscreen; break;
    case EWindowMode::Windowed: Resolutions = ResolutionsWindowed; break;
  }
  RefreshEditableState();
}

// Compares width squared plus height squared. For 1920 x 1080 (4852800), 1680 x 1050 (3924900) is
// nearer than 1440 x 900 (2883600). An empty list gives 0, which SetDiscreteOptionByIndex rejects.
int32 UQD_SettingValueDiscrete_Resolution::FindClosestResolutionIndex(FIntPoint Resolution) const {
  // The entry whose squared size is nearest the current one's.
  const int64 Target = int64(Resolution.X) * Resolution.X + int64(Resolution.Y) * Resolution.Y;
  int32 Closest = 0;
  // Starting at the target means an entry whose value is more than twice the target is never
  // picked; if no entry is near enough, the result is index 0.
  int64 Smallest = Target;
  for (int32 i = 0; i < Num(Resolutions); ++i) {
    const FScreenResolutionEntry& Entry = *Resolutions[std::size_t(i)];
    const int64 Size = int64(Entry.Width) * Entry.Width + int64(Entry.Height) * Entry.Height;
    const int64 Difference = Target > Size ? Target - Size : Size - Target;
    // On a tie the later entry wins, which matters for modes of one size listed with several
    // refresh rates.
    if (Difference <= Smallest) {
      Closest = i;
      Smallest = Difference;
    }
  }
  return Closest;
}

// Runs when a setting this one depends on changes. After a window mode change the old size may not
// be on the new list, so the nearest entry is written to the settings: 1920 x 1080 going from
// fullscreen to windowed on a desktop of that size becomes 1680 x 1050.
void UQD_SettingValueDiscrete_Resolution::OnDependencyChanged() {
  const UKestruneSettingsLocal* Settings = UKestruneSettingsLocal::Get();
  const FIntPoint Current = Settings ? Settings->GetScreenResolution() : FIntPoint();
  SelectAppropriateResolutions();
  SetDiscreteOptionByIndex(FindClosestResolutionIndex(Current));
}

void UQD_SettingValueDiscrete_Resolution::SetDiscreteOptionByIndex(int32 Index) {
  // A bad index or an empty entry leaves the settings alone and raises no event.
  if (Index < 0 || Index >= Num(Resolutions) || !Resolutions[std::size_t(Index)]) return;
  UKestruneSettingsLocal* Settings = UKestruneSettingsLocal::Get();
  if (!Settings) return;
  const FScreenResolutionEntry& Entry = *Resolutions[std::size_t(Index)];
  Settings->SetScreenResolution(FIntPoint(int32(Entry.Width), int32(Entry.Height)));
  NotifySettingChanged(EGameSettingChangeReason::Change);
}

int32 UQD_SettingValueDiscrete_Resolution::GetDiscreteOptionIndex() const {
  if (Resolutions.empty()) return INDEX_NONE;
  const UKestruneSettingsLocal* Settings = UKestruneSettingsLocal::Get();
  const FIntPoint Current = Settings ? Settings->GetScreenResolution() : FIntPoint();
  for (int32 i = 0; i < Num(Resolutions); ++i) {
    const FScreenResolutionEntry& Entry = *Resolutions[std::size_t(i)];
    // Matches by size alone, so among modes that differ in refresh rate the first is reported.
    if (int32(Entry.Width) == Current.X && int32(Entry.Height) == Current.Y) return i;
  }
  // A size that is not listed shows as the last entry; an empty list has already returned
  // INDEX_NONE.
  return Num(Resolutions) - 1;
}

TArray<FText> UQD_SettingValueDiscrete_Resolution::GetDiscreteOptions() const {
  TArray<FText> Texts;
  // An empty entry still yields a text, so positions here stay equal to indexes into Resolutions.
  for (const FEntryPtr& Entry : Resolutions) Texts.push_back(Entry ? Entry->GetDisplayText() : FText());
  return Texts;
}

// ---- Overall quality -------------------------------------------------------------------------------

void UQD_SettingValueDiscrete_OverallQuality::OnInitialized() {
  const UKestruneSettingsLocal* Settings = UKestruneSettingsLocal::Get();
  // A negative limit means all four levels, as does having no settings. A limit of 1 leaves Low
  // and Medium.
  const int32 Highest = Settings ? Settings->GetHighestAllowedQualityLevel() : 3;
  // The position in Options is the quality level itself, so the order from Low to Epic must not
  // change.
  Options = {GetSettingsTableText("MENU_Settings_Selection_Low")};
  if (Highest < 0 || Highest >= 1) Options.push_back(GetSettingsTableText("MENU_Settings_Selection_Medium"));
  if (Highest < 0 || Highest >= 2) Options.push_back(GetSettingsTableText("MENU_Settings_Selection_High"));
  if (Highest < 0 || Highest >= 3) Options.push_back(GetSettingsTableText("MENU_Settings_Selection_Epic"));
  OptionsWithCustom = Options;
  // Custom goes last so that it does not shift the levels: its index is 4 with all four levels and
  // 2 with a limit of 1.
  OptionsWithCustom.push_back(GetSettingsTableText("MENU_Settings_Selection_Custom"));

  const int32 Lowest = Settings ? Settings->GetLowestFrameRateLimitedQuality() : INDEX_NONE;
  // The warning names the level by its option text, so it is set only for a level that is on the
  // list.
  if (Lowest >= 0 && Lowest < Num(Options)) {
    SetWarningRichText(FText::Format(GetSettingsTableText("MENU_Settings_Option_QualityPresets_LowFrameRateWarning"),
                                     {Options[std::size_t(Lowest)]}));
  }
}

int32 UQD_SettingValueDiscrete_OverallQuality::GetDiscreteOptionIndex() const {
  const UKestruneSettingsLocal* Settings = UKestruneSettingsLocal::Get();
  const int32 Level = Settings ? Settings->GetOverallScalabilityLevel() : INDEX_NONE;
  // INDEX_NONE, also used without settings, means there is no single level to show and selects
  // Custom.
  return Level == INDEX_NONE ? Num(OptionsWithCustom) - 1 : Level;
}

TArray<FText> UQD_SettingValueDiscrete_OverallQuality::GetDiscreteOptions() const {
  const UKestruneSettingsLocal* Settings = UKestruneSettingsLocal::Get();
  const int32 Level = Settings ? Settings->GetOverallScalabilityLevel() : INDEX_NONE;
  // Must use the same test as GetDiscreteOptionIndex. At level 2 there are up to four options with
  // index 2 selected; without a level Custom is added and selected.
  return Level == INDEX_NONE ? OptionsWithCustom : Options;
}

void UQD_SettingValueDiscrete_OverallQuality::SetDiscreteOptionByIndex(int32 Index) {
  UKestruneSettingsLocal* Settings = UKestruneSettingsLocal::Get();
  // Custom is a state, not a level, so picking it writes nothing; the change event is still
  // raised.
  if (Settings && Index != Num(OptionsWithCustom) - 1) Settings->SetOverallScalabilityLevel(Index);
  NotifySettingChanged(EGameSettingChangeReason::Change);
}

// ---- HUD mode -------------------------------------------------------------------------------------

namespace {
// Null for a player that is not the game's own class; the callers handle that case.
UKestruneSettingsShared* SharedSettingsOf(ULocalPlayer* Player) {
  auto* KestrunePlayer = Cast<UKestruneLocalPlayer>(Player);
  return KestrunePlayer ? KestrunePlayer->GetSharedSettings() : nullptr;
}
}  // namespace

void UQD_SettingValueDiscrete_UIVisibilityMode::OnInitialized() {
  // The order is fixed by the numbers 0, 1 and 2 used in the two methods below.
  Options = {GetSettingsTableText("MENU_Settings_Selection_Default"),
             GetSettingsTableText("MENU_Settings_Selection_Immersive"),
             GetSettingsTableText("MENU_Settings_Selection_Custom")};
}

int32 UQD_SettingValueDiscrete_UIVisibilityMode::GetDiscreteOptionIndex() const {
  const UKestruneSettingsShared* S = SharedSettingsOf(GetOwningLocalPlayer());
  // Without shared settings no preset can be confirmed, so Custom is reported.
  if (!S) return 2;
  // The flags that separate the two presets: all on for Default, all off for Immersive. Hotbar and
  // interaction widgets are left out because both presets need them on.
  const bool Others[] = {S->GetStaminaMeterVisible(), S->GetInputLegendVisible(), S->GetToastersVisible(),
                         S->GetQuestTrackerVisible(), S->GetShortcutsVisible(),   S->GetTimeOfDayVisible(),
                         S->GetWeaponInfoVisible(),   S->GetFloaterWidgetsVisible()};
  const bool bAllOthers = std::all_of(std::begin(Others), std::end(Others), [](bool B) { return B; });
  const bool bNoOthers = std::none_of(std::begin(Others), std::end(Others), [](bool B) { return B; });
  const bool bBoth = S->GetHotbarVisible() && S->GetInteractionWidgetsVisible();
  if (bBoth && bAllOthers) return 0;
  if (bBoth && bNoOthers) return 1;
  // Any mixture is Custom: with just the stamina meter hidden, neither all nor none of the others
  // are on. So is a hidden hotbar, whatever the rest say.
  return 2;
}

void UQD_SettingValueDiscrete_UIVisibilityMode::SetDiscreteOptionByIndex(int32 Index) {
  if (UKestruneSettingsShared* S = SharedSettingsOf(GetOwningLocalPlayer())) {
    // Index 2 leaves the flags as they are, so GetDiscreteOptionIndex may go on reporting a preset
    // after Custom is picked.
    if (Index == 0) S->ApplyDefaultMode();
    if (Index == 1) S->ApplyImmersiveMode();
  }
  NotifySettingChanged(EGameSettingChangeReason::Change);
}
