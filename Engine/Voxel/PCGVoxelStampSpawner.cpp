#include "Voxel/PCGVoxelStampSpawner.h"

#include "Object/Reflection.h"
#include "PCG/PCGComponent.h"
#include "Voxel/VoxelStamps.h"

QD_IMPLEMENT_CLASS(UPCGVoxelStampSpawnerSettings, VoxelPCG) { R.Property("Stamp", &UPCGVoxelStampSpawnerSettings::Stamp, CPF_Edit); }

namespace {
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
    for (const FPCGTaggedData& Input : Inputs) {
      if (const auto* Points = Cast<UPCGPointData>(Input.Data.Get())) {
        for (const FPCGPoint& Point : Points->Points) Stamps->Instances.push_back({Point.Transform, {}});
      }
    }
    Stamps->RegisterComponent();
    auto* Managed = NewObject<UPCGManagedComponent>(Source);
    Managed->GeneratedComponent = Stamps;
    Source->AddToManagedResources(Managed);
    return true;
  }
};
}  // namespace

FPCGElementPtr UPCGVoxelStampSpawnerSettings::CreateElement() const { return std::make_shared<FPCGVoxelStampSpawnerElement>(); }
