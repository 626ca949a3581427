#pragma once
// The host's lines and files that show whether generation was deterministic: one line per
// capture label and one for everything the profiler fingerprinted, and the same as JSON files
// that two runs can be diffed by.

#include "Core/CoreMinimal.h"

class UWorld;

namespace QD_HostFingerprints {
// Empty when nothing was captured or fingerprinted.
TArray<FString> Describe(const UWorld* World);
// "Fingerprint_<label>.json" per capture label and "PlacedResources.json" into Folder; false,
// with an error logged, when a file could not be written.
bool Write(const UWorld* World, const FString& Folder);
}  // namespace QD_HostFingerprints
