/*
 * Redirects asset paths to copies made for one save version, so a partition cell keeps the look it
 * was first generated with. The element takes the cell coordinate from the partition actor that
 * owns the source component and asks CellVersion for the version. It then rebuilds each usable
 * input set, testing for every path whether the name made by SnapshotPath exists. The list of
 * recorded versions on the save component is the state shared between runs: the first run with
 * authority adds a cell, and later runs find it.
 */
#include "KestruneGame/PCG/QD_GetSnapshotAssets.h"

#include "Framework/AssetRegistry.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Game/KestruneGameState.h"
#include "KestruneGame/PCG/QD_PCGSaveComponent.h"
#include "Object/Reflection.h"
#include "PCG/PCGComponent.h"
#include "QD_SaveSettings.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_GetSnapshotAssets, KestruneGame) {}

namespace {

// The cell's version: the one recorded for it, else the current one, which the server records.
FQD_SaveVersionInfo CellVersion(UWorld* World, const FIntVector& Cell) {
  auto* State = World ? World->GetGameState<AKestruneGameState>() : nullptr;
  UQD_PCGSaveComponent* Save = State ? State->GetPCGSaveComponent() : nullptr;
  if (Save) {
    for (const FQD_PartitionSaveData& Entry : Save->PartitionSaveVersions) {
      // A recorded version wins over the current one, which is why this search comes before the
      // settings are read.
      if (Entry.GridCoord == Cell) return Entry.SaveVersionInfo;
    }
  }
  const UQD_SaveSettings* Settings = UQD_SaveSettings::Get();
  // Without settings the version is -1, so snapshot names end in "CL--1".
  const FQD_SaveVersionInfo Current = Settings ? Settings->GetCurrentSaveVersion() : FQD_SaveVersionInfo{-1};
  if (!Save) {
    UE_LOG(LogKestrune, Warning, "No PCG save component on the game state: cell versions are not recorded");
  } else if (Save->GetOwner() && Save->GetOwner()->HasAuthority()) {
    // Reached only when the search found no entry, so this function does not add a second one for
    // the same cell. Without authority the current version is used but not stored, and the next
    // call searches again.
    FQD_PartitionSaveData& Entry = Save->PartitionSaveVersions.emplace_back();
    Entry.GridCoord = Cell;
    Entry.SaveVersionInfo = Current;
  }
  return Current;
}

class FQD_GetSnapshotAssetsElement : public IPCGElement {
 public:
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    UPCGComponent* Component = Context->GetSourceComponent();
    auto* Partition = Component ? Cast<APCGPartitionActor>(Component->GetOwner()) : nullptr;
    if (!Partition || !IsValid(Partition)) {
      UE_LOG(LogKestrune, Warning, "Failed to get Partition Actor from Source Component in FQD_GetSnapshotAssetsElement::ExecuteInternal");
      return true;
    }
    const FQD_SaveVersionInfo Version = CellVersion(Partition->GetWorld(), Partition->GridCoord);
    const IAssetRegistry& Registry = IAssetRegistry::Get();
    for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(PCGPinConstants::DefaultInputLabel)) {
      const auto* Set = Cast<UPCGParamData>(Input.Data.Get());
      if (!Set || !Set->Metadata) {
        UE_LOG(LogKestrune, Warning, "Input data is not of type UPCGParamData");
        continue;
      }
      TArray<FName> Names;
      TArray<EPCGMetadataTypes> Types;
      Set->Metadata->GetAttributes(Names, Types);
      // A set with no attributes produces no output at all, while one with attributes but no rows
      // still produces an empty set.
      if (Names.empty()) continue;
      auto* Output = FPCGContext::NewObject_AnyThread<UPCGParamData>(Context);
      if (!Output) continue;
      Context->OutputData.TaggedData.push_back({Output, {}, PCGPinConstants::DefaultOutputLabel});
      // One output row per input row, each path swapped on its own row.
      const int64 Rows = Set->Metadata->GetItemCountForChild();
      // The new rows are addressed as consecutive keys from First, so input row 2 is written to
      // First + 2. With no rows the 0 is never used, because the row loop does not run.
      const PCGMetadataEntryKey First = Rows > 0 ? Output->Metadata->AddEntries(Rows) : 0;
      for (size_t A = 0; A < Names.size(); ++A) {
        // Attributes of other types are left out of the output. This test also guarantees that the
        // std::get below finds a path in the value.
        if (Types[A] != EPCGMetadataTypes::SoftObjectPath) continue;
        const FPCGMetadataAttribute* Source = Set->Metadata->GetConstAttribute(Names[A]);
        FPCGMetadataAttribute* Target =
            Source ? Output->Metadata->CreateAttribute(Names[A], Source->GetDefaultValue(), false, false) : nullptr;
        if (!Target) {
          UE_LOG(LogKestrune, Warning, "Failed to find or create attribute %s", *Names[A].ToString());
          continue;
        }
        for (int64 Row = 0; Row < Rows; ++Row) {
          FSoftObjectPath Path = std::get<FSoftObjectPath>(Source->GetValueFromItemKey(Row));
          const FSoftObjectPath Snapshot = QD_GetSnapshotAssets::SnapshotPath(Path.GetAssetName(), Version.Version);
          // Known on disk to the registry, or already in memory.
          if (Registry.GetAssetByObjectPath(Snapshot).IsValid() || Snapshot.ResolveObject()) Path = Snapshot;
          // Path still holds the input's own value when no snapshot was found, so the row is never
          // left at the attribute's default.
          Target->SetValue<FSoftObjectPath>(First + Row, Path);
        }
      }
    }
    return true;
  }
};
}  // namespace

FSoftObjectPath QD_GetSnapshotAssets::SnapshotPath(const FString& AssetName, int32 Version) {
  // The name serves as both package and object name: "Oak" with version 1234 gives
  // "/Game/Versioning/Oak/Oak_CL-1234.Oak_CL-1234".
  const FString Name = AssetName + "_" + FString::Printf("CL-%d", Version);
  return FSoftObjectPath(FString::Printf("/Game/Versioning/%s/%s.%s", *AssetName, *Name, *Name));
}

TArray<FPCGPinProperties> UQD_GetSnapshotAssets::InputPinProperties() const {
  return {FPCGPinProperties(PCGPinConstants::DefaultInputLabel, EPCGDataType::Param)};
}
TArray<FPCGPinProperties> UQD_GetSnapshotAssets::OutputPinProperties() const {
  return {FPCGPinProperties(PCGPinConstants::DefaultOutputLabel, EPCGDataType::Param)};
}
FPCGElementPtr UQD_GetSnapshotAssets::CreateElement() const { return std::make_shared<FQD_GetSnapshotAssetsElement>(); }
