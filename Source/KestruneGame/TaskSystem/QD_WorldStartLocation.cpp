/*
 * Chooses the start location in a fixed order of preference, keeping no state: player starts win
 * even when a tagged actor also exists, and OutSource tells the caller which was used.
 */
#include "KestruneGame/TaskSystem/QD_WorldStartLocation.h"

#include <cmath>

#include "QD_PlayerStartSubsystem.h"
#include "World/World.h"

namespace QD_WorldStart {

bool GetWorldStartLocation(const UWorld* World, FVector& OutLocation, FString& OutSource) {
  if (!World) return false;
  if (const UQD_PlayerStartSubsystem* Starts = UQD_PlayerStartSubsystem::Get(World); Starts && Starts->HasAnyPlayerStarts()) {
    OutLocation = Starts->GetAverageSpawnLocation();
    OutSource = FString::Printf("average of %d player start(s)", static_cast<int32>(Starts->GetPlayerStarts().size()));
    return true;
  }
  const FVector POI = UQD_PlayerStartSubsystem::GetStartPOILocation(World);
  constexpr double Tolerance = 0.0001;
  // A location at the origin counts as not found: (0, 0, 0.00005) is rejected, (0, 0, 1) accepted.
  if (std::abs(POI.X) > Tolerance || std::abs(POI.Y) > Tolerance || std::abs(POI.Z) > Tolerance) {
    OutLocation = POI;
    OutSource = "actor tagged StartPOI";
    return true;
  }
  return false;
}

}  // namespace QD_WorldStart
