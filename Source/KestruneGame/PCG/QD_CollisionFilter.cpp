/*
 * Works in two prepare steps and a filter pass that share the context. The first prepare call
 * turns each point's Mesh path into an index into a list of distinct paths; the later calls wait
 * for the load and store one verdict per path. Execution then keeps the points whose index has a
 * true verdict. PointMeshIndices runs parallel to the default pin's inputs, so both phases must
 * fetch them in the same way.
 */
#include "KestruneGame/PCG/QD_CollisionFilter.h"

#include <unordered_map>

#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/PCG/QD_PCGPointNodes.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_CollisionFilter, KestruneGame) { QD_PROPERTY(R, CollisionChannels, CPF_Edit); }

namespace {
const FString Namespace = "QD_CollisionFilter";

class FQD_CollisionFilterElement : public IPCGElement {
 public:
  std::unique_ptr<FPCGContext> CreateContext() const override { return std::make_unique<FQD_CollisionFilterContext>(); }
  // Only loading and inspecting the meshes needs the game thread.
  bool CanExecuteOnlyOnMainThread(FPCGContext* InContext) const override {
    const auto* Context = static_cast<FQD_CollisionFilterContext*>(InContext);
    // False until the paths are gathered, so the first prepare call may run on any thread. Setting
    // bPathsGathered moves the rest of that phase to the game thread, and execution is free of it
    // again.
    return Context && Context->CurrentPhase == EPCGExecutionPhase::PrepareData && Context->bPathsGathered;
  }

 protected:
  bool PrepareDataInternal(FPCGContext* InContext) const override;
  bool ExecuteInternal(FPCGContext* InContext) const override;
};

bool FQD_CollisionFilterElement::PrepareDataInternal(FPCGContext* InContext) const {
  auto* Context = static_cast<FQD_CollisionFilterContext*>(InContext);
  if (!Context->bPathsGathered) {
    const auto* Settings = Context->GetInputSettings<UQD_CollisionFilter>();
    if (Settings) {
      for (const auto Channel : Settings->CollisionChannels) {
        const int32 Value = Channel.GetIntValue();
        // Channels numbered 32 or higher are dropped, and so are repeats: 1, 1, 40 leaves just 1.
        if (Value < 32 && std::find(Context->Channels.begin(), Context->Channels.end(), Value) == Context->Channels.end()) {
          Context->Channels.push_back(Value);
        }
      }
    }
    const TArray<FPCGTaggedData> Inputs = Context->InputData.GetInputsByPin(PCGPinConstants::DefaultInputLabel);
    // Each input gets a list, even one skipped below, because execution looks lists up by input
    // position. A list left empty keeps none of that input's points.
    Context->PointMeshIndices.assign(Inputs.size(), {});
    std::unordered_map<std::string, int32> Known;
    for (size_t J = 0; J < Inputs.size(); ++J) {
      const auto* Points = Cast<UPCGPointData>(Inputs[J].Data.Get());
      if (!Points) {
        PCGLog::LogError(Context, NSLOCTEXT(Namespace, "InvalidInput", "Expected point data on the input pin."));
        continue;
      }
      // With no channel nothing can block, so the points are rejected without loading a mesh.
      if (Points->GetPoints().empty() || Context->Channels.empty()) continue;
      const FPCGMetadataAttribute* Mesh = Points->ConstMetadata() ? Points->ConstMetadata()->GetConstAttribute("Mesh") : nullptr;
      if (!Mesh || Mesh->GetTypeId() != EPCGMetadataTypes::SoftObjectPath) {
        PCGLog::LogError(Context, NSLOCTEXT(Namespace, "InvalidMeshAttribute",
                                            "Points must have a Mesh attribute of type Soft Object Path; rejecting this input's points."));
        continue;
      }
      TArray<int32>& Indices = Context->PointMeshIndices[J];
      Indices.reserve(Points->GetPoints().size());
      for (const FPCGPoint& Point : Points->GetPoints()) {
        const FSoftObjectPath Path = std::get<FSoftObjectPath>(Mesh->GetValueFromItemKey(Point.MetadataEntry));
        if (Path.IsNull()) {
          // The -1 holds the point's place: execution takes the position in this list as the
          // point's index.
          Indices.push_back(-1);
          continue;
        }
        // An existing entry is left alone and gives back its first index, also across inputs, so
        // paths A, B, A yield 0, 1, 0 and MeshPaths holds two.
        auto [It, bNew] = Known.emplace(Path.ToString(), Num(Context->MeshPaths));
        if (bNew) Context->MeshPaths.push_back(Path);
        Indices.push_back(It->second);
      }
    }
    Context->bPathsGathered = true;
    // False leaves the phase unfinished, so that the next call starts past this block under the
    // game thread rule.
    return false;
  }
  if (!PCGAsyncLoad::PrepareLoad(Context, Context->MeshPaths)) return false;
  // Starts out false so that a path that does not resolve to a static mesh rejects its points
  // without a special case later.
  Context->MeshBlocks.assign(Context->MeshPaths.size(), false);
  for (size_t I = 0; I < Context->MeshPaths.size(); ++I) {
    const UObject* Mesh = Context->MeshPaths[I].ResolveObject();
    if (!Cast<UStaticMesh>(const_cast<UObject*>(Mesh))) {
      PCGLog::LogWarning(Context, FText::Format(NSLOCTEXT(Namespace, "InvalidMesh", "Could not load static mesh '{0}'; rejecting its points."),
                                                {FText::FromString(Context->MeshPaths[I].ToString())}));
      continue;
    }
    Context->MeshBlocks[I] = QD_CollisionFilter::MeshBlocksAny(Mesh, Context->Channels);
  }
  return true;
}

bool FQD_CollisionFilterElement::ExecuteInternal(FPCGContext* InContext) const {
  auto* Context = static_cast<FQD_CollisionFilterContext*>(InContext);
  const TArray<FPCGTaggedData> Inputs = Context->InputData.GetInputsByPin(PCGPinConstants::DefaultInputLabel);
  for (size_t I = 0; I < Inputs.size(); ++I) {
    const auto* Points = Cast<UPCGPointData>(Inputs[I].Data.Get());
    if (!Points) continue;
    const TArray<int32>& Indices = I < Context->PointMeshIndices.size() ? Context->PointMeshIndices[I] : TArray<int32>();
    TArray<int32> Kept;
    for (size_t J = 0; J < Indices.size(); ++J) {
      const int32 Mesh = Indices[J];
      if (Mesh >= 0 && static_cast<size_t>(Mesh) < Context->MeshBlocks.size() && Context->MeshBlocks[static_cast<size_t>(Mesh)]) {
        Kept.push_back(static_cast<int32>(J));
      }
    }
    // Copying the input's record carries its tags along. The data is copied as a reference and
    // replaced below when points were dropped.
    FPCGTaggedData& Record = Context->OutputData.TaggedData.emplace_back(Inputs[I]);
    Record.Pin = PCGPinConstants::DefaultOutputLabel;
    // Nothing was dropped, so the input's own data is passed on and no new point data is made.
    if (Kept.size() == Points->GetPoints().size()) continue;
    UPCGPointData* Output = QD_PCGPointNodes::MakeOutputFrom(Context, Points);
    if (!Output) continue;
    Output->Points.reserve(Kept.size());
    // Kept is in ascending order, so the surviving points stay in their input order.
    for (int32 J : Kept) Output->Points.push_back(Points->GetPoints()[static_cast<size_t>(J)]);
    Record.Data = Output;
  }
  return true;
}
}  // namespace

bool QD_CollisionFilter::MeshBlocksAny(const UObject* Object, const TArray<int32>& Channels) {
  const auto* Mesh = Cast<UStaticMesh>(const_cast<UObject*>(Object));
  const UBodySetup* Body = Mesh ? Mesh->GetBodySetup() : nullptr;
  // A null object, an object of another class and a mesh without a body setup all count as not
  // blocking.
  if (!Body) return false;
  const FBodyInstance& Instance = Body->DefaultInstance;
  const ECollisionEnabled::Type Enabled = Instance.GetCollisionEnabled();
  // The accepted modes are listed one by one, so any other mode, such as no collision or probe
  // only, blocks nothing whatever its channel responses say.
  if (Enabled != ECollisionEnabled::QueryOnly && Enabled != ECollisionEnabled::PhysicsOnly && Enabled != ECollisionEnabled::QueryAndPhysics &&
      Enabled != ECollisionEnabled::QueryAndProbe) {
    return false;
  }
  for (int32 Channel : Channels) {
    // An overlap response does not count, and the first blocking channel settles the answer.
    if (Instance.Responses.GetResponse(static_cast<ECollisionChannel>(Channel)) == ECR_Block) return true;
  }
  return false;
}

TArray<FPCGPinProperties> UQD_CollisionFilter::InputPinProperties() const {
  return {QD_PCGPointNodes::RequiredPin(PCGPinConstants::DefaultInputLabel, EPCGDataType::Point, true)};
}
FPCGElementPtr UQD_CollisionFilter::CreateElement() const { return std::make_shared<FQD_CollisionFilterElement>(); }
