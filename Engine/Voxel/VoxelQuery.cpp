/*
 * Answers a point query on a height layer through a latent action. Starting a query samples five
 * positions asynchronously on the current layer picture and files an action holding the future.
 * The action is polled until the heights are ready, then turns them into a value, a normal and
 * metadata, and calls the callback. The two halves share an order of positions and of metadata, so
 * a change to either order must be made in both.
 */
#include "Voxel/VoxelQuery.h"

#include <atomic>

#include "Object/Reflection.h"
#include "Voxel/VoxelSubsystem.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FVoxelSeed, QDEngineVoxel) { R.Property("Seed", &FVoxelSeed::Seed, CPF_Edit); }
QD_IMPLEMENT_STRUCT(FVoxelPinValue, QDEngineVoxel) { R.Property("Float", &FVoxelPinValue::Float, CPF_Edit); }
QD_IMPLEMENT_STRUCT(FVoxelQueryResult, QDEngineVoxel) {
  R.Property("Value", &FVoxelQueryResult::Value);
  R.Property("Normal", &FVoxelQueryResult::Normal);
  R.Property("SurfaceTypes", &FVoxelQueryResult::SurfaceTypes);
  R.Property("MetadataToValue", &FVoxelQueryResult::MetadataToValue);
}

namespace {
class FVoxelQueryAction : public FPendingLatentAction {
 public:
  TFuture<FVoxelHeightQueryResult> Future;
  TArray<TWeakObjectPtr<UVoxelMetadata>> Metadatas;
  std::function<void(const FVoxelQueryResult&)> OnDone;
  bool bAborted = false;

  bool UpdateOperation() override {
    // True means the action is finished. An aborted one ends here without calling OnDone.
    if (bAborted) return true;
    if (!Future.IsReady()) return false;
    const FVoxelHeightQueryResult& Heights = Future.Get();
    FVoxelQueryResult Result;
    // Positions: the point, then (-50, 0), (+50, 0), (0, -50), (0, +50) for the normal.
    Result.Value = Heights.Heights[0];
    // Central differences over the 100 units between opposite samples. Heights of 10 at -50 and 30
    // at +50 in X give an X component of -0.2 before normalising, so the normal leans away from
    // the rising side.
    Result.Normal = FVector(-(Heights.Heights[2] - Heights.Heights[1]) / 100.0, -(Heights.Heights[4] - Heights.Heights[3]) / 100.0, 1.0)
                        .GetSafeNormal();
    Result.SurfaceTypes.push_back(QD::Voxel::GetGroundSurfaceType());
    for (size_t M = 0; M < Metadatas.size(); ++M) {
      // Index M matches because both lists were filled in the same loop. Metadata destroyed while
      // the query ran is left out of the result.
      if (UVoxelMetadata* Metadata = Metadatas[M].Get()) Result.MetadataToValue[Metadata].Float = Heights.MetadataValues[M][0];
    }
    if (OnDone) OnDone(Result);
    return true;
  }
  void NotifyActionAborted() override { bAborted = true; }
};
}  // namespace

namespace QD::Voxel {
bool StartLatentQuery(UObject* Owner, const FVoxelStackLayer& Layer, const FVector2D& Position,
                      const TArray<UVoxelMetadata*>& Metadatas, std::function<void(const FVoxelQueryResult&)> OnDone) {
  UWorld* World = Owner ? Owner->GetWorld() : nullptr;
  UVoxelSubsystem* Subsystem = UVoxelSubsystem::Get(World);
  FLatentActionManager* Manager = GetLatentActionManager(World);
  if (!Subsystem || !Manager) return false;
  auto Action = std::make_unique<FVoxelQueryAction>();
  TArray<FVoxelMetadataRef> Refs;
  for (UVoxelMetadata* Metadata : Metadatas) {
    Refs.push_back(FVoxelMetadataRef::Make(Metadata));
    Action->Metadatas.push_back(Metadata);
  }
  // UpdateOperation reads these by index: 0 is the point, 1 and 2 the X pair, 3 and 4 the Y pair.
  const TArray<FVector2D> Positions = {Position, Position + FVector2D(-50, 0), Position + FVector2D(50, 0),
                                       Position + FVector2D(0, -50), Position + FVector2D(0, 50)};
  Action->Future = QueryHeightsAsync(Subsystem->GetLayers(), FVoxelWeakStackLayer(Layer), Positions, std::move(Refs));
  Action->OnDone = std::move(OnDone);
  Manager->AddNewAction(Owner, QueryActionId, std::move(Action));
  return true;
}
}  // namespace QD::Voxel
