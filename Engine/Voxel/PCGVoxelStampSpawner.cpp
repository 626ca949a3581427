/*
 * Runs once over all inputs and gathers one stamp instance per point into a single component,
 * which is registered only after the last point. Inputs are copied to the output before anything
 * can stop the run, so the points pass on even when no stamp is made. Two helpers read a point's
 * attributes and answer with false or an empty string when there is nothing usable, which leaves
 * that part of the instance as the point gave it. The finished component is handed to the source
 * component, which releases it on cleanup.
 */
#include "Voxel/PCGVoxelStampSpawner.h"

#include <cmath>

#include "Object/Reflection.h"
#include "PCG/PCGMetadata.h"
#include "PCG/PCGComponent.h"
#include "Voxel/VoxelStamps.h"

QD_IMPLEMENT_CLASS(UPCGVoxelStampSpawnerSettings, VoxelPCG) {
  QD_PROPERTY(R, Stamp, CPF_Edit);
  QD_PROPERTY(R, SizeXAttribute, CPF_Edit);
  QD_PROPERTY(R, SizeYAttribute, CPF_Edit);
  QD_PROPERTY(R, MetadataAttribute, CPF_Edit);
}

namespace {
// Use Out only when this returns true: a non-finite number is stored there before the check
// rejects it.
bool ReadNumber(const UPCGMetadata* Metadata, FName Name, PCGMetadataEntryKey Key, double& Out) {
  const FPCGMetadataAttribute* Attribute = Metadata && !Name.IsNone() ? Metadata->GetConstAttribute(Name) : nullptr;
  if (!Attribute) return false;
  bool bRead = false;
  std::visit(
      [&](const auto& V) {
        using T = std::decay_t<decltype(V)>;
        // bool counts as arithmetic in C++, so it is shut out by name; the other non-numeric types
        // leave bRead false.
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
          Out = static_cast<double>(V);
          bRead = std::isfinite(Out);
        }
      },
      Attribute->GetValueFromItemKey(Key));
  return bRead;
}

FString ReadPath(const UPCGMetadata* Metadata, FName Name, PCGMetadataEntryKey Key) {
  const FPCGMetadataAttribute* Attribute = Metadata && !Name.IsNone() ? Metadata->GetConstAttribute(Name) : nullptr;
  if (!Attribute) return FString();
  const FPCGMetadataValue Value = Attribute->GetValueFromItemKey(Key);
  if (const auto* Path = std::get_if<FSoftObjectPath>(&Value)) return Path->ToString();
  if (const auto* Text = std::get_if<FString>(&Value)) return *Text;
  return FString();
}
class FPCGVoxelStampSpawnerElement : public IPCGElement {
 public:
  // Components are made and registered on the game thread.
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    const auto* Settings = Context->GetInputSettings<UPCGVoxelStampSpawnerSettings>();
    UPCGComponent* Source = Context->GetSourceComponent();
    AActor* Owner = Source ? Source->GetOwner() : nullptr;
    const TArray<FPCGTaggedData> Inputs = Context->InputData.GetInputsByPin(PCGPinConstants::DefaultInputLabel);
    for (const FPCGTaggedData& Input : Inputs) {
      FPCGTaggedData& Record = Context->OutputData.TaggedData.emplace_back(Input);
      Record.Pin = PCGPinConstants::DefaultOutputLabel;
    }
    if (!Owner || !Settings->Stamp.GetPtr<FVoxelStamp>()) return true;
    auto* Stamps = NewObject<UVoxelInstancedStampComponent>(Owner);
    Stamps->Template = Settings->Stamp;
    // Null for any other kind of stamp, which then ignores both size attributes.
    const auto* Height = Settings->Stamp.GetPtr<FVoxelHeightStamp>();
    // Metadata assets by path, loaded once per execution.
    TMap<FString, UVoxelMetadata*> MetadataByPath;
    for (const FPCGTaggedData& Input : Inputs) {
      const auto* Points = Cast<UPCGPointData>(Input.Data.Get());
      if (!Points) continue;
      const UPCGMetadata* Metadata = Points->ConstMetadata();
      for (const FPCGPoint& Point : Points->Points) {
        FVoxelStampInstance Instance{Point.Transform, {}};
        double Size = 0.0;
        // The attribute replaces the point's own scale on that axis instead of multiplying it: for
        // a stamp with SizeX 2000, a value of 500 sets Scale.X to 0.25. An axis whose attribute
        // can't be read, or whose stamp size is 0, keeps the point's scale.
        if (Height) {
          FVector Scale = Instance.Transform.GetScale3D();
          if (ReadNumber(Metadata, Settings->SizeXAttribute, Point.MetadataEntry, Size) && Height->SizeX != 0.f) Scale.X = Size / Height->SizeX;
          if (ReadNumber(Metadata, Settings->SizeYAttribute, Point.MetadataEntry, Size) && Height->SizeY != 0.f) Scale.Y = Size / Height->SizeY;
          Instance.Transform.SetScale3D(Scale);
        }
        if (const FString Path = ReadPath(Metadata, Settings->MetadataAttribute, Point.MetadataEntry); !Path.IsEmpty()) {
          auto It = MetadataByPath.find(Path);
          // A failed load is stored as null, so a bad path shared by many points is tried once and
          // each of them just gets no metadata.
          if (It == MetadataByPath.end()) It = MetadataByPath.insert({Path, Cast<UVoxelMetadata>(FSoftObjectPath(Path).TryLoad())}).first;
          if (It->second) Instance.Metadata.push_back({It->second, 1.f});
        }
        Stamps->Instances.push_back(std::move(Instance));
      }
    }
    // Registering comes after the loop so that the full instance list is there when the component
    // is registered.
    Stamps->RegisterComponent();
    auto* Managed = NewObject<UPCGManagedComponent>(Source);
    Managed->GeneratedComponent = Stamps;
    Source->AddToManagedResources(Managed);
    return true;
  }
};
}  // namespace

FPCGElementPtr UPCGVoxelStampSpawnerSettings::CreateElement() const { return std::make_shared<FPCGVoxelStampSpawnerElement>(); }
