#include "PCG/Elements/PCGStaticMeshSpawner.h"

#include "Object/Reflection.h"
#include "PCG/PCGAttributeAccessor.h"
#include "PCG/PCGComponent.h"

QD_IMPLEMENT_CLASS(UPCGStaticMeshSpawnerSettings, PCG) {
  R.Property("MeshAttribute", &UPCGStaticMeshSpawnerSettings::MeshAttribute, CPF_Edit);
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
    TArray<UPCGManagedISMComponent*> ByMesh;
    for (const FPCGTaggedData& Input : Context->InputData.GetInputsByPin(PCGPinConstants::DefaultInputLabel)) {
      FPCGTaggedData& Record = Context->OutputData.TaggedData.emplace_back(Input);
      Record.Pin = PCGPinConstants::DefaultOutputLabel;
      const auto* Points = Cast<UPCGPointData>(Input.Data.Get());
      if (!Points || !Source) continue;
      const auto Selector = FPCGAttributePropertySelector::CreateAttributeSelector(Settings->MeshAttribute);
      const auto Accessor = PCGAttributeAccessorHelpers::CreateConstAccessor(Points, Selector);
      const auto Keys = PCGAttributeAccessorHelpers::CreateConstKeys(Points, Selector);
      if (!Accessor || !Keys) continue;
      for (int32 Index = 0; Index < Num(Points->Points); ++Index) {
        FSoftObjectPath Mesh;
        FString Text;
        if (!Accessor->Get<FSoftObjectPath>(Mesh, Index, *Keys) && Accessor->Get<FString>(Text, Index, *Keys)) Mesh = Text;
        if (Mesh.IsNull()) continue;
        auto It = std::find_if(ByMesh.begin(), ByMesh.end(), [&](const UPCGManagedISMComponent* R) { return R->Mesh == Mesh; });
        if (It == ByMesh.end()) {
          auto* Resource = NewObject<UPCGManagedISMComponent>(Source);
          Resource->Mesh = Mesh;
          Source->AddToManagedResources(Resource);
          ByMesh.push_back(Resource);
          It = ByMesh.end() - 1;
        }
        (*It)->Instances.push_back(Points->Points[Index].Transform);
      }
    }
    return true;
  }
};
}  // namespace

FPCGElementPtr UPCGStaticMeshSpawnerSettings::CreateElement() const { return std::make_shared<FPCGStaticMeshSpawnerElement>(); }
