#pragma once
// The world-creation subsystem of a game world. Here: the terrain probe that developers run
// from the console; the world start-up it drives lives beside it.

#include "World/WorldSubsystem.h"

class UQD_WorldCreationSubsystem : public UWorldSubsystem {
  QD_CLASS(UQD_WorldCreationSubsystem, UWorldSubsystem)

  static UQD_WorldCreationSubsystem* Get(const UObject* WorldContextObject);

  // Runs the terrain probe once in this world under the label, with the ks.Voxel.TerrainProbe.*
  // settings. Returns whether the probe ran (it needs a voxel world to sample).
  bool RunTerrainProbe(const FString& Label);

  // The label of the last probe run through RunTerrainProbe (empty before the first).
  const FString& GetLastProbeLabel() const { return LastProbeLabel; }

 private:
  FString LastProbeLabel;
};

namespace QD_TerrainProbe {
// The label as a plain file name part: path separators, drive colons and ".." are removed, so a
// label typed at the console never leads out of the dump directory. Empty becomes "probe".
FString SanitizeLabel(const FString& Label);
// "<Directory>/<label>_<layer>.txt" with the label and the layer name sanitised; empty when the
// directory is empty (no dump files).
FString MakeDumpFilename(const FString& Directory, const FString& Label, const FString& LayerName);
// Whether a probe of this label writes dump files: a directory is set and the label contains
// the dump label filter (or the filter is empty).
bool ShouldWriteDump(const FString& Label);
}  // namespace QD_TerrainProbe
