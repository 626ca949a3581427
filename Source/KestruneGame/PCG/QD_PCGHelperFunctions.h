#pragma once
// Shuffles of procedural points, with the procedural plug-in's random stream.

#include "Object/Class.h"
#include "Object/Object.h"
#include "PCG/PCGContext.h"
#include "PCG/PCGPoint.h"

class UQD_PCGHelperFunctions : public UObject {
  QD_CLASS(UQD_PCGHelperFunctions, UObject)

  // Swaps the points' metadata entries in place (everything else stays), seeded by the
  // context; returns the array.
  static TArray<FPCGPoint>& ShufflePointMetadataEntries(TArray<FPCGPoint>& InPoints, const FPCGContext& Context);
  // Swaps whole transforms in place, each point seeded by its own position; the context does
  // not influence the partners.
  static void ShufflePointTransforms(TArray<FPCGPoint>& InPoints, const FPCGContext& Context);
};

namespace QD_PCGHelpers {
// One step of the stream: the next seed and a fraction in [0, 1).
float NextFraction(uint32& Seed);
// The swap partner of a fraction among N points. The single-precision product can round up to
// N for more than 2^24 points; it is kept at N - 1.
int32 PartnerIndex(float Fraction, int32 N);
}  // namespace QD_PCGHelpers
