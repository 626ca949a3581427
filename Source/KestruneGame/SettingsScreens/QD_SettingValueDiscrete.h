#pragma once
// The settings screens' computed choices: the screen resolution (its list depends on the window
// mode), the overall quality preset, and the HUD mode. Option texts come from the "Settings"
// string table.

#include <memory>
#include <optional>

#include "GameSettings/GameSettingValueDiscrete.h"
#include "World/GameUserSettings.h"

// A text of the "Settings" string table by key; the key itself when the table or entry is missing.
FText GetSettingsTableText(const FString& Key);
// The pattern with each "{Name}" replaced by its value.
FText FormatNamedSettingsText(const FText& Pattern, std::initializer_list<std::pair<std::string_view, FString>> Arguments);

class UQD_SettingValueDiscrete_Resolution : public UGameSettingValueDiscrete {
  QD_CLASS(UQD_SettingValueDiscrete_Resolution, UGameSettingValueDiscrete)

  struct FScreenResolutionEntry {
    uint32 Width = 0;
    uint32 Height = 0;
    uint32 RefreshRate = 0;
    FText OverrideText;
    FText GetDisplayText() const;
  };
  using FEntryPtr = std::shared_ptr<const FScreenResolutionEntry>;

  void SetDiscreteOptionByIndex(int32 Index) override;
  int32 GetDiscreteOptionIndex() const override;
  TArray<FText> GetDiscreteOptions() const override;
  void OnDependencyChanged() override;

  const TArray<FEntryPtr>& GetResolutions() const { return Resolutions; }

  // The process-wide standard windowed sizes within the bounds whose aspect ratio is at least the
  // minimum, appended in pixel-count order.
  static void GetStandardWindowResolutions(FIntPoint MinResolution, FIntPoint MaxResolution, float MinAspectRatio,
                                           TArray<FIntPoint>& OutResolutions);
  // Whether a driver mode is offered in fullscreen at the strictness (0 same aspect as the
  // primary monitor and at least 1280x720, 1 just the size, 2 anything).
  static bool ShouldAllowFullScreenResolution(const struct FScreenResolutionRHI& Resolution, int32 FilterThreshold);

 protected:
  void OnInitialized() override;

 private:
  void InitializeResolutions();
  void SelectAppropriateResolutions();
  int32 FindClosestResolutionIndex(FIntPoint Resolution) const;

  std::optional<EWindowMode> LastWindowMode;
  TArray<FEntryPtr> Resolutions;
  TArray<FEntryPtr> ResolutionsFullscreen;
  TArray<FEntryPtr> ResolutionsWindowedFullscreen;
  TArray<FEntryPtr> ResolutionsWindowed;
};

class UQD_SettingValueDiscrete_OverallQuality : public UGameSettingValueDiscrete {
  QD_CLASS(UQD_SettingValueDiscrete_OverallQuality, UGameSettingValueDiscrete)

  void SetDiscreteOptionByIndex(int32 Index) override;
  int32 GetDiscreteOptionIndex() const override;
  TArray<FText> GetDiscreteOptions() const override;

 protected:
  void OnInitialized() override;

 private:
  TArray<FText> Options;
  TArray<FText> OptionsWithCustom;
};

class UQD_SettingValueDiscrete_UIVisibilityMode : public UGameSettingValueDiscrete {
  QD_CLASS(UQD_SettingValueDiscrete_UIVisibilityMode, UGameSettingValueDiscrete)

  void SetDiscreteOptionByIndex(int32 Index) override;
  int32 GetDiscreteOptionIndex() const override;
  TArray<FText> GetDiscreteOptions() const override { return Options; }

 protected:
  void OnInitialized() override;

 private:
  TArray<FText> Options;
};
