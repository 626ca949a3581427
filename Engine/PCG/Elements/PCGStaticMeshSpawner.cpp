/*
 * Turns points into mesh instances, gathered in one managed resource per mesh for the whole
 * execution, even when several inputs name the same mesh. For each input it first passes the
 * record on, then reads a mesh from each point and appends the point's transform to that mesh's
 * resource. Last, if a packer is set, it hands over just the instances this input added, together
 * with the input's points. The resources are registered with the source component as soon as they
 * are created.
 */
#include "PCG/Elements/PCGStaticMeshSpawner.h"

#include "Object/Reflection.h"
#include "PCG/PCGAttributeAccessor.h"
#include "PCG/PCGComponent.h"

QD_IMPLEMENT_CLASS(UPCGStaticMeshSpawnerSettings, PCG) {
  QD_PROPERTY(R, MeshAttribute, CPF_Edit);
  QD_PROPERTY(R, InstanceDataPackerParameters, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UPCGInstanceDataPackerBase, PCG) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UPCGManagedISMComponentWithCustomData, PCG) {}

// Leaves the output untouched, so its float count stays 0 and the spawner adds no custom data.
void UPCGInstanceDataPackerBase::PackInstances(FPCGContext&, const UPCGSpatialData*, const FPCGMeshInstanceList&,
                                               FPCGPackedCustomData&) const {}

bool UPCGManagedISMComponentWithCustomData::Release(bool bHardRelease) {
  // The packed floats belong to the instances being released, so they are dropped on a hard and on
  // a soft release alike.
  PackedCustomData = FPCGPackedCustomData();
  return Super::Release(bHardRelease);
}

namespace {
class FPCGStaticMeshSpawnerElement : public IPCGElement {
 public:
  // Managed resources belong to the component: the game thread adds them.
  bool CanExecuteOnlyOnMainThread(FPCGContext*) const override { return true; }

 protected:
  bool ExecuteInternal(FPCGContext* Context) const override {
    const auto* Settings = Context->GetInputSettings<UPCGStaticMeshSpawnerSettings>();
    UPCGComponent* Source = Context->GetSourceComponent();
    TArray<UPCGManagedISMComponentWithCustomData*> ByMesh;
    for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(PCGPinConstants::DefaultInputLabel)) {
      // Recorded before any check, so an input is passed on even if it holds no points or lacks
      // the mesh attribute.
      FPCGTaggedData& Record = Context->OutputData.TaggedData.emplace_back(Input);
      Record.Pin = PCGPinConstants::DefaultOutputLabel;
      const auto* Points = Cast<UPCGPointData>(Input.Data.Get());
      if (!Points || !Source) continue;
      const auto Selector = FPCGAttributePropertySelector::CreateAttributeSelector(Settings->MeshAttribute);
      const auto Accessor = PCGAttributeAccessorHelpers::CreateConstAccessor(Points, Selector);
      const auto Keys = PCGAttributeAccessorHelpers::CreateConstKeys(Points, Selector);
      if (!Accessor || !Keys) continue;
      // Notes how many meshes, and how many instances of each, there were before this input, so
      // the packing step can tell the new instances from the old.
      const size_t FirstOfInput = ByMesh.size();
      TArray<size_t> Before;
      for (const auto* Resource : ByMesh) Before.push_back(Resource->Instances.size());
      for (int32 Index = 0; Index < Num(Points->Points); ++Index) {
        FSoftObjectPath Mesh;
        FString Text;
        // The attribute is read as an object path first, and as a string only if that fails.
        if (!Accessor->Get<FSoftObjectPath>(Mesh, Index, *Keys) && Accessor->Get<FString>(Text, Index, *Keys)) Mesh = Text;
        if (Mesh.IsNull()) continue;
        auto It = std::find_if(ByMesh.begin(), ByMesh.end(), [&](const UPCGManagedISMComponentWithCustomData* R) { return R->Mesh == Mesh; });
        if (It == ByMesh.end()) {
          auto* Resource = NewObject<UPCGManagedISMComponentWithCustomData>(Source);
          Resource->Mesh = Mesh;
          Source->AddToManagedResources(Resource);
          ByMesh.push_back(Resource);
          // push_back may move the array's storage and leave the old iterator dangling, so it is
          // taken afresh.
          It = ByMesh.end() - 1;
        }
        (*It)->Instances.push_back(Points->Points[Index].Transform);
      }
      // Each mesh's instances from this input are packed from this input's points.
      if (const UPCGInstanceDataPackerBase* Packer = Settings->InstanceDataPackerParameters.Get()) {
        for (size_t R = 0; R < ByMesh.size(); ++R) {
          UPCGManagedISMComponentWithCustomData* Resource = ByMesh[R];
          // If mesh A had 3 instances before this input, which adds 2 to A and 4 to a new mesh B,
          // then FirstOfInput is 1 and Before is {3}: A is packed from instance 3 and B from 0.
          const size_t From = R < FirstOfInput ? Before[R] : 0;
          // This input added nothing to the mesh, so there is nothing to pack.
          if (From >= Resource->Instances.size()) continue;
          FPCGMeshInstanceList List{Resource->Mesh, TArray<FTransform>(Resource->Instances.begin() + static_cast<std::ptrdiff_t>(From),
                                                                       Resource->Instances.end())};
          FPCGPackedCustomData Packed;
          Packer->PackInstances(*Context, Points, List, Packed);
          if (Packed.NumCustomDataFloats <= 0) continue;
          FPCGPackedCustomData& Into = Resource->PackedCustomData;
          if (Into.NumCustomDataFloats == 0) Into.NumCustomDataFloats = Packed.NumCustomDataFloats;
          if (Into.NumCustomDataFloats != Packed.NumCustomDataFloats) continue;
          Into.CustomData.insert(Into.CustomData.end(), Packed.CustomData.begin(), Packed.CustomData.end());
        }
      }
    }
    return true;
  }
};
}  // namespace

FPCGElementPtr UPCGStaticMeshSpawnerSettings::CreateElement() const { return std::make_shared<FPCGStaticMeshSpawnerElement>(); }
