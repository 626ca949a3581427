#pragma once
// Device profiles: named sets of console-variable values ("sg." scalability values among them),
// each with a parent whose values it inherits, read from the "DeviceProfiles" config (sections
// "[<Name> DeviceProfile]" with DeviceType, BaseProfileName and CVars="name=value" lines). The
// manager keeps the active profile: the platform's default, or an override.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "Object/Object.h"
#include "World/EngineSubsystem.h"

class UDeviceProfile : public UObject {
  QD_CLASS(UDeviceProfile, UObject)

  FString DeviceType;
  FString BaseProfileName;
  FString PlatformName;
  TArray<FString> CVars;
};

DECLARE_MULTICAST_DELEGATE(FOnActiveDeviceProfileChanged);

// One per engine (an engine subsystem), so that each engine starts from the config's profiles.
class UDeviceProfileManager : public UEngineSubsystem {
  QD_CLASS(UDeviceProfileManager, UEngineSubsystem)

  // The engine's manager; null without an engine.
  static UDeviceProfileManager* Get();
  // The platform's profile name: "[DeviceProfileManager] PlatformProfileName" of the "Engine"
  // config, "Linux" without one.
  static FString GetPlatformDeviceProfileName();

  // The config defines a profile of that name.
  bool HasLoadableProfileName(const FString& Name) const;
  // A profile made so far, or one made now from the config (or, with bCreateOnFail, a new empty
  // one); null otherwise.
  UDeviceProfile* FindProfile(const FString& Name, bool bCreateOnFail = true);
  UDeviceProfile* CreateProfile(const FString& Name, const FString& DeviceType, const FString& ParentName,
                                const char* PlatformName);

  void SetOverrideDeviceProfile(UDeviceProfile* Profile);
  void RestoreDefaultDeviceProfile();
  UDeviceProfile* GetActiveProfile();
  FString GetActiveDeviceProfileName();

  // The value the active profile (or a parent of it) gives the variable; false when none does.
  bool GetScalabilityCVar(const FString& CVarName, int32& OutValue);
  bool GetScalabilityCVar(const FString& CVarName, float& OutValue);

  // Raised when the active profile changes (override set or default restored).
  FOnActiveDeviceProfileChanged OnActiveProfileChanged;

 private:
  bool FindCVarValue(const FString& CVarName, FString& OutValue);

  TArray<TObjectPtr<UDeviceProfile>> Profiles;
  TObjectPtr<UDeviceProfile> OverrideProfile;
};
