#pragma once
// A slider bound to a data source: a double within a source range, moved in steps, optionally
// never below a minimum, shown through a display format.

#include <functional>
#include <memory>
#include <optional>

#include "GameSettings/GameSettingDataSource.h"
#include "GameSettings/GameSettingValue.h"

class UGameSettingValueScalarDynamic : public UGameSettingValue {
  QD_CLASS(UGameSettingValueScalarDynamic, UGameSettingValue)

  using FSettingScalarFormatFunction = std::function<FText(double SourceValue, double NormalizedValue)>;

  // The fixed formats: two decimals and whole numbers (digit grouping on, at least one whole
  // digit), and the value as a percentage ("{0}%", rounded half away from zero).
  static FText TwoDecimals(double SourceValue, double NormalizedValue);
  static FText ZeroDecimals(double SourceValue, double NormalizedValue);
  static FText RawPercent(double SourceValue, double NormalizedValue);

  void SetDynamicGetter(const std::shared_ptr<FGameSettingDataSource>& InGetter) { Getter = InGetter; }
  void SetDynamicSetter(const std::shared_ptr<FGameSettingDataSource>& InSetter) { Setter = InSetter; }
  void SetDefaultValue(double InValue) { DefaultValue = InValue; }
  const std::optional<double>& GetDefaultValue() const { return DefaultValue; }
  void SetDisplayFormat(FSettingScalarFormatFunction InFormat) { DisplayFormat = std::move(InFormat); }
  // Lower bound inclusive, upper bound the slider's maximum. Without it: 0 to 1 by 0.01.
  void SetSourceRangeAndStep(double Lower, double Upper, double Step);
  void SetMinimumLimit(double InMinimum) { Minimum = InMinimum; }

  double GetValue() const;
  // Snapped to the step from the lower bound, clamped to the range (and the minimum).
  void SetValue(double InValue);
  double GetValueNormalized() const;
  void SetValueNormalized(double InNormalized);
  FText GetFormattedText() const;
  double GetSourceLower() const { return Lower; }
  double GetSourceUpper() const { return Upper; }
  double GetSourceStep() const { return Step; }
  const std::optional<double>& GetMinimumLimit() const { return Minimum; }

  void StoreInitial() override { InitialValue = GetValue(); }
  void ResetToDefault() override;
  void RestoreToInitial() override;

 protected:
  void OnInitialized() override;
  void OnGatherEditState(FGameSettingEditableState& InOutEditState) const override;

 private:
  void SetValue(double InValue, EGameSettingChangeReason Reason);
  double Snap(double InValue) const;

  std::shared_ptr<FGameSettingDataSource> Getter;
  std::shared_ptr<FGameSettingDataSource> Setter;
  std::optional<double> DefaultValue;
  std::optional<double> Minimum;
  FSettingScalarFormatFunction DisplayFormat;
  double Lower = 0.0;
  double Upper = 1.0;
  double Step = 0.01;
  double InitialValue = 0.0;
  bool bSourcesResolved = true;
  FString UnresolvedPath;
};
