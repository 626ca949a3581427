#pragma once
// UQD_LocationsWorldSubsystem: the world's registry of authored locations.

#include "Core/CoreMinimal.h"
#include "Object/Delegates.h"
#include "World/WorldSubsystem.h"

class UQD_Location;

DECLARE_MULTICAST_DELEGATE_OneParam(FQD_OnLocationRegistered, UQD_Location*);

class UQD_LocationsWorldSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_LocationsWorldSubsystem, UWorldSubsystem)

  static UQD_LocationsWorldSubsystem* Get(const UWorld* World);

  // A new location named Name (the name also names its save); none when the name is taken.
  UQD_Location* AddLocation(FName Name);
  TArray<UQD_Location*> GetAllLocations() const;
  // Called with every location registered from now on.
  void AddOnLocationContentChanged(const FQD_OnLocationRegistered::FDelegate& Callback);
  // Locations whose content was requested and is not shown yet.
  int32 GetPendingGenerationLoadCount() const;
  // No location is kept loaded for older saves yet: pins nothing and returns 0. Releasing the
  // pins changes nothing either.
  int32 PinLegacyLocations() { return 0; }
  void UnpinAllLocations() {}
  // A checksum of the placed locations' names, in registration order, and their number.
  uint32 ComputeLocationsChecksum(int32& OutRecordCount) const;

 private:
  TArray<TObjectPtr<UQD_Location>> Locations;
  FQD_OnLocationRegistered OnLocationRegistered;
};
