/*
 * Finds registered voxel stamps that agree on their whole sort key and logs where they overlap.
 * ReportStampTies drives it: it collects a record per stamp, sorts the records, cuts them into
 * runs of equal keys, tests the pairs inside each run for overlap, then logs and, in mode 2,
 * probes the pairs. The sort order and the key comparison belong together, because a group is
 * found only as neighbours in the sorted array. Pairs hold indices into that array, so it must not
 * change once they are gathered.
 */
#include "KestruneGame/Voxel/QD_VoxelStampTieReport.h"

#include <algorithm>

#include "Core/IntroSort.h"
#include "KestruneGame/Core/KestruneConsoleVariables.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Voxel/QD_CharacterPopulationSettings.h"
#include "KestruneGame/Voxel/QD_VoxelTerrainProbe.h"
#include "Object/UObjectGlobals.h"
#include "Voxel/VoxelStamps.h"
#include "Voxel/VoxelSubsystem.h"
#include "World/World.h"

namespace QD_StampTies {
namespace {

FStampRecord MakeRecord(const FString& Name, const FVoxelRuntimeStamp& Stamp, const UObject* Owner) {
  FStampRecord Record;
  Record.Name = Name;
  Record.StampType = Stamp.StampType.ToString();
  Record.Layer = Stamp.Layer;
  Record.LayerName = Stamp.Layer ? Stamp.LayerName.ToString() : FString("None");
  Record.bHeightLayer = Stamp.LayerType == EVoxelLayerType::Height;
  Record.Priority = Stamp.Priority;
  Record.BlendMode = Stamp.BlendMode;
  Record.Location = Stamp.GetLocation();
  Record.PropertyHash = Stamp.PropertyHash;
  Record.WorldBounds = Stamp.GetWorldBounds();
  Record.Object = Owner;
  return Record;
}

// Orders by the key fields first and by name last, so names only settle the order inside a tie. A
// field added to SameKey must be compared here before the name, or tied records may end up apart
// and be missed. The hash follows the location, which lets the same order serve grouping with and
// without it.
bool RecordLess(const FStampRecord& A, const FStampRecord& B) {
  if (A.Layer != B.Layer) return QD::Ascii::Compare(A.LayerName, B.LayerName) < 0;
  if (A.Priority != B.Priority) return A.Priority < B.Priority;
  if (A.BlendMode != B.BlendMode) return A.BlendMode < B.BlendMode;
  if (A.Location.Z != B.Location.Z) return A.Location.Z < B.Location.Z;
  if (A.Location.X != B.Location.X) return A.Location.X < B.Location.X;
  if (A.Location.Y != B.Location.Y) return A.Location.Y < B.Location.Y;
  if (A.PropertyHash != B.PropertyHash) return A.PropertyHash < B.PropertyHash;
  return QD::Ascii::Compare(A.Name, B.Name) < 0;
}

// Coordinates are compared exactly, without a tolerance: stamps at Z 100 and 100.01 are not tied.
bool SameKey(const FStampRecord& A, const FStampRecord& B, bool bIgnoreHash) {
  return A.Layer == B.Layer && A.Priority == B.Priority && A.BlendMode == B.BlendMode && A.Location.X == B.Location.X &&
         A.Location.Y == B.Location.Y && A.Location.Z == B.Location.Z && (bIgnoreHash || A.PropertyHash == B.PropertyHash);
}

// A label matches when it contains one of the parts, so the list "start;foliage" accepts
// "WorldStart". An empty list accepts no label.
bool LabelMatchesDumpList(const FString& Label) {
  TArray<FString> Parts;
  KestruneConsoleVariables::CVarks_Voxel_StampTies_DumpLabels.GetValueOnGameThread().ParseIntoArray(Parts, ";", true);
  for (const FString& Part : Parts) {
    if (!Part.IsEmpty() && Label.Contains(Part, ESearchCase::IgnoreCase)) return true;
  }
  return false;
}

}  // namespace

void BuildVoxelStampRecord(const FString& Name, const FStampRef& Stamp, TArray<FStampRecord>& OutRecords) {
  if (!IsValid(Stamp.Component)) return;
  const UVoxelSubsystem* Subsystem = UVoxelSubsystem::Get(Stamp.Component->GetWorld());
  const FVoxelRuntimeStamp* Registered = Subsystem ? Subsystem->FindRegisteredStamp(Stamp.Component, Stamp.Instance) : nullptr;
  if (Registered) OutRecords.push_back(MakeRecord(Name, *Registered, Stamp.Component));
}

TArray<FStampRecord> CollectStampRecords(UWorld* World) {
  TArray<FStampRecord> Records;
  if (!UVoxelSubsystem::Get(World)) return Records;
  // The name the registry gave the stamp.
  const auto Add = [&Records](const UObject* Component, int32 Instance) {
    // The subsystem is used without a null test: both loops below pass only components of World,
    // whose subsystem was tested on entry.
    const FVoxelRuntimeStamp* Stamp = UVoxelSubsystem::Get(Component->GetWorld())->FindRegisteredStamp(Component, Instance);
    if (Stamp) BuildVoxelStampRecord(Stamp->Name, {Component, Instance}, Records);
  };
  ForEachObjectOfClass(UVoxelStampComponent::StaticClass(), [&](UObject* Object) {
    auto* Component = static_cast<UVoxelStampComponent*>(Object);
    // The search can meet class default objects, which are templates, and components of other
    // worlds, so both are skipped.
    if (Component->HasAnyFlags(RF_ClassDefaultObject) || Component->GetWorld() != World) return;
    Add(Component, INDEX_NONE);
  });
  ForEachObjectOfClass(UVoxelInstancedStampComponent::StaticClass(), [&](UObject* Object) {
    auto* Component = static_cast<UVoxelInstancedStampComponent*>(Object);
    if (Component->HasAnyFlags(RF_ClassDefaultObject) || Component->GetWorld() != World) return;
    // An instance that was not registered yields no record, so the count of records can be below
    // the count of instances.
    for (int32 Index = 0; Index < Num(Component->Instances); ++Index) Add(Component, Index);
  });
  return Records;
}

bool FindOverlapPoint(const FStampRecord& A, const FStampRecord& B, FVector& OutCenter) {
  bool bFound = false;
  for (const FBox& BoxA : A.WorldBounds) {
    for (const FBox& BoxB : B.WorldBounds) {
      if (BoxA.Min.X > BoxB.Max.X || BoxB.Min.X > BoxA.Max.X || BoxA.Min.Y > BoxB.Max.Y || BoxB.Min.Y > BoxA.Max.Y ||
          BoxA.Min.Z > BoxB.Max.Z || BoxB.Min.Z > BoxA.Max.Z) {
        continue;
      }
      // The shared box runs from the larger minimum to the smaller maximum: X ranges 0 to 10 and 6
      // to 20 share 6 to 10, centre 8. Ranges 0 to 10 and 10 to 20 share the single value 10.
      const FVector Min(std::max(BoxA.Min.X, BoxB.Min.X), std::max(BoxA.Min.Y, BoxB.Min.Y), std::max(BoxA.Min.Z, BoxB.Min.Z));
      const FVector Max(std::min(BoxA.Max.X, BoxB.Max.X), std::min(BoxA.Max.Y, BoxB.Max.Y), std::min(BoxA.Max.Z, BoxB.Max.Z));
      const FVector Center = (Min + Max) * 0.5;
      // !bFound comes first so that the caller's OutCenter is not read before a centre was stored.
      // Taking the smallest centre makes the answer independent of the order of the boxes.
      const bool bSmaller = !bFound || Center.X < OutCenter.X || (Center.X == OutCenter.X && Center.Y < OutCenter.Y) ||
                            (Center.X == OutCenter.X && Center.Y == OutCenter.Y && Center.Z < OutCenter.Z);
      if (bSmaller) {
        OutCenter = Center;
        bFound = true;
      }
    }
  }
  return bFound;
}

void ReportStampTies(UWorld* World, const FString& Label) {
  const int32 RawMode = KestruneConsoleVariables::CVarks_Voxel_StampTies_Mode.GetValueOnGameThread();
  if (!World || RawMode == 0) return;
  // Negative modes act as 1 and modes above 2 as 2, so -3 reports without probing and 7 probes.
  const int32 Mode = RawMode < 0 ? 1 : std::min(RawMode, 2);
  const bool bIgnoreHash = KestruneConsoleVariables::CVarks_Voxel_StampTies_IgnoreHash.GetValueOnGameThread() != 0;
  const int32 MaxLogged = std::max(0, KestruneConsoleVariables::CVarks_Voxel_StampTies_MaxLogged.GetValueOnGameThread());
  const int32 MaxProbes = std::max(0, KestruneConsoleVariables::CVarks_Voxel_StampTies_MaxProbes.GetValueOnGameThread());
  const float HalfExtent = std::max(100.f, KestruneConsoleVariables::CVarks_Voxel_StampTies_ProbeHalfExtentCm.GetValueOnGameThread());
  const float Spacing = std::max(10.f, KestruneConsoleVariables::CVarks_Voxel_StampTies_ProbeSpacingCm.GetValueOnGameThread());

  TArray<FStampRecord> Records = CollectStampRecords(World);
  QD::IntroSort(Records, RecordLess);

  if (LabelMatchesDumpList(Label)) {
    for (const FStampRecord& Record : Records) {
      UE_LOG(LogKestrune, Display, "Voxel stamp key '%s': layer %s, priority %d, blend %d, at %s, hash %016llX, %s: %s", *Label,
             *Record.LayerName, Record.Priority, Record.BlendMode, *Record.Location.ToString(),
             static_cast<unsigned long long>(Record.PropertyHash), *Record.StampType, *Record.Name);
    }
  }

  int32 Groups = 0, StampsInGroups = 0;
  TArray<FTiePair> Pairs;
  for (size_t Start = 0; Start < Records.size();) {
    size_t End = Start + 1;
    while (End < Records.size() && SameKey(Records[Start], Records[End], bIgnoreHash)) ++End;
    const int32 Size = static_cast<int32>(End - Start);
    if (Size > 1) {
      ++Groups;
      StampsInGroups += Size;
      // Each pair is tested once, n(n-1)/2 tests for n stamps: a group of 4 takes 6, a group of
      // 1000 takes 499500.
      for (size_t I = Start; I < End; ++I) {
        for (size_t J = I + 1; J < End; ++J) {
          FVector Center;
          if (FindOverlapPoint(Records[I], Records[J], Center)) Pairs.push_back({static_cast<int32>(I), static_cast<int32>(J), Center});
        }
      }
      // MaxLogged limits only the lines; groups, stamps and pairs beyond it still count in the
      // summary.
      if (Groups <= MaxLogged) {
        FString Names;
        for (size_t I = Start; I < End && I < Start + 6; ++I) Names += (I == Start ? "" : ", ") + Records[I].Name;
        const FStampRecord& First = Records[Start];
        UE_LOG(LogKestrune, Display,
               "Voxel stamp ties '%s': group %d, %d stamps, layer %s, priority %d, blend %d, at %s, hash %016llX, %s: %s%s", *Label,
               Groups, Size, *First.LayerName, First.Priority, First.BlendMode, *First.Location.ToString(),
               static_cast<unsigned long long>(First.PropertyHash), *First.StampType, *Names, Size >= 7 ? ", ..." : "");
      }
    }
    Start = End;
  }

  // The sort by position fixes the number K each pair gets below, and with it which pairs fall
  // under MaxLogged and MaxProbes.
  QD::IntroSort(Pairs, [](const FTiePair& A, const FTiePair& B) {
    return A.Center.X != B.Center.X ? A.Center.X < B.Center.X : A.Center.Y < B.Center.Y;
  });
  UE_LOG(LogKestrune, Display, "Voxel stamp ties '%s': %d stamps, %d tie groups holding %d stamps, %d overlapping tied pairs%s.",
         *Label, Num(Records), Groups, StampsInGroups, Num(Pairs), bIgnoreHash ? " (hash ignored)" : "");

  for (int32 K = 1; K <= Num(Pairs); ++K) {
    const FTiePair& Pair = Pairs[K - 1];
    const FStampRecord& First = Records[Pair.First];
    if (K <= MaxLogged) {
      UE_LOG(LogKestrune, Display, "Voxel stamp ties '%s': overlapping pair %d at %s, layer %s: %s + %s", *Label, K,
             *Pair.Center.ToString(), *First.LayerName, *First.Name, *Records[Pair.Second].Name);
    }
    // ProbeLayer samples heights, so pairs on other layers are logged but not probed; they still
    // use up a number against MaxProbes.
    if (Mode >= 2 && K <= MaxProbes && First.bHeightLayer) {
      const FVoxelStackLayer Default = GetDefault<UQD_CharacterPopulationSettings>()->GetStackAndLayer();
      // The stack comes from the settings and the layer from the tied stamps, so the probe samples
      // the layer the tie is on.
      const FVoxelStackLayer Layer(Default.Stack.Get(), const_cast<UVoxelLayer*>(First.Layer));
      QD_TerrainProbe::ProbeLayer(World, FString::Printf("%s tie %d at %.0f,%.0f", *Label, K, Pair.Center.X, Pair.Center.Y),
                                  Pair.Center, "explicit", HalfExtent, Spacing, Layer);
    }
  }
}

}  // namespace QD_StampTies
