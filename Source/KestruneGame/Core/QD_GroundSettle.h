#pragma once
// Finding the ground under things authored over terrain whose height the seed decides: the
// topmost static ground on the vertical line through a place, not a character, a movable or a
// marker's shape over it.

#include <optional>

#include "Core/CoreMinimal.h"

class AActor;
class UWorld;

namespace QD_GroundSettle {
// Far enough to reach the terrain of any seed from a place authored for another.
constexpr double DefaultSearchDistance = 20000.0;
// A long trace's hit moves by millimetres with its start: closer than this is already settled.
constexpr double SettledTolerance = 1.0;

// The topmost static ground within SearchDistance above or below At; none when nothing is there.
std::optional<FVector> FindGround(const UWorld* World, const FVector& At,
                                  double SearchDistance = DefaultSearchDistance);
// Moves the actor so that it stands HeightAboveGround over the ground under it. An actor that
// already stands there (a loaded one) keeps its place, so a save comes back as it was written;
// none found keeps it too. True when the actor moved.
bool SettleActor(AActor* Actor, double HeightAboveGround = 0.0, double SearchDistance = DefaultSearchDistance);
}  // namespace QD_GroundSettle
