/*
 * Renders voxel metadata and terrain height into the channels of one map texture. The biome layer
 * describes four channels, stores a cleared target under its texture name and starts an export.
 * The export samples the voxel layer once per pixel on the voxel plug-in's tasks, packs the
 * results into colours and swaps them into the target on the game thread. Its future then leads
 * back to the layer, which counts down its pending tasks and reports to its outer, after a failure
 * as well as a success.
 */
#include "KestruneGame/Map/GeneratedMap/QD_GeneratedWorldMapLayer.h"

#include <atomic>
#include <memory>

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Components/QD_MapManager.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Render/MaterialInterface.h"
#include "Voxel/VoxelLayerSampling.h"
#include "Voxel/VoxelLayers.h"
#include "Voxel/VoxelSubsystem.h"
#include "Voxel/VoxelWorld.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_WorldMapRenderTarget, KestruneGame) { R.ClassFlags(CLASS_Transient); }
QD_IMPLEMENT_CLASS(UQD_GeneratedWorldMapLayer, KestruneGame) {
  QD_PROPERTY(R, MapTexture, CPF_Transient);
  QD_PROPERTY(R, GeneratedTextures, CPF_Transient);
}
QD_IMPLEMENT_CLASS(UQD_VoxelHeight_WorldMapLayer, KestruneGame) { QD_PROPERTY(R, StackLayer, CPF_Edit); }
// The metadata can be edited on class defaults but not on instances, so a layer created at run
// time takes its channels from its class.
QD_IMPLEMENT_CLASS(UQD_Biomes_WorldMapLayer, KestruneGame) {
  QD_PROPERTY(R, StreamsMetadata, CPF_Edit | CPF_DisableEditOnInstance);
  QD_PROPERTY(R, SkarnPathMetadata, CPF_Edit | CPF_DisableEditOnInstance);
  QD_PROPERTY(R, WaterMetadata, CPF_Edit | CPF_DisableEditOnInstance);
}

namespace {
// Read at the start of each export; atomic so that a test may set it from another thread.
std::atomic<bool> GFailExports{false};
}

UQD_WorldMapRenderTarget* UQD_WorldMapRenderTarget::Create(UObject* Outer, int32 Size, const FLinearColor& ClearColor) {
  auto* Target = NewObject<UQD_WorldMapRenderTarget>(Outer ? Outer : GetTransientPackage());
  // A negative size becomes 0 and gives an empty pixel array, which the export rejects as a
  // target.
  Target->SizeX = Target->SizeY = Size > 0 ? Size : 0;
  Target->ClearColor = ClearColor;
  Target->Pixels.assign(static_cast<size_t>(Target->SizeX) * static_cast<size_t>(Target->SizeY), ClearColor);
  return Target;
}

// Coordinates outside the target read as ClearColor. Inside, pixels are stored row by row: (1, 2)
// in a target 4 wide is index 2 * 4 + 1 = 9.
FLinearColor UQD_WorldMapRenderTarget::GetPixel(int32 X, int32 Y) const {
  if (X < 0 || Y < 0 || X >= SizeX || Y >= SizeY) return ClearColor;
  return Pixels[static_cast<size_t>(Y) * static_cast<size_t>(SizeX) + static_cast<size_t>(X)];
}

void UQD_GeneratedWorldMapLayer::ReportCompleted() {
  // An outer that does not implement the owner interface, or no outer, makes this a no-op.
  if (auto* Owner = dynamic_cast<IQD_WorldMapLayerOwner*>(GetOuter())) Owner->OnLayerCompleted(this);
}

void UQD_Biomes_WorldMapLayer::SetFailExportsForTesting(bool bFail) { GFailExports = bFail; }

// The array order fixes the texture's channels: red streams, green path, blue height, alpha water.
// A metadata that is not set leaves its channel at the constant 0.
void UQD_Biomes_WorldMapLayer::Generate() {
  FQD_WorldMapChannelQuery Queries[4];
  Queries[0] = {FQD_WorldMapChannelQuery::EType::Metadata, StreamsMetadata.Get(), 0.f};
  Queries[1] = {FQD_WorldMapChannelQuery::EType::Metadata, SkarnPathMetadata.Get(), 0.f};
  Queries[2] = {FQD_WorldMapChannelQuery::EType::Height, nullptr, 0.f};
  Queries[3] = {FQD_WorldMapChannelQuery::EType::Metadata, WaterMetadata.Get(), 0.f};
  RenderLayerTexture(TextureName, Queries);
}

void UQD_Biomes_WorldMapLayer::RenderLayerTexture(FName Name, const FQD_WorldMapChannelQuery (&Queries)[4]) {
  // One pixel covers two units of LayerResolution, so 2048 gives a 1024 target. A resolution of 0
  // or 1 gives size 0, and the export then fails.
  const int32 Size = LayerResolution / 2;
  UQD_WorldMapRenderTarget* Target = UQD_WorldMapRenderTarget::Create(this, Size, FLinearColor(0.f, 0.f, 0.f, 1.f));
  // Registered at once, so the texture is found before it is filled.
  GeneratedTextures[Name] = Target;
  // Counted before the export starts, because a failed one can finish within this call.
  ++PendingTasks;
  auto* Manager = Cast<UQD_MapManager>(GetOuter());
  const FBox2D Bounds = Manager ? Manager->GetMapBounds() : FBox2D();
  TFuture<bool> Done = QD::WorldMap::ExportVoxelDataToRenderTarget(GetWorld(), Target, StackLayer, Bounds, Queries);
  const TWeakObjectPtr<UQD_Biomes_WorldMapLayer> WeakThis(this);
  // An export that is already finished, such as one refused at its start, is handled here, so the
  // outer can hear of completion before Generate returns.
  if (Done.IsReady() && IsInGameThread()) {
    OnTaskFinished(Done.Get());
    return;
  }
  // The continuation may run on another thread, while PendingTasks is a plain integer and belongs
  // to the game thread, hence the hop. The weak pointer lets the layer be destroyed while sampling
  // runs; its result is then dropped.
  Done.Then([WeakThis](TFuture<bool> Result) {
    const bool bSuccess = Result.Get();
    AsyncTask(ENamedThreads::GameThread, [WeakThis, bSuccess] {
      if (UQD_Biomes_WorldMapLayer* Layer = WeakThis.Get()) Layer->OnTaskFinished(bSuccess);
    });
  });
}

void UQD_Biomes_WorldMapLayer::OnTaskFinished(bool bSuccess) {
  --PendingTasks;
  // A failure is logged but still counts as finished; otherwise the owner would wait for this
  // layer forever. The registered texture then keeps its clear colour.
  if (!bSuccess) UE_LOG(LogKestrune, Error, "Failed to generate biomes texture");
  if (PendingTasks > 0) return;
  ReportCompleted();
}

namespace QD::WorldMap {
TFuture<bool> ExportVoxelDataToRenderTarget(UWorld* World, UQD_WorldMapRenderTarget* Target, const FVoxelStackHeightLayer& StackLayer,
                                            const FBox2D& Bounds, const FQD_WorldMapChannelQuery (&Queries)[4]) {
  // An already fulfilled future, shared by the early returns below, so callers get a ready false
  // instead of one that stays pending.
  TPromise<bool> Failed;
  TFuture<bool> FailedFuture = Failed.GetFuture();
  Failed.SetValue(false);
  UVoxelSubsystem* Voxel = UVoxelSubsystem::Get(World);
  if (GFailExports || !IsValid(Target) || Target->SizeX <= 0 || !Voxel || !Bounds.bIsValid) return FailedFuture;
  FVoxelStackLayer Layer(StackLayer.Stack.Get(), StackLayer.Layer.Get());
  // Without a configured stack the first valid voxel world found supplies its own, read through
  // the default height layer.
  if (!StackLayer.IsValid()) {
    AVoxelWorld* VoxelWorld = nullptr;
    for (TActorIterator<AVoxelWorld> It(World); It && !VoxelWorld; ++It) {
      if (IsValid(*It)) VoxelWorld = *It;
    }
    if (!VoxelWorld) return FailedFuture;
    Layer = FVoxelStackLayer(VoxelWorld->GetLayerStack(), QD::Voxel::GetDefaultHeightLayer());
  }
  const int32 N = Target->SizeX;
  // World units per pixel, worked out separately for X and Y, so bounds that are not square are
  // stretched onto the square target.
  const double PixelX = (Bounds.Max.X - Bounds.Min.X) / N, PixelY = (Bounds.Max.Y - Bounds.Min.Y) / N;
  TArray<FVector2D> Positions;
  Positions.reserve(static_cast<size_t>(N) * static_cast<size_t>(N));
  for (int32 Y = 0; Y < N; ++Y) {
    for (int32 X = 0; X < N; ++X) Positions.push_back(FVector2D(Bounds.Min.X + (X + 0.5) * PixelX, Bounds.Min.Y + (Y + 0.5) * PixelY));
  }
  // Each metadata channel reads its own entry of the query's metadata list.
  TArray<FVoxelMetadataRef> Metadatas;
  // A slot of -1 marks a channel without metadata. If the second of the biome layer's metadata is
  // unset, the slots are 0, -1, -1 and 1.
  int32 MetadataSlot[4] = {-1, -1, -1, -1};
  for (int32 C = 0; C < 4; ++C) {
    if (Queries[C].Type != FQD_WorldMapChannelQuery::EType::Metadata || !Queries[C].Metadata) continue;
    MetadataSlot[C] = Num(Metadatas);
    Metadatas.push_back(FVoxelMetadataRef::Make(Queries[C].Metadata));
  }
  // Queries refers to the caller's array, which may be gone when the samples arrive, so the
  // continuation captures this copy.
  struct FChannels {
    int32 Slot[4];
    float Constant[4];
    bool bHeight[4];
  };
  FChannels Channels{};
  for (int32 C = 0; C < 4; ++C) {
    Channels.Slot[C] = MetadataSlot[C];
    Channels.Constant[C] = Queries[C].Constant;
    Channels.bHeight[C] = Queries[C].Type == FQD_WorldMapChannelQuery::EType::Height;
  }
  const size_t Count = Positions.size();
  const TWeakObjectPtr<UQD_WorldMapRenderTarget> WeakTarget(Target);
  // Shared because both the continuation and the game thread task it starts may have to set the
  // result; one of them does so, once.
  auto Written = std::make_shared<TPromise<bool>>();
  TFuture<bool> Out = Written->GetFuture();
  QD::Voxel::QueryHeightsAsync(Voxel->GetLayers(), FVoxelWeakStackLayer(Layer), std::move(Positions), std::move(Metadatas))
      .Then([Channels, Count, WeakTarget, Written](TFuture<FVoxelHeightQueryResult> Result) {
        const FVoxelHeightQueryResult& Sampled = Result.Get();
        // The loop below indexes heights by pixel, so a result of another length is refused as a
        // whole.
        if (Sampled.Heights.size() != Count) {
          Written->SetValue(false);
          return;
        }
        TArray<FLinearColor> Pixels(Count, FLinearColor(0.f, 0.f, 0.f, 1.f));
        for (size_t I = 0; I < Count; ++I) {
          float Values[4];
          for (int32 C = 0; C < 4; ++C) {
            // The constant holds unless a height or a metadata value replaces it, so a missing
            // sample also falls back to it.
            float V = Channels.Constant[C];
            const int32 Slot = Channels.Slot[C];
            if (Channels.bHeight[C]) {
              V = Sampled.Heights[I];
            } else if (Slot >= 0 && static_cast<size_t>(Slot) < Sampled.MetadataValues.size() && I < Sampled.MetadataValues[Slot].size()) {
              V = Sampled.MetadataValues[Slot][I];
            }
            Values[C] = V;
          }
          Pixels[I] = FLinearColor(Values[0], Values[1], Values[2], Values[3]);
        }
        // The target changes on the game thread only; the future reports once it holds the values.
        AsyncTask(ENamedThreads::GameThread, [WeakTarget, Written, Pixels = std::move(Pixels)]() mutable {
          UQD_WorldMapRenderTarget* Target = WeakTarget.Get();
          // The target may have been destroyed or resized during sampling; swapping in a buffer of
          // another length would break its row layout.
          if (!Target || Target->Pixels.size() != Pixels.size()) {
            Written->SetValue(false);
            return;
          }
          Target->Pixels = std::move(Pixels);
          Written->SetValue(true);
        });
      });
  return Out;
}
}  // namespace QD::WorldMap
