/*
 * Reorders point data by walking an array once and swapping each slot with a partner drawn from
 * the whole array. NextFraction advances a seed and turns it into a fraction, and PartnerIndex
 * turns that fraction into an index. The metadata shuffle carries one seed through the whole loop,
 * while the transform shuffle starts a new seed at each slot.
 */
#include "KestruneGame/PCG/QD_PCGHelperFunctions.h"

#include <bit>
#include <utility>

#include "Core/Math/PositionSeed.h"
#include "Object/Reflection.h"

namespace {
// Scripts get the shuffled array back as a copy.
TArray<FPCGPoint> ScriptShufflePointMetadataEntries(TArray<FPCGPoint>& InPoints, const FPCGContext& Context) {
  return UQD_PCGHelperFunctions::ShufflePointMetadataEntries(InPoints, Context);
}
}  // namespace

QD_IMPLEMENT_CLASS(UQD_PCGHelperFunctions, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  R.Function("ShufflePointMetadataEntries", &ScriptShufflePointMetadataEntries, Callable, {"InPoints", "Context"});
  QD_FUNCTION(R, ShufflePointTransforms, Callable,
             {"InPoints", "Context"});
}

float QD_PCGHelpers::NextFraction(uint32& Seed) {
  // Unsigned arithmetic wraps, which the stream relies on. The top 23 bits then become the
  // mantissa of a float in [1, 2), and 1 is taken off: seed 0 steps to 907633515, which gives
  // about 0.2113.
  Seed = Seed * 196314165u + 907633515u;
  return std::bit_cast<float>(0x3F800000u | (Seed >> 9)) - 1.0f;
}

// N must be positive, since an N of 0 returns -1. With N = 10, the fraction 0.2113 gives 2.113,
// cut to index 2.
int32 QD_PCGHelpers::PartnerIndex(float Fraction, int32 N) {
  const int32 J = static_cast<int32>(Fraction * static_cast<float>(N));
  return J >= N ? N - 1 : (J < 0 ? 0 : J);
}

TArray<FPCGPoint>& UQD_PCGHelperFunctions::ShufflePointMetadataEntries(TArray<FPCGPoint>& InPoints,
                                                                      const FPCGContext& Context) {
  uint32 Seed = static_cast<uint32>(Context.GetSeed());
  const int32 N = Num(InPoints);
  for (int32 I = 0; I < N; ++I) {
    // One draw per slot, so the same seed and count repeat the same swaps. J may equal I, which
    // leaves that slot as it is.
    const int32 J = QD_PCGHelpers::PartnerIndex(QD_PCGHelpers::NextFraction(Seed), N);
    std::swap(InPoints[I].MetadataEntry, InPoints[J].MetadataEntry);
  }
  return InPoints;
}

void UQD_PCGHelperFunctions::ShufflePointTransforms(TArray<FPCGPoint>& InPoints, const FPCGContext& Context) {
  const int32 N = Num(InPoints);
  for (int32 I = 0; I < N; ++I) {
    // Read inside the loop on purpose: an earlier swap may already have put another transform
    // here, and that one sets the seed. X = 100.5 and Y = 20.25 sum to 120.75 and seed with 120.
    const FVector Location = InPoints[I].Transform.GetLocation();
    // Saturating: a location too far out for an int32 (or NaN) must not be undefined.
    uint32 Seed = static_cast<uint32>(FPositionSeed::SaturatingTrunc(Location.X + Location.Y));
    const int32 J = QD_PCGHelpers::PartnerIndex(QD_PCGHelpers::NextFraction(Seed), N);
    std::swap(InPoints[I].Transform, InPoints[J].Transform);
  }
}
