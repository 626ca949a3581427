#pragma once
// Discrete settings bound to a data source: options are keyed by strings ("true", "TSR", "3"),
// each with its text; the value is read through the getter and written through the setter.
// A getter or setter whose path does not resolve kills the setting (one warning names the
// path) so a renamed function never breaks the page.

#include <memory>
#include <optional>

#include "GameSettings/GameSettingDataSource.h"
#include "GameSettings/GameSettingValueDiscrete.h"
#include "Object/Class.h"

class UGameSettingValueDiscreteDynamic : public UGameSettingValueDiscrete {
  QD_CLASS(UGameSettingValueDiscreteDynamic, UGameSettingValueDiscrete)

  void SetDynamicGetter(const std::shared_ptr<FGameSettingDataSource>& InGetter) { Getter = InGetter; }
  void SetDynamicSetter(const std::shared_ptr<FGameSettingDataSource>& InSetter) { Setter = InSetter; }
  void SetDefaultValueFromString(const FString& InDefault) { DefaultValue = InDefault; }
  const std::optional<FString>& GetDefaultValueAsString() const { return DefaultValue; }

  void AddDynamicOption(const FString& InOptionValue, const FText& InOptionText);
  void RemoveDynamicOption(const FString& InOptionValue);
  const TArray<FString>& GetDynamicOptions() const { return OptionValues; }
  bool HasDynamicOption(const FString& InOptionValue) const;

  FString GetValueAsString() const;
  void SetValueFromString(const FString& InValue);

  void SetDiscreteOptionByIndex(int32 Index) override;
  int32 GetDiscreteOptionIndex() const override;
  int32 GetDiscreteOptionDefaultIndex() const override;
  TArray<FText> GetDiscreteOptions() const override { return OptionTexts; }

  void StoreInitial() override { InitialValue = GetValueAsString(); }
  void ResetToDefault() override;
  void RestoreToInitial() override;

  bool DidDataSourcesResolve() const { return bSourcesResolved; }

 protected:
  void OnInitialized() override;
  void OnGatherEditState(FGameSettingEditableState& InOutEditState) const override;
  void SetValueFromString(const FString& InValue, EGameSettingChangeReason Reason);

 private:
  std::shared_ptr<FGameSettingDataSource> Getter;
  std::shared_ptr<FGameSettingDataSource> Setter;
  std::optional<FString> DefaultValue;
  FString InitialValue;
  TArray<FString> OptionValues;
  TArray<FText> OptionTexts;
  bool bSourcesResolved = true;
  FString UnresolvedPath;
};

// Options "true" and "false".
class UGameSettingValueDiscreteDynamic_Bool : public UGameSettingValueDiscreteDynamic {
  QD_CLASS(UGameSettingValueDiscreteDynamic_Bool, UGameSettingValueDiscreteDynamic)

  UGameSettingValueDiscreteDynamic_Bool();
  void SetTrueText(const FText& InText);
  void SetFalseText(const FText& InText);
  void SetDefaultValue(bool bValue) { SetDefaultValueFromString(bValue ? "true" : "false"); }
  bool GetValue() const { return GetValueAsString() == "true"; }
  void SetValue(bool bValue) { SetValueFromString(bValue ? "true" : "false"); }
};

// Options keyed by enumerator names without the type prefix.
class UGameSettingValueDiscreteDynamic_Enum : public UGameSettingValueDiscreteDynamic {
  QD_CLASS(UGameSettingValueDiscreteDynamic_Enum, UGameSettingValueDiscreteDynamic)

  template <typename TEnum>
  void AddEnumOption(TEnum Value, const FText& Text) {
    AddDynamicOption(StaticEnum<TEnum>()->GetNameStringByValue(static_cast<int64>(Value)), Text);
  }
  template <typename TEnum>
  void SetDefaultValue(TEnum Value) {
    SetDefaultValueFromString(StaticEnum<TEnum>()->GetNameStringByValue(static_cast<int64>(Value)));
  }
  // The value as an enumerator of TEnum; unset when it names none.
  template <typename TEnum>
  std::optional<TEnum> GetValue() const {
    const int64 Value = StaticEnum<TEnum>()->GetValueByNameString(GetValueAsString(), INDEX_NONE);
    if (Value == INDEX_NONE) return std::nullopt;
    return static_cast<TEnum>(Value);
  }
};

// Options keyed by the decimal digits of whole numbers.
class UGameSettingValueDiscreteDynamic_Number : public UGameSettingValueDiscreteDynamic {
  QD_CLASS(UGameSettingValueDiscreteDynamic_Number, UGameSettingValueDiscreteDynamic)

  void AddOption(int32 Value, const FText& Text) { AddDynamicOption(FString::FromInt(Value), Text); }
  void SetDefaultValue(int32 Value) { SetDefaultValueFromString(FString::FromInt(Value)); }
};
