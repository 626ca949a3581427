/*
 * Provides console commands that load, unload or teleport to locations in the player's world. The
 * closest-location commands share FindClosestLocation, which measures from the pawn that
 * GetLivePawn returns. The bulk commands walk the list that AllLocations gathers, while
 * TeleportToLocation asks the subsystem for matches by name.
 */
#include "QD_LocationsCheatManagerExtension.h"

#include <cmath>
#include <limits>

#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Object/Reflection.h"
#include "QD_Location.h"
#include "QD_LocationsLog.h"
#include "QD_LocationsWorldSubsystem.h"
#include "World/SceneComponent.h"

QD_IMPLEMENT_CLASS(UQD_LocationsCheatManagerExtension, QDLocations) {
  QD_FUNCTION(R, LoadAllLocations, FUNC_Native | FUNC_Exec);
  QD_FUNCTION(R, UnloadAllLocations, FUNC_Native | FUNC_Exec);
  QD_FUNCTION(R, LoadClosestLocation, FUNC_Native | FUNC_Exec);
  QD_FUNCTION(R, UnloadClosestLocation, FUNC_Native | FUNC_Exec);
  QD_FUNCTION(R, TeleportToClosestLocation, FUNC_Native | FUNC_Exec);
  QD_FUNCTION(R, TeleportToLocation, FUNC_Native | FUNC_Exec, {"LocationName"});
}

namespace {
// The result is a separate array, so loading or unloading can change the subsystem's own list
// without upsetting a caller's loop. Without a subsystem it is empty and the loops do nothing.
TArray<UQD_Location*> AllLocations(const UObject* Context) {
  TArray<UQD_Location*> Locations;
  if (const UQD_LocationsWorldSubsystem* Subsystem = UQD_LocationsWorldSubsystem::Get(Context)) {
    Subsystem->GetAllLocations(Locations);
  }
  return Locations;
}
}  // namespace

APawn* UQD_LocationsCheatManagerExtension::GetLivePawn() const {
  const UCheatManager* CheatManager = GetCheatManager();
  const APlayerController* Controller = CheatManager ? CheatManager->GetPlayerController() : nullptr;
  APawn* Pawn = Controller ? Controller->GetPawn() : nullptr;
  // A pawn already being destroyed counts as no pawn, so callers need only a null check.
  return IsValid(Pawn) && !Pawn->IsActorBeingDestroyed() ? Pawn : nullptr;
}

UQD_Location* UQD_LocationsCheatManagerExtension::FindClosestLocation() const {
  const APawn* Pawn = GetLivePawn();
  if (!Pawn) {
    UE_LOG(LogQDLocations, Warning, "No pawn found for player controller");
    return nullptr;
  }
  const USceneComponent* Root = Pawn->GetRootComponent();
  // A pawn without a root component is measured from the world origin.
  const FVector Reference = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
  UQD_Location* Closest = nullptr;
  float ClosestDistance = std::numeric_limits<float>::max();
  for (UQD_Location* Location : AllLocations(Pawn)) {
    // Squared distances sort the same way and spare the square root: an offset of (300, 400, 0)
    // gives 250000. Height counts too.
    const float Distance = static_cast<float>(FVector::DistSquared(Location->GetWorldPosition(), Reference));
    // The first location is taken whatever its distance, and on a tie the earlier one stays.
    if (!Closest || Distance < ClosestDistance) {
      Closest = Location;
      ClosestDistance = Distance;
    }
  }
  return Closest;
}

void UQD_LocationsCheatManagerExtension::LoadAllLocations() {
  for (UQD_Location* Location : AllLocations(GetCheatManager())) {
    // Checked at each step, because loading an earlier location runs listeners that may destroy a
    // later one.
    if (IsValid(Location)) Location->Load();
  }
}

void UQD_LocationsCheatManagerExtension::UnloadAllLocations() {
  for (UQD_Location* Location : AllLocations(GetCheatManager())) {
    if (IsValid(Location)) Location->Unload();
  }
}

void UQD_LocationsCheatManagerExtension::LoadClosestLocation() {
  if (UQD_Location* Location = FindClosestLocation()) Location->Load();
}

void UQD_LocationsCheatManagerExtension::UnloadClosestLocation() {
  if (UQD_Location* Location = FindClosestLocation()) Location->Unload();
}

void UQD_LocationsCheatManagerExtension::TeleportToClosestLocation() {
  const UQD_Location* Location = FindClosestLocation();
  if (!Location) {
    UE_LOG(LogQDLocations, Warning, "No locations found in the world");
  } else if (APawn* Pawn = GetLivePawn()) {
    // Arrives 1000 units above the location, with rotation reset to zero.
    Pawn->TeleportTo(Location->GetWorldPosition() + FVector(0.0, 0.0, 1000.0), FRotator::ZeroRotator);
  } else {
    UE_LOG(LogQDLocations, Warning, "No pawn found for player controller");
  }
}

void UQD_LocationsCheatManagerExtension::TeleportToLocation(const FString& LocationName) {
  TArray<UQD_Location*> Matches;
  if (const UQD_LocationsWorldSubsystem* Subsystem = UQD_LocationsWorldSubsystem::Get(GetCheatManager())) {
    Subsystem->GetLocationsByName(LocationName, Matches);
  }
  if (Matches.empty()) {
    UE_LOG(LogTemp, Warning, "No locations found with name: %s", *LocationName);
    return;
  }
  APawn* Pawn = GetLivePawn();
  if (!Pawn) {
    UE_LOG(LogTemp, Warning, "No pawn found for player controller");
    return;
  }
  // When several locations match, the first one returned is used.
  const UQD_Location* Location = Matches.front();
  const FRotator Rotation = Location->GetTransform().Rotator();
  const FVector Above = Location->GetWorldPosition() + FVector(0.0, 0.0, 10000.0);
  // Straight above first, then a spiral 40 units wider and 73 degrees further round each try.
  for (int32 K = 0; K < 20; ++K) {
    // K = 0 has radius 0, so it tries the point straight above; K = 1 is 40 units out at 73
    // degrees, and K = 19 is 760 units out at 1387 degrees, which is 307 after full turns.
    const double Angle = FMath::DegreesToRadians(73.0 * K);
    const FVector Target = Above + FVector(std::cos(Angle), std::sin(Angle), 0.0) * (40.0 * K);
    // TeleportTo returns false when the pawn can't be placed at the target. After 20 refusals the
    // pawn stays where it was and nothing is logged.
    if (Pawn->TeleportTo(Target, Rotation)) return;
  }
}
