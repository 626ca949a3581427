/*
 * Collects partition records by label and turns the resulting snapshots into CRCs, summary lines
 * and JSON files. AppendPartition fills the map and GetSnapshots copies it out, both under
 * SnapshotLock, so the free functions can work on the copy without holding the lock.
 * SortPartitions orders a snapshot's records by cell and breaks ties with GetPartitionCrc;
 * GetSnapshotCrc and SnapshotToJson both take their order from it. The record CRC reads the
 * fingerprint settings on each call, so one snapshot can give a different CRC after those settings
 * change.
 */
#include "QD_PCGFingerprintSubsystem.h"

#include <algorithm>
#include <tuple>

#include "Core/Paths.h"
#include "Core/StoragePipe.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_PCGFingerprintSettings.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_PCGFingerprintSubsystem, QDPCGFingerprint) {}

// Gives null for a null world, so callers check the result before use.
UQD_PCGFingerprintSubsystem* UQD_PCGFingerprintSubsystem::Get(const UWorld* World) {
  return World ? World->GetSubsystem<UQD_PCGFingerprintSubsystem>() : nullptr;
}

void UQD_PCGFingerprintSubsystem::AppendPartition(FName Label, const FString& GraphName,
                                                  FQD_PCGPartitionFingerprint Partition) {
  // Find, insert and append share one lock scope: a second thread with the same new label waits
  // and then finds the snapshot instead of racing to add it.
  std::lock_guard<std::mutex> Guard(SnapshotLock);
  auto Found = Snapshots.find(Label);
  if (Found == Snapshots.end()) Found = Snapshots.emplace(Label, FQD_PCGFingerprintSnapshot()).first;
  FQD_PCGFingerprintSnapshot& Snapshot = Found.value();
  Snapshot.Label = Label.ToString();
  // An empty name keeps the one already stored; otherwise the latest caller's name wins.
  if (!GraphName.IsEmpty()) Snapshot.GraphName = GraphName;
  Snapshot.Partitions.push_back(std::move(Partition));
}

TMap<FName, FQD_PCGFingerprintSnapshot> UQD_PCGFingerprintSubsystem::GetSnapshots() const {
  std::lock_guard<std::mutex> Guard(SnapshotLock);
  return Snapshots;
}

namespace QD_PCGFingerprint {
namespace {
bool Contains(const TArray<FName>& Names, FName Name) { return std::find(Names.begin(), Names.end(), Name) != Names.end(); }

void AppendIndent(FString& Out, int32 Depth) { Out.append(static_cast<size_t>(Depth) * 2, ' '); }
}  // namespace

uint32 GetPartitionCrc(const FQD_PCGPartitionFingerprint& Partition) {
  const UQD_PCGFingerprintSettings* Settings = GetDefault<UQD_PCGFingerprintSettings>();
  FCrcStream Crc;
  // Items are hashed in the order they are stored, so swapping two inputs changes the CRC.
  for (const FQD_PCGDataFingerprint& Data : Partition.Data) {
    Crc.AddString(Data.DataClass);
    Crc.AddString(Data.Pin.ToString());
    // The count goes in before the tags, which marks where the tag list ends and the next values
    // begin.
    Crc.Add<int32>(Num(Data.Tags));
    for (const FString& Tag : Data.Tags) Crc.AddString(Tag);
    Crc.Add<int32>(Data.NumPoints);
    Crc.Add<uint32>(Data.Bounds.IsValid ? 1u : 0u);
    // The corners are hashed even for an invalid box, so an empty item needs fixed corner values
    // to give a repeatable CRC. Doubles go in by bit pattern; BoundsTolerance plays no part here.
    for (const FVector& Corner : {Data.Bounds.Min, Data.Bounds.Max}) {
      Crc.AddDouble(Corner.X);
      Crc.AddDouble(Corner.Y);
      Crc.AddDouble(Corner.Z);
    }
    // Nodes that write their points from several threads give them in any order.
    if (!Settings->bIgnorePointOrder) Crc.Add<uint32>(static_cast<uint32>(Data.OrderCrc));
    for (const FQD_PCGAttributeFingerprint& Attribute : Data.Attributes) {
      // An empty include list lets every attribute through. The ignore list is applied afterwards
      // and wins: with Include {A, B} and Ignore {B}, only A is hashed.
      if (!Settings->IncludeAttributes.empty() && !Contains(Settings->IncludeAttributes, Attribute.Name)) continue;
      if (Contains(Settings->IgnoreAttributes, Attribute.Name)) continue;
      Crc.AddString(Attribute.Name.ToString());
      Crc.Add<uint32>(static_cast<uint32>(Attribute.Crc));
    }
  }
  return Crc.Get();
}

TArray<const FQD_PCGPartitionFingerprint*> SortPartitions(const FQD_PCGFingerprintSnapshot& Snapshot) {
  // The CRC is worked out once per record and kept beside it, because calling GetPartitionCrc
  // inside the comparison would rehash records many times over.
  TArray<std::pair<uint32, const FQD_PCGPartitionFingerprint*>> Keyed;
  Keyed.reserve(Snapshot.Partitions.size());
  for (const FQD_PCGPartitionFingerprint& Partition : Snapshot.Partitions) Keyed.emplace_back(GetPartitionCrc(Partition), &Partition);
  std::sort(Keyed.begin(), Keyed.end(), [](const auto& A, const auto& B) {
    const FQD_PCGPartitionFingerprint& PA = *A.second;
    const FQD_PCGPartitionFingerprint& PB = *B.second;
    // Grid size decides first, then X, Y, Z as signed numbers, then the CRC. At one size, cell
    // (-1, 0, 1) comes before (2, 0, 1).
    return std::tie(PA.GridSize, PA.GridCoord.X, PA.GridCoord.Y, PA.GridCoord.Z, A.first) <
           std::tie(PB.GridSize, PB.GridCoord.X, PB.GridCoord.Y, PB.GridCoord.Z, B.first);
  });
  // The result points into Snapshot.Partitions: it is valid only while the snapshot lives and that
  // array is not changed.
  TArray<const FQD_PCGPartitionFingerprint*> Sorted;
  Sorted.reserve(Keyed.size());
  for (const auto& Entry : Keyed) Sorted.push_back(Entry.second);
  return Sorted;
}

uint32 GetSnapshotCrc(const FQD_PCGFingerprintSnapshot& Snapshot) {
  FCrcStream Crc;
  for (const FQD_PCGPartitionFingerprint* Partition : SortPartitions(Snapshot)) {
    // The cell is hashed here because GetPartitionCrc leaves it out. Without it, equal content
    // moved to another cell could go unnoticed.
    Crc.Add<int64>(Partition->GridSize);
    Crc.Add<int32>(Partition->GridCoord.X);
    Crc.Add<int32>(Partition->GridCoord.Y);
    Crc.Add<int32>(Partition->GridCoord.Z);
    Crc.Add<uint32>(GetPartitionCrc(*Partition));
  }
  return Crc.Get();
}

TArray<FString> DescribeSnapshots(const TMap<FName, FQD_PCGFingerprintSnapshot>& Snapshots) {
  // The map's own iteration order is not relied on; pointers to its entries are sorted by label so
  // that the lines come out in a steady order.
  TArray<const FQD_PCGFingerprintSnapshot*> Ordered;
  for (const auto& [Label, Snapshot] : Snapshots) Ordered.push_back(&Snapshot);
  std::sort(Ordered.begin(), Ordered.end(), [](const FQD_PCGFingerprintSnapshot* A, const FQD_PCGFingerprintSnapshot* B) {
    return QD::Ascii::Compare(A->Label, B->Label) < 0;
  });
  TArray<FString> Lines;
  for (const FQD_PCGFingerprintSnapshot* Snapshot : Ordered) {
    Lines.push_back(FString::Printf("Fingerprint '%s': %d partitions, CRC %08X", *Snapshot->Label, Num(Snapshot->Partitions),
                                    GetSnapshotCrc(*Snapshot)));
  }
  return Lines;
}

FString JsonString(const FString& Text) {
  FString Out = "\"";
  for (char C : Text) {
    const auto Byte = static_cast<uint8>(C);
    if (C == '"' || C == '\\') {
      Out += '\\';
      Out += C;
    } else if (Byte < 0x20) {
      Out += FString::Printf("\\u%04x", Byte);
    } else {
      Out += C;
    }
  }
  return Out + "\"";
}

FString SnapshotToJson(const FQD_PCGFingerprintSnapshot& Snapshot) {
  FString Out = "{\n";
  Out += "  \"Label\": " + JsonString(Snapshot.Label) + ",\n";
  Out += "  \"GraphName\": " + JsonString(Snapshot.GraphName) + ",\n";
  Out += FString::Printf("  \"FormatVersion\": %d,\n", Snapshot.FormatVersion);
  // CRCs are written as quoted, zero-padded hex, so 0x1A2B appears as "00001A2B".
  Out += FString::Printf("  \"Crc\": \"%08X\",\n", GetSnapshotCrc(Snapshot));
  Out += "  \"Partitions\": [";
  const TArray<const FQD_PCGPartitionFingerprint*> Sorted = SortPartitions(Snapshot);
  for (size_t P = 0; P < Sorted.size(); ++P) {
    const FQD_PCGPartitionFingerprint& Partition = *Sorted[P];
    // The separator is written before an element, never after it, so the last one leaves no
    // trailing comma. The data, tag and attribute loops do the same.
    Out += P == 0 ? "\n" : ",\n";
    Out += "    {\n";
    if (Partition.HasGridCell()) {
      Out += FString::Printf("      \"GridCoord\": [%d, %d, %d],\n", Partition.GridCoord.X, Partition.GridCoord.Y,
                             Partition.GridCoord.Z);
    } else {
      Out += "      \"GridCoord\": null,\n";
    }
    Out += FString::Printf("      \"GridSize\": %lld,\n", static_cast<long long>(Partition.GridSize));
    Out += FString::Printf("      \"Crc\": \"%08X\",\n", GetPartitionCrc(Partition));
    Out += "      \"Data\": [";
    for (size_t D = 0; D < Partition.Data.size(); ++D) {
      const FQD_PCGDataFingerprint& Data = Partition.Data[D];
      Out += D == 0 ? "\n" : ",\n";
      AppendIndent(Out, 4);
      Out += "    {\n";
      Out += "          \"DataClass\": " + JsonString(Data.DataClass) + ",\n";
      Out += "          \"Pin\": " + JsonString(Data.Pin.ToString()) + ",\n";
      Out += "          \"Tags\": [";
      for (size_t T = 0; T < Data.Tags.size(); ++T) Out += (T == 0 ? "" : ", ") + JsonString(Data.Tags[T]);
      Out += "],\n";
      Out += FString::Printf("          \"NumPoints\": %d,\n", Data.NumPoints);
      if (Data.Bounds.IsValid) {
        // 17 significant digits are enough for a double to be read back as exactly the same value.
        Out += FString::Printf("          \"Bounds\": [%.17g, %.17g, %.17g, %.17g, %.17g, %.17g],\n", Data.Bounds.Min.X,
                               Data.Bounds.Min.Y, Data.Bounds.Min.Z, Data.Bounds.Max.X, Data.Bounds.Max.Y, Data.Bounds.Max.Z);
      } else {
        Out += "          \"Bounds\": null,\n";
      }
      // The order CRC and the complete attribute list are written whatever the settings say, so a
      // file can hold values that its own "Crc" leaves out.
      Out += FString::Printf("          \"OrderCrc\": \"%08X\",\n", static_cast<uint32>(Data.OrderCrc));
      Out += "          \"Attributes\": {";
      for (size_t A = 0; A < Data.Attributes.size(); ++A) {
        Out += A == 0 ? "\n" : ",\n";
        Out += "            " + JsonString(Data.Attributes[A].Name.ToString()) +
               FString::Printf(": \"%08X\"", static_cast<uint32>(Data.Attributes[A].Crc));
      }
      Out += Data.Attributes.empty() ? "}\n" : "\n          }\n";
      Out += "        }";
    }
    // An empty array closes on its opening line; a filled one needs a line break first.
    Out += Partition.Data.empty() ? "]\n" : "\n      ]\n";
    Out += "    }";
  }
  Out += Sorted.empty() ? "]\n" : "\n  ]\n";
  Out += "}\n";
  return Out;
}

bool WriteSnapshots(const TMap<FName, FQD_PCGFingerprintSnapshot>& Snapshots, const FString& Folder,
                    TArray<FString>& OutPaths) {
  // One failed file does not stop the rest. Paths are appended to OutPaths without clearing it,
  // and an empty map returns true.
  bool bAll = true;
  for (const auto& [Label, Snapshot] : Snapshots) {
    // A label is the content's text: it names a file only once made a valid file name.
    const FString Path = FPaths::Combine(Folder, "Fingerprint_" + FPaths::MakeValidFileName(Snapshot.Label, '_') + ".json");
    if (QD::WriteFileAtomically(Path, SnapshotToJson(Snapshot))) {
      OutPaths.push_back(Path);
    } else {
      bAll = false;
    }
  }
  return bAll;
}

}  // namespace QD_PCGFingerprint
