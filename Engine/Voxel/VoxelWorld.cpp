/*
 * Computes the terrain's height field on worker threads, one job per chunk, and hands the finished
 * field to the collision component on the game thread. A change sets a dirty flag;
 * TryStartNewState turns it into a state when none is in flight, and OnStateComputed publishes
 * that state and starts the next if more changes came meanwhile. Jobs work on shared snapshots of
 * the inputs and never read the actor, so a destroyed runtime need not wait for them: its
 * generation number no longer matches and the result is dropped. While new states are held,
 * workers fill a noise cache that the next state can take over.
 */
#include "Voxel/VoxelWorld.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include <sys/mman.h>

#include "Core/Console.h"
#include "Core/ParallelFor.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"
#include "Object/WeakObjectPtr.h"
#include "Physics/HeightFieldComponent.h"
#include "Voxel/VoxelGraphFunctions.h"
#include "Voxel/VoxelSubsystem.h"

// The output of one state. Each job holds a reference, so the buffers outlive a DestroyRuntime
// that happens while jobs still run.
struct FVoxelStateBuffers {
  TArray<float> Field;  // heights relative to the world's height, as the collision takes them
  // Per chunk, the lowest and highest of the samples it wrote and whether all were finite, so
  // that the field is published without another pass over it.
  TArray<float> ChunkLow;
  TArray<float> ChunkHigh;
  TArray<uint8> ChunkFinite;
  // Chunks not yet finished; the job that brings it to zero reports the state.
  std::atomic<int32> Pending{0};
};

// While states are held, the workers compute the noise of the next state's field, which no
// change made meanwhile touches unless it changes the noise itself: a state that starts with
// the same noise then only applies its operations. Each chunk is claimed once, by a noise job
// or by the state's own job, so the field's samples are written by one of them only.
struct FVoxelNoiseCache {
  // Free must stay 0: the flag array is value-initialized, which makes each chunk start out free.
  enum EChunk : uint8 { Free = 0, Claimed = 1, Done = 2 };
  std::shared_ptr<const FVoxelHeightFieldInputs> Inputs;
  // The world's change count when Inputs were last found to match it, so that a held world can
  // skip the comparison on most ticks.
  int64 ChangeCount = 0;
  // Moved into the state's buffers on takeover. Samples keeps pointing at the same memory, so this
  // relies on the move handing over the allocation.
  TArray<float> Field;
  // Set by the job that allocates the field, before the noise jobs start.
  float* Samples = nullptr;
  std::unique_ptr<std::atomic<uint8>[]> Chunks;
  // May run past the number of chunks; a job that draws such a number ends its chain.
  std::atomic<int32> NextChunk{0};
  // Publishes Field, Samples and Chunks; none of them may be touched by a state before this reads
  // true.
  std::atomic<bool> bReady{false};
  std::atomic<bool> bStop{false};

  // The inputs count chunks per side, so 8 there means 64 here.
  int32 NumChunks() const { return Inputs->NumChunks * Inputs->NumChunks; }
  // Computes the chunk's noise unless another did or does; true when this call did.
  bool TryCompute(int32 Chunk) {
    uint8 Expected = Free;
    if (!Chunks[Chunk].compare_exchange_strong(Expected, Claimed, std::memory_order_acquire)) return false;
    // Chunks are numbered row by row: with 8 a side, chunk 19 is X 3, Y 2.
    QD::Voxel::ComputeChunkNoiseIntoField(*Inputs, Chunk % Inputs->NumChunks, Chunk / Inputs->NumChunks, Samples);
    // Pairs with the acquire load in Await, which makes the samples visible to the waiting job.
    Chunks[Chunk].store(Done, std::memory_order_release);
    return true;
  }
  // The chunk's noise is in the field once this returns.
  void Await(int32 Chunk) {
    // An unclaimed chunk is computed right here, so the loop below only waits for a chunk that
    // another worker is already computing, never for a job still in the queue.
    if (TryCompute(Chunk)) return;
    while (Chunks[Chunk].load(std::memory_order_acquire) != Done) std::this_thread::yield();
  }
};

namespace {
// One chunk per job, re-queued behind other work, so that the noise only fills idle workers.
void QueueNoiseJob(std::shared_ptr<FVoxelNoiseCache> Cache) {
  GThreadPool->AddQueuedWork(
      [Cache] {
        // Checked between chunks only; a chunk that was claimed is always finished, which Await
        // depends on.
        if (Cache->bStop.load(std::memory_order_relaxed)) return;
        const int32 Chunk = Cache->NextChunk.fetch_add(1, std::memory_order_relaxed);
        if (Chunk >= Cache->NumChunks()) return;
        // The result is ignored: if a state's job took the chunk first, this chain just moves on
        // to the next one.
        Cache->TryCompute(Chunk);
        QueueNoiseJob(Cache);
      },
      EQueuedWorkPriority::Low);
}
}  // namespace

QD_IMPLEMENT_CLASS(AVoxelWorld, QDEngineVoxel) {
  QD_PROPERTY(R, Collision);
  QD_PROPERTY(R, Seed);
  QD_PROPERTY(R, VoxelSize);
  QD_PROPERTY(R, ChunkSize);
  QD_PROPERTY(R, WorldExtent);
  QD_PROPERTY(R, bCreateWorldAutomatically);
  QD_PROPERTY(R, LayerStack);
}

namespace QD::Voxel {
bool AreNewStatesHeld() {
  // States are not held when the variable does not exist.
  const IConsoleVariable* Hold = IConsoleManager::Get().FindConsoleVariable("voxel.HoldNewStates");
  return Hold && Hold->GetBool();
}
}  // namespace QD::Voxel

AVoxelWorld::AVoxelWorld() {
  PrimaryActorTick.bCanEverTick = true;
  Collision = CreateDefaultSubobject<UHeightFieldComponent>("Collision");
  RootComponent = Collision.Get();
}

void AVoxelWorld::BeginPlay() {
  Super::BeginPlay();
  if (UVoxelSubsystem* Subsystem = UVoxelSubsystem::Get(GetWorld())) {
    // The listener keeps no hard reference and does nothing once the actor is gone.
    const TWeakObjectPtr<AVoxelWorld> WeakThis(this);
    StampsChangedHandle = Subsystem->OnStampsChanged.AddLambda([WeakThis] {
      if (AVoxelWorld* World = WeakThis.Get()) World->MarkStateChanged();
    });
  }
  if (bCreateWorldAutomatically) CreateRuntime();
}

// Reports the first failing test and leaves OutReason untouched on success. The extent's division
// runs only once VoxelSize is known to be in range. An extent of 10000 at voxel size 100 needs 2 *
// 10000 / 100 + 1 = 201 samples a side.
bool AVoxelWorld::ArePlacedPropertiesValid(FString& OutReason) const {
  // Written so that NaN fails every test.
  if (!(VoxelSize >= MinVoxelSize && VoxelSize <= MaxVoxelSize)) {
    OutReason = FString::Printf("VoxelSize %g is outside %g..%g", VoxelSize, MinVoxelSize, MaxVoxelSize);
  } else if (ChunkSize < MinChunkSize || ChunkSize > MaxChunkSize) {
    OutReason = FString::Printf("ChunkSize %d is outside %d..%d", ChunkSize, MinChunkSize, MaxChunkSize);
  } else if (!(WorldExtent > 0.0 && 2.0 * WorldExtent / VoxelSize + 1.0 <= MaxSamplesPerSide)) {
    OutReason = FString::Printf("WorldExtent %g needs more than %.0f samples a side at VoxelSize %g", WorldExtent,
                                MaxSamplesPerSide, VoxelSize);
  } else {
    return true;
  }
  return false;
}

void AVoxelWorld::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (UVoxelSubsystem* Subsystem = UVoxelSubsystem::Get(GetWorld())) Subsystem->OnStampsChanged.Remove(StampsChangedHandle);
  DestroyRuntime();
  Super::EndPlay(EndPlayReason);
}

void AVoxelWorld::Tick(float DeltaSeconds) {
  Super::Tick(DeltaSeconds);
  // Lifting the hold raises no event, so a state that was held back is started from here.
  TryStartNewState();
}

void AVoxelWorld::CreateRuntime() {
  if (bRuntimeCreated) return;
  ++ChangeCount;
  // The seed is fixed for the life of the runtime: later changes to Seed or the seed function
  // count only after DestroyRuntime and a new CreateRuntime.
  RuntimeSeed = GetGraphSeed();
  bRuntimeCreated = true;
  NumCompletedStates = 0;
  bStateDirty = true;
  TryStartNewState();
}

void AVoxelWorld::DestroyRuntime() {
  // Running jobs are not cancelled. They finish on their own buffers, and OnStateComputed ignores
  // them because their generation is old.
  ++StateGeneration;
  ++ChangeCount;
  bRuntimeCreated = false;
  bStateDirty = false;
  bProcessingState = false;
  bCollisionReady = false;
  StateInputs.reset();
  CompletedInputs.reset();
  StateBuffers.reset();
  StopNoiseCache();
  if (Collision) Collision->ClearHeights();
}

bool AVoxelWorld::IsProcessingNewState() const {
  // A change that waits to start counts as processing, unless states are held, in which case
  // nothing would start it.
  return bProcessingState || (bRuntimeCreated && bStateDirty && !QD::Voxel::AreNewStatesHeld());
}

bool AVoxelWorld::IsVoxelWorldReady() const {
  // Stays false while a change is held back, even though the previous field is still in place, and
  // also after a state whose heights were not all finite.
  return bRuntimeCreated && NumCompletedStates > 0 && !bStateDirty && !bProcessingState && bCollisionReady;
}

int32 AVoxelWorld::AddHeightOperation(FVoxelHeightOperation Operation) {
  const int32 Handle = NextOperationHandle++;
  ++ChangeCount;
  Operations.emplace_back(Handle, std::move(Operation));
  MarkStateChanged();
  return Handle;
}

bool AVoxelWorld::RemoveHeightOperation(int32 Handle) {
  auto It = std::find_if(Operations.begin(), Operations.end(), [Handle](const auto& Entry) { return Entry.first == Handle; });
  // An unknown or already removed handle changes nothing and starts no state.
  if (It == Operations.end()) return false;
  Operations.erase(It);
  ++ChangeCount;
  MarkStateChanged();
  return true;
}

void AVoxelWorld::MarkStateChanged() {
  // Counted even without a runtime, because the subsystem builds its picture from the base inputs
  // either way. The count is only compared for equality, so steps larger than one do no harm.
  ++ChangeCount;
  if (!bRuntimeCreated) return;
  bStateDirty = true;
  // While a state is in flight this returns at once; all changes made until it completes are then
  // covered by a single further state.
  TryStartNewState();
}

int32 AVoxelWorld::GetGraphSeed() const {
  const FVoxelGraphFunction* SeedFunction = FVoxelGraphFunctions::Find(SeedFunctionLibrary, SeedFunctionName);
  // A seed function that is found wins over the Seed property.
  return SeedFunction ? static_cast<int32>((*SeedFunction)(this)) : Seed;
}

UVoxelLayerStack* AVoxelWorld::GetLayerStack() const {
  return LayerStack ? LayerStack.Get() : QD::Voxel::GetDefaultStack();
}

// The base inputs plus the stamps of the stack's first height layer, appended after the world's
// own operations. Without such stamps, or when the layer does not use the world's noise, the base
// is returned as it is.
std::shared_ptr<const FVoxelHeightFieldInputs> AVoxelWorld::MakeInputs() const {
  auto Base = MakeBaseInputs();
  UVoxelSubsystem* Subsystem = UVoxelSubsystem::Get(GetWorld());
  const UVoxelHeightLayer* Terrain = GetLayerStack()->GetFirstHeightLayer();
  if (!Subsystem || !Terrain || !Terrain->bUseWorldNoise) return Base;
  // GetLayers calls back into MakeBaseInputs. It must not call this method, or the two would
  // recurse without end.
  const std::shared_ptr<const FVoxelLayers> Layers = Subsystem->GetLayers();
  const TArray<FVoxelRuntimeStamp>* Stamps = Layers->GetLayerStamps(Terrain);
  if (!Stamps || Stamps->empty()) return Base;
  auto Inputs = std::make_shared<FVoxelHeightFieldInputs>(*Base);
  for (const FVoxelRuntimeStamp& Stamp : *Stamps) {
    FVoxelHeightOperation Operation;
    Operation.Name = FName(Stamp.Name);
    FBox Bounds;
    // One rectangle around all boxes: boxes spanning 0..10 and 30..40 in X give 0..40, and inside
    // the gap the stamp's own weight decides.
    for (const FBox& Box : Stamp.GetWorldBounds()) Bounds += Box;
    Operation.MinX = Bounds.Min.X, Operation.MinY = Bounds.Min.Y, Operation.MaxX = Bounds.Max.X, Operation.MaxY = Bounds.Max.Y;
    // The operation owns a copy, because workers run it after the registry may have changed.
    auto Shared = std::make_shared<FVoxelRuntimeStamp>(Stamp);
    Operation.Apply = [Shared](double X, double Y, float& Height) {
      static const TArray<const UVoxelMetadata*> NoMetadata;
      QD::Voxel::ApplyHeightStamp(*Shared, X, Y, Height, NoMetadata, nullptr);
    };
    Inputs->Operations.push_back(std::move(Operation));
  }
  return Inputs;
}

std::shared_ptr<const FVoxelHeightFieldInputs> AVoxelWorld::MakeBaseInputs() const {
  auto Inputs = std::make_shared<FVoxelHeightFieldInputs>();
  Inputs->Noise = Noise;
  // Before the runtime exists, the seed is looked up afresh on each call.
  Inputs->Seed = bRuntimeCreated ? RuntimeSeed : GetGraphSeed();
  const FVector Location = GetActorLocation();
  Inputs->CenterX = Location.X;
  Inputs->CenterY = Location.Y;
  // These fallbacks keep the grid usable when the placed properties are out of range: a zero,
  // negative or NaN voxel size becomes 100, and a chunk size of 0 becomes 1.
  Inputs->VoxelSize = VoxelSize > 0.f ? VoxelSize : 100.f;
  Inputs->ChunkSize = std::clamp(ChunkSize, 1, 256);
  Inputs->NumChunks = QD::Voxel::GetNumChunksForExtent(WorldExtent, Inputs->VoxelSize, Inputs->ChunkSize);
  Inputs->Operations.reserve(Operations.size());
  for (const auto& Entry : Operations) Inputs->Operations.push_back(Entry.second);
  return Inputs;
}

void AVoxelWorld::StopNoiseCache() {
  // Relaxed is enough, since the flag only asks jobs to stop and publishes no data. The jobs hold
  // their own references, so the cache is freed after the last of them lets go.
  if (NoiseCache) NoiseCache->bStop.store(true, std::memory_order_relaxed);
  NoiseCache.reset();
}

void AVoxelWorld::StartNoiseCache() {
  // A held world comes here every tick; with an unchanged count there is nothing to compare.
  if (NoiseCache && NoiseCache->ChangeCount == ChangeCount) return;
  std::shared_ptr<const FVoxelHeightFieldInputs> Base = MakeBaseInputs();
  // A change that leaves the noise alone, such as an added height operation, keeps the work done
  // so far.
  if (NoiseCache && QD::Voxel::HaveSameNoiseSamples(*NoiseCache->Inputs, *Base)) {
    NoiseCache->ChangeCount = ChangeCount;
    return;
  }
  StopNoiseCache();
  auto Cache = std::make_shared<FVoxelNoiseCache>();
  Cache->Inputs = std::move(Base);
  Cache->ChangeCount = ChangeCount;
  NoiseCache = Cache;
  // The allocation runs on a worker too, so that the game thread does not pay for touching a large
  // field.
  GThreadPool->AddQueuedWork(
      [Cache] {
        if (Cache->bStop.load(std::memory_order_relaxed)) return;
        const size_t Side = static_cast<size_t>(Cache->Inputs->GetNumSamples());
        // Huge pages where the system allows them: a field of many megabytes is touched with a
        // few faults instead of thousands.
        Cache->Field.reserve(Side * Side);
        constexpr uintptr_t HugePage = uintptr_t(2) << 20;
        // Begin is rounded up and End down to 2 MiB boundaries, so only whole huge pages inside
        // the buffer are advised: a buffer from 3 to 9 MiB gives 4 to 8. A buffer that contains
        // none gives End <= Begin and is skipped.
        const uintptr_t Begin = (reinterpret_cast<uintptr_t>(Cache->Field.data()) + HugePage - 1) & ~(HugePage - 1);
        const uintptr_t End = (reinterpret_cast<uintptr_t>(Cache->Field.data() + Side * Side)) & ~(HugePage - 1);
        if (End > Begin) madvise(reinterpret_cast<void*>(Begin), End - Begin, MADV_HUGEPAGE);
        // First touch of the memory, so it has to follow the advice; the reserve above keeps it
        // from reallocating.
        Cache->Field.assign(Side * Side, 0.f);
        Cache->Samples = Cache->Field.data();
        Cache->Chunks = std::make_unique<std::atomic<uint8>[]>(static_cast<size_t>(Cache->NumChunks()));
        Cache->bReady.store(true, std::memory_order_release);
        for (int32 Job = 0; Job < QD::GetWorkerThreadCount(); ++Job) QueueNoiseJob(Cache);
      },
      EQueuedWorkPriority::Low);
}

void AVoxelWorld::TryStartNewState() {
  if (!bRuntimeCreated || !bStateDirty || bProcessingState) return;
  if (QD::Voxel::AreNewStatesHeld()) {
    // The dirty flag stays set, so the state starts on a later tick once the hold ends.
    StartNoiseCache();
    return;
  }
  // Set before the jobs start: a state counts as processing from here on.
  bStateDirty = false;
  bProcessingState = true;
  const int32 Generation = ++StateGeneration;
  StateInputs = MakeInputs();
  const int32 NumChunks = StateInputs->NumChunks;
  const size_t Side = static_cast<size_t>(StateInputs->GetNumSamples());
  auto Buffers = std::make_shared<FVoxelStateBuffers>();
  // The noise computed while held, when it is this state's: the field is taken over (its noise
  // jobs stop claiming chunks; one that has claimed a chunk finishes it, and the chunk's state
  // job waits for that).
  std::shared_ptr<FVoxelNoiseCache> Cache;
  // A cache whose field is not allocated yet is of no use; the state then computes its noise
  // itself.
  if (NoiseCache && NoiseCache->bReady.load(std::memory_order_acquire) &&
      QD::Voxel::HaveSameNoiseSamples(*NoiseCache->Inputs, *StateInputs)) {
    Cache = NoiseCache;
    Buffers->Field = std::move(Cache->Field);
  } else {
    Buffers->Field.assign(Side * Side, 0.f);
  }
  // The local Cache still holds it after this, and so do the jobs below, which need its claim
  // flags.
  StopNoiseCache();
  const size_t Chunks = static_cast<size_t>(NumChunks) * NumChunks;
  Buffers->ChunkLow.resize(Chunks);
  Buffers->ChunkHigh.resize(Chunks);
  Buffers->ChunkFinite.resize(Chunks);
  // Set in full before the first job is queued, or an early job could count down from zero.
  Buffers->Pending.store(NumChunks * NumChunks, std::memory_order_relaxed);
  StateBuffers = Buffers;
  // Read here, on the game thread, because the jobs must not touch the actor.
  const double BaseZ = GetActorLocation().Z;
  const TWeakObjectPtr<AVoxelWorld> WeakThis(this);
  for (int32 ChunkY = 0; ChunkY < NumChunks; ++ChunkY) {
    for (int32 ChunkX = 0; ChunkX < NumChunks; ++ChunkX) {
      GThreadPool->AddQueuedWork([Inputs = StateInputs, Buffers, Cache, WeakThis, Generation, ChunkX, ChunkY, BaseZ] {
        // Each chunk writes its own samples; the game thread is told once, by the last chunk,
        // whose count the others' writes happen before.
        float* Field = Buffers->Field.data();
        if (Cache) {
          Cache->Await(ChunkY * Inputs->NumChunks + ChunkX);
          QD::Voxel::FinishChunkFromNoise(*Inputs, ChunkX, ChunkY, BaseZ, Field);
        } else {
          QD::Voxel::ComputeChunkIntoField(*Inputs, ChunkX, ChunkY, BaseZ, Field);
        }
        const size_t Index = static_cast<size_t>(ChunkY) * Inputs->NumChunks + ChunkX;
        QD::Voxel::GetChunkRange(*Inputs, ChunkX, ChunkY, Field, Buffers->ChunkLow[Index], Buffers->ChunkHigh[Index],
                                 Buffers->ChunkFinite[Index]);
        // fetch_sub returns the count before the subtraction: with 4 chunks the jobs see 4, 3, 2
        // and 1 in some order of finishing, and only the one that sees 1 goes on.
        if (Buffers->Pending.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        FGameThreadQueue::Get().Enqueue([WeakThis, Generation] {
          if (AVoxelWorld* World = WeakThis.Get()) World->OnStateComputed(Generation);
        });
      });
    }
  }
}

void AVoxelWorld::OnStateComputed(int32 Generation) {
  if (Generation != StateGeneration || !bProcessingState || !StateBuffers) return;
  // Taken out of the member first, because the calls at the end may start a state that puts its
  // own buffers there.
  const std::shared_ptr<FVoxelStateBuffers> Buffers = std::move(StateBuffers);
  const int32 Side = StateInputs->GetNumSamples();
  bool bFinite = true;
  float Low = std::numeric_limits<float>::infinity(), High = -std::numeric_limits<float>::infinity();
  for (size_t Chunk = 0; Chunk < Buffers->ChunkFinite.size(); ++Chunk) {
    bFinite = bFinite && Buffers->ChunkFinite[Chunk] != 0;
    Low = std::min(Low, Buffers->ChunkLow[Chunk]);
    High = std::max(High, Buffers->ChunkHigh[Chunk]);
  }
  // The tests run left to right, so a field with a NaN or infinite sample never reaches the
  // collision component; the state still counts as completed, but the world is not ready.
  bCollisionReady = bFinite && Collision &&
                    Collision->SetHeightsInRange(Side, Side, StateInputs->VoxelSize, std::move(Buffers->Field), Low, High);
  CompletedInputs = StateInputs;
  // Cleared before the broadcast, so a listener sees the state as finished, and a change it makes
  // can start the next state at once.
  bProcessingState = false;
  ++NumCompletedStates;
  OnStateComplete.Broadcast();
  TryStartNewState();
}

// Reads the last published field, so changes still pending or in flight do not show. Returns false
// before the first field exists.
bool AVoxelWorld::GetHeightAt(double X, double Y, float& OutHeight) const {
  if (!CompletedInputs || !Collision || !Collision->HasHeights()) return false;
  const FVector Location = GetActorLocation();
  if (!Collision->GetHeightAtLocal(X - CompletedInputs->CenterX, Y - CompletedInputs->CenterY, OutHeight)) return false;
  // Stored heights are relative to the actor: 50 in the field at an actor Z of 200 gives 250.
  OutHeight = static_cast<float>(OutHeight + Location.Z);
  return true;
}

void AVoxelWorld::QueryHeights(TArray<FVector2D> Points, std::function<void(TArray<float>)> OnDone) const {
  if (!OnDone) return;
  // MakeInputs runs here, at the call, so the answer reflects the world as it is now, pending
  // changes included, and can differ from GetHeightAt. Nothing captured refers to the actor, so
  // OnDone is still called on the game thread if the world is destroyed meanwhile; an empty point
  // list yields an empty result.
  GThreadPool->AddQueuedWork([Inputs = MakeInputs(), Points = std::move(Points), OnDone = std::move(OnDone)]() mutable {
    TArray<float> Heights;
    Heights.reserve(Points.size());
    for (const FVector2D& Point : Points) Heights.push_back(QD::Voxel::ComputeHeight(*Inputs, Point.X, Point.Y));
    FGameThreadQueue::Get().Enqueue(
        [OnDone = std::move(OnDone), Heights = std::move(Heights)]() mutable { OnDone(std::move(Heights)); });
  });
}
