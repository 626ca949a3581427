#include "QD_LocationsWorldSubsystem.h"

#include "Core/Hash.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_Location.h"
#include "World/LevelStreaming.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_LocationsWorldSubsystem, QDLocations) {
  R.Property("Locations", &UQD_LocationsWorldSubsystem::Locations, CPF_Transient);
}

UQD_LocationsWorldSubsystem* UQD_LocationsWorldSubsystem::Get(const UWorld* World) {
  return World ? World->GetSubsystem<UQD_LocationsWorldSubsystem>() : nullptr;
}

UQD_Location* UQD_LocationsWorldSubsystem::AddLocation(FName Name) {
  for (const TObjectPtr<UQD_Location>& Location : Locations) {
    if (Location && Location->GetFName() == Name) return nullptr;
  }
  auto* Location = NewObject<UQD_Location>(this, UQD_Location::StaticClass(), Name);
  Locations.push_back(Location);
  OnLocationRegistered.Broadcast(Location);
  return Location;
}

TArray<UQD_Location*> UQD_LocationsWorldSubsystem::GetAllLocations() const {
  TArray<UQD_Location*> Result;
  for (const TObjectPtr<UQD_Location>& Location : Locations) {
    if (IsValid(Location.Get())) Result.push_back(Location.Get());
  }
  return Result;
}

void UQD_LocationsWorldSubsystem::AddOnLocationContentChanged(const FQD_OnLocationRegistered::FDelegate& Callback) {
  OnLocationRegistered.Add(Callback);
}

int32 UQD_LocationsWorldSubsystem::GetPendingGenerationLoadCount() const {
  int32 Pending = 0;
  for (const UQD_Location* Location : GetAllLocations()) {
    const ULevelStreaming* Streaming = Location->StreamingDynamic.Get();
    if (Streaming && !Streaming->GetIsRequestingUnloadAndRemoval() && !Streaming->HasLoadFailed() &&
        !Streaming->IsLevelVisible()) {
      ++Pending;
    }
  }
  return Pending;
}

uint32 UQD_LocationsWorldSubsystem::ComputeLocationsChecksum(int32& OutRecordCount) const {
  uint32 Crc = 0;
  OutRecordCount = 0;
  for (const UQD_Location* Location : GetAllLocations()) {
    Crc = FCrc::StrCrc32(*Location->GetName(), Crc);
    ++OutRecordCount;
  }
  return Crc;
}
