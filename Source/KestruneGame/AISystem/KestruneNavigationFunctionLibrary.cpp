/*
 * Answers whether a character could get to a place by planning a path, without starting a move.
 * The character version only resolves its target to a location and hands over to the location
 * version, which finds the agent profile, plans and then judges the plan. Bad input or missing
 * navigation data gives false.
 */
#include "KestruneGame/AISystem/KestruneNavigationFunctionLibrary.h"

#include "Framework/Character.h"
#include "KestruneGame/AISystem/KestruneNavGrid.h"
#include "KestruneGame/AISystem/KestruneNavGridPathPlanner.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UKestruneNavigationFunctionLibrary, KestruneGame) {
  QD_FUNCTION(R, IsLocationReachable, FUNC_Native, {"FromCharacter", "InEndLocation"});
  QD_FUNCTION(R, IsCharacterReachable, FUNC_Native, {"FromCharacter", "ToCharacter"});
}

bool UKestruneNavigationFunctionLibrary::IsLocationReachable(ACharacter* FromCharacter, const FVector& InEndLocation) {
  // A NaN coordinate is turned away here, before it can enter the tile arithmetic.
  if (!IsValid(FromCharacter) || FromCharacter->IsActorBeingDestroyed() || InEndLocation.ContainsNaN()) return false;
  const FVector Location = FromCharacter->GetActorLocation();
  UKestruneRuzavNavigation* Ruzav = UKestruneRuzavNavigation::Get(FromCharacter);
  UKestruneNavGridSystemController* System = Ruzav ? Ruzav->NavGridSystemController.Get() : nullptr;
  // Each failed lookup leads to a null Profile, so the one check below also covers a missing
  // navigation object or System.
  UNavGenerationDataAsset* Profile = IsValid(System) ? System->GetNavGenerationDataAssetForCharacter(FromCharacter) : nullptr;
  if (!IsValid(Profile)) return false;
  UQD_WorldGridController* Controller = System->GetOrCreateWorldGridController(Profile);
  const FNavGridPathPlan Plan = NavGridPathPlanner::PlanPath(FromCharacter, Location, InEndLocation, Profile, Controller);
  // The path must end on the goal tile: a search that stopped short found no way there.
  if (!Plan.IsValidForFollowing() || !(Plan.TilePath.TileOrder.back() == Plan.GoalTile)) return false;
  const FNavGenerationData& Data = Profile->NavGenerationData;
  const FVector Centre = UTileFunctionLibrary::GetWorldByTile(Plan.GoalTile, Data.TileSize, true);
  const float Distance = float((InEndLocation - Centre).Size());
  // With the default half height of 50 the limit is 2 * 50.05 = 100.1 units, measured in a
  // straight line including height.
  return Distance <= 2.f * Data.GetCharacterCapsuleHalfHeight(true);
}

bool UKestruneNavigationFunctionLibrary::IsCharacterReachable(ACharacter* FromCharacter, ACharacter* ToCharacter) {
  // Only the target is checked here; IsLocationReachable checks FromCharacter.
  if (!IsValid(ToCharacter) || ToCharacter->IsActorBeingDestroyed()) return false;
  return IsLocationReachable(FromCharacter, ToCharacter->GetActorLocation());
}
