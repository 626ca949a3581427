#pragma once
// What a procedural component placed (managed instances, actors, components and their spline
// points), condensed into counts and one CRC that does not depend on creation order.

#include "QD_PCGFingerprintTypes.h"

class UPCGComponent;

namespace QD_PCGFingerprint {
// False only without a component (Out all zero). OutLines, when given, receives one line per
// placed item in the sorted order.
bool BuildResourceFingerprint(const UPCGComponent* Component, FQD_PCGResourceFingerprint& Out,
                              TArray<FString>* OutLines = nullptr);
}  // namespace QD_PCGFingerprint
