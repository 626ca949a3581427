#pragma once
// Where a setting's value lives: a path of reflected names walked from the owning local player.
// Every name but the last is a function without arguments (or a property) that gives the next
// object; the last is a function, or a property. A getter's function returns the value, a
// setter's takes it. Values travel as text: enumerators by their short name, booleans as
// "true" or "false", numbers in their plain form.

#include <initializer_list>
#include <memory>

#include "Core/CoreMinimal.h"

class UGameSetting;
class ULocalPlayer;
class UObject;

class FGameSettingDataSource {
 public:
  virtual ~FGameSettingDataSource() = default;
  // Whether the path leads to a value from this player.
  virtual bool Resolve(ULocalPlayer* InLocalPlayer) = 0;
  virtual FString GetValueAsString(ULocalPlayer* InLocalPlayer) const = 0;
  virtual bool SetValue(ULocalPlayer* InLocalPlayer, const FString& Value) = 0;
  // The path, names joined by '.'.
  virtual FString ToString() const = 0;
};

class FGameSettingDataSourceDynamic : public FGameSettingDataSource {
 public:
  explicit FGameSettingDataSourceDynamic(TArray<FString> InPath) : Path(std::move(InPath)) {}
  static std::shared_ptr<FGameSettingDataSourceDynamic> Make(std::initializer_list<const char*> InPath);

  bool Resolve(ULocalPlayer* InLocalPlayer) override;
  FString GetValueAsString(ULocalPlayer* InLocalPlayer) const override;
  bool SetValue(ULocalPlayer* InLocalPlayer, const FString& Value) override;
  FString ToString() const override;

  // The same path read on the class default object of the object the path reaches (what the
  // class gives before anyone changed it); empty when it does not resolve.
  FString GetDefaultValueAsString(ULocalPlayer* InLocalPlayer) const;

 private:
  // The object that holds the last name; none when a step fails.
  UObject* ResolveOwner(ULocalPlayer* InLocalPlayer) const;

  TArray<FString> Path;
};

// Resolves a setting's data sources from its owning player. The first that does not resolve is
// named in OutUnresolvedPath, with one warning, and the answer is false (the setting then hides).
bool ResolveGameSettingDataSources(const UGameSetting& Setting,
                                   std::initializer_list<FGameSettingDataSource*> Sources, FString& OutUnresolvedPath);
