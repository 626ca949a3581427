/*
 * Streams registered records in and out by their distance from moving sources. Each grid files
 * record handles under cell keys; an update takes the captured source locations, works out the
 * cells in range, and CollectGrid compares them with the records to fill two work lists.
 * UpdateStreaming then calls Stream and Unstream from those lists, which may call back into the
 * subsystem, so ProcessingHandle, HandlesToUnstreamSet and bInUpdate restrict what such calls can
 * do. Updates start from the repeating timer when a source has moved far enough, or directly when
 * a source registers or leaves. A record's CellKey must name the cell that holds its handle,
 * because removal and moves look there.
 */
#include "QD_SpatialLoadingSubsystem.h"

#include <cmath>
#include <unordered_set>

#include "Core/Math/PositionSeed.h"
#include "Framework/DebugDrawRecorder.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "QD_SpatialStreamingSettings.h"
#include "QD_SpatialStreamingSourceComponent.h"
#include "QD_StreamingData.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_SpatialLoadingSubsystem, QDSpatialStreaming) {}

namespace {

// Shared by every world of the process and never reset, so a handle never names two records.
int32 LastStreamingHandle = 0;

// Runs from 1 to INT32_MAX and then starts at 1 again, so it yields neither 0 nor -1, the value
// treated as no handle.
int32 NextStreamingHandle() {
  if (LastStreamingHandle == INT32_MAX) LastStreamingHandle = 0;
  return ++LastStreamingHandle;
}

// Cells are centred on multiples of CellSize. With 4000, cell 0 covers -2000 up to but not
// including 2000, so 2000 gives 1 and -2001 gives -1. The floor keeps cells equally wide on both
// sides of zero, where plain truncation would not.
int64 CellIndex(double Coordinate, double CellSize) {
  return FPositionSeed::SaturatingTrunc64(std::floor((Coordinate + CellSize / 2.0) / CellSize));
}

bool IsFinite(const FVector& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }

}  // namespace

// ---- Grid -----------------------------------------------------------------------------------

bool FQD_StreamingGrid::Build(const FQD_PartitionedGridSettings& Settings, FQD_StreamingGrid& OutGrid,
                              FString& OutError) {
  const double CellSize = Settings.CellSize;
  const double MaxRange = Settings.MaxRange;
  if (!std::isfinite(CellSize) || CellSize <= 0.0) {
    OutError = fmt::format("CellSize {} is not a positive finite number", Settings.CellSize);
    return false;
  }
  if (!std::isfinite(MaxRange)) {
    OutError = fmt::format("MaxRange {} is not a finite number", Settings.MaxRange);
    return false;
  }
  // Number of cells to look at on each side of the source's own. A range of 12000 over cells of
  // 4000 gives 3, so 7 * 7 = 49 offsets in a flat grid and 343 in a 3D one. A negative range gives
  // 0, leaving just the centre offset, which the distance test then refuses.
  const double N = std::max(0.0, std::ceil(MaxRange / CellSize));
  const bool b3D = Settings.GridMode == EQD_SpatialStreamingGridType::SpatialGrid3D;
  const double Side = 2.0 * N + 1.0;
  const double Count = b3D ? Side * Side * Side : Side * Side;
  // Checked while the count is still a double, before N is narrowed to int32 and memory is
  // reserved; a huge range over a tiny cell ends here.
  if (!(Count <= QD_MaxStreamingGridOffsets)) {
    OutError = fmt::format("MaxRange {} over CellSize {} needs {} cell offsets, more than {}", Settings.MaxRange,
                           Settings.CellSize, Count, QD_MaxStreamingGridOffsets);
    return false;
  }
  // OutGrid is first touched after all checks have passed, so a failed build leaves the caller's
  // grid as it was.
  OutGrid = FQD_StreamingGrid();
  OutGrid.GridSettings = Settings;
  const int32 Range = static_cast<int32>(N);
  const int32 ZRange = b3D ? Range : 0;
  OutGrid.CellOffsets.reserve(static_cast<size_t>(Count));
  for (int32 X = -Range; X <= Range; ++X) {
    for (int32 Y = -Range; Y <= Range; ++Y) {
      for (int32 Z = -ZRange; Z <= ZRange; ++Z) {
        OutGrid.CellOffsets.emplace_back(X * CellSize, Y * CellSize, Z * CellSize);
      }
    }
  }
  return true;
}

FQD_CellKey FQD_StreamingGrid::GetCellKey(const FVector& Location) const {
  const double S = GridSettings.CellSize;
  FQD_CellKey Key;
  Key.X = CellIndex(Location.X, S);
  Key.Y = CellIndex(Location.Y, S);
  // Grid2D puts all heights into layer 0, so records above one another share a cell.
  Key.Z = GridSettings.GridMode == EQD_SpatialStreamingGridType::Grid2D ? 0 : CellIndex(Location.Z, S);
  Key.GridName = GridSettings.GridName;
  Key.CellSize = GridSettings.CellSize;
  Key.bIs3D = GridSettings.GridMode == EQD_SpatialStreamingGridType::SpatialGrid3D;
  return Key;
}

// Rebuilds the set from nothing on each call, as the union over all sources; cells reached by two
// sources appear once. Sources without a usable location add nothing, so with none left everything
// falls out of range.
void FQD_StreamingGrid::UpdateCellsInRange(const TArray<FQD_StreamingSourceState>& Sources) {
  CellsInRange.clear();
  const double S = GridSettings.CellSize;
  const double MaxRange = GridSettings.MaxRange;
  const bool b3D = GridSettings.GridMode == EQD_SpatialStreamingGridType::SpatialGrid3D;
  for (const FQD_StreamingSourceState& Source : Sources) {
    if (!Source.bHasLocation || !IsFinite(Source.LastLocation)) continue;
    const FVector& L = Source.LastLocation;
    // Centre of the cell the source stands in, using the same rounding as CellIndex. The
    // precomputed offsets start from it, so each P is a cell centre too.
    const FVector Centre(std::floor((L.X + S / 2.0) / S) * S, std::floor((L.Y + S / 2.0) / S) * S,
                         std::floor((L.Z + S / 2.0) / S) * S);
    for (const FVector& Offset : CellOffsets) {
      const FVector P = Centre + Offset;
      double DistanceSquared = (P.X - L.X) * (P.X - L.X) + (P.Y - L.Y) * (P.Y - L.Y);
      if (b3D) DistanceSquared += (P.Z - L.Z) * (P.Z - L.Z);
      // Measures from the source itself to the cell's centre, not to its edge, and the limit is
      // exclusive. With cells of 4000 and a range of 12000, a source at X = 0 does not reach the
      // cell centred at 12000, while one at X = 1500 does, being 10500 away.
      if (std::sqrt(DistanceSquared) < MaxRange) CellsInRange.insert(GetCellKey(P));
    }
  }
}

void FQD_StreamingGrid::AddHandleToCell(const FQD_CellKey& Key, int32 Handle) { Cells[Key].Handles.push_back(Handle); }

void FQD_StreamingGrid::RemoveHandleFromCell(const FQD_CellKey& Key, int32 Handle) {
  const auto Found = Cells.find(Key);
  if (Found == Cells.end()) return;
  std::erase(Found->second.Handles, Handle);
  // Empty cells are dropped, so Cells holds occupied cells only and does not grow as records move
  // about.
  if (Found->second.Handles.empty()) Cells.erase(Found);
}

// ---- Sources --------------------------------------------------------------------------------

bool FQD_StreamingSourceState::Capture(const UQD_SpatialStreamingSourceComponent* Source, float UpdateDistance) {
  // Returns true when the location used for streaming has changed, which includes gaining or
  // losing one. Losing it counts once: the next call with a source that is still unusable returns
  // false.
  const AActor* Owner = IsValid(Source) ? Source->GetOwner() : nullptr;
  const USceneComponent* Root = IsValid(Owner) ? Owner->GetRootComponent() : nullptr;
  const bool bUsable = IsValid(Root) && Root->IsRegistered() && IsFinite(Root->GetComponentLocation());
  if (!bUsable) {
    if (!bHasLocation) return false;
    bHasLocation = false;
    return true;
  }
  const FVector L = Root->GetComponentLocation();
  if (!bHasLocation) {
    LastLocation = L;
    bHasLocation = true;
    return true;
  }
  const FVector Delta = L - LastLocation;
  // Needed for an UpdateDistance of 0, where a source standing still would otherwise pass the
  // distance test on every call.
  const bool bDiffers = std::abs(Delta.X) > 0.0001 || std::abs(Delta.Y) > 0.0001 || std::abs(Delta.Z) > 0.0001;
  // LastLocation stays put when the step is too short, so small steps add up. With an
  // UpdateDistance of 1000, a move of 600 reports nothing and a further 600 in the same direction
  // reports the change.
  if (bDiffers && Delta.Size2D() >= UpdateDistance) {
    LastLocation = L;
    return true;
  }
  return false;
}

// ---- Subsystem ------------------------------------------------------------------------------

UQD_SpatialLoadingSubsystem* UQD_SpatialLoadingSubsystem::Get(const UObject* WorldContextObject) {
  UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
  return World ? World->GetSubsystem<UQD_SpatialLoadingSubsystem>() : nullptr;
}

bool UQD_SpatialLoadingSubsystem::DoesSupportWorldType(EWorldType::Type WorldType) const {
  return WorldType == EWorldType::Game || WorldType == EWorldType::PIE || WorldType == EWorldType::GamePreview ||
         WorldType == EWorldType::GameRPC;
}

void UQD_SpatialLoadingSubsystem::BuildGrids() {
  Grids.clear();
  auto AddGrid = [this](const FQD_PartitionedGridSettings& GridSettings) {
    FQD_StreamingGrid Grid;
    FString Error;
    if (!FQD_StreamingGrid::Build(GridSettings, Grid, Error)) {
      UE_LOG(LogQDSpatialStreaming, Error, "Spatial loading grid '%s' is left out: %s.",
             *GridSettings.GridName.ToString(), *Error);
      return;
    }
    // A later grid of the same name replaces the earlier one in its place.
    Grids[GridSettings.GridName] = std::move(Grid);
  };
  for (const FQD_PartitionedGridSettings& GridSettings : Settings->GridSettings) AddGrid(GridSettings);
  FQD_PartitionedGridSettings Default;
  Default.GridMode = EQD_SpatialStreamingGridType::Grid2D;
  Default.GridName = FName(DefaultGridName);
  Default.CellSize = 4000.f;
  Default.MaxRange = 12000.f;
  Default.DebuggingColor = FColor(0, 255, 0, 255);
  // Added last, so it takes the place of a configured grid with the same name, and the fallback
  // name used by AddStreamingData has these values.
  AddGrid(Default);
}

void UQD_SpatialLoadingSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  Settings = GetDefault<UQD_SpatialStreamingSettings>();
  BuildGrids();
  // Without the timer, updates in this class come only from sources that register or leave. The
  // handle test prevents a second timer.
  if (!Settings->StartStreamingOnBeginPlay || UpdateTimerHandle.IsValid()) return;
  GetWorldRef().GetTimerManager().SetTimer(UpdateTimerHandle, this, &UQD_SpatialLoadingSubsystem::OnUpdateTimer,
                                           static_cast<float>(Settings->UpdateRate), true);
  if (UpdateTimerHandle.IsValid() && !StreamingSources.empty() && HaveSourcesMoved()) UpdateStreaming();
}

void UQD_SpatialLoadingSubsystem::Deinitialize() {
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(UpdateTimerHandle);
  // The records leave with the subsystem; let each release what it holds (class references kept
  // by the game instance, which outlives this world).
  std::unordered_map<int32, TObjectPtr<UQD_StreamingData>> Records;
  // Emptied before the callbacks run: an OnRemoved that calls RemoveStreamingData finds no entry
  // and returns, and the loop below walks a map that nobody else can change.
  Records.swap(RegisteredElements);
  Grids.clear();
  StreamRequested.clear();
  for (auto& [Handle, Record] : Records) {
    if (IsValid(Record.Get())) Record->OnRemoved(this);
  }
  StreamingSources.clear();
  SourceStates.clear();
  Super::Deinitialize();
}

void UQD_SpatialLoadingSubsystem::Tick(float DeltaTime) {
  if (CVarSpatialLoadingDebugGrid.GetValueOnGameThread() != 0) DrawDebugGrids();
}

void UQD_SpatialLoadingSubsystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObjects(StreamingSources);
  // Reports the records to the garbage collector, which cannot see into this map by itself; a
  // record held only here could otherwise be collected.
  for (const auto& [Handle, Record] : RegisteredElements) Collector.AddReferencedObject(Record);
}

FQD_StreamingHandle UQD_SpatialLoadingSubsystem::AddStreamingData(FName GridName, const FTransform& WorldTransform,
                                                                  const FStreamingDataFactory& Factory) {
  if (GridName.IsNone()) {
    UE_LOG(LogQDSpatialStreaming, Error, "Grid name is not set! Defaulting to 'Default'.");
    GridName = FName(DefaultGridName);
  }
  // While an update is calling Stream or Unstream, adding creates nothing: the caller gets the
  // handle of the record being processed and the factory is not run. This comes before the grid
  // and location checks, so those do not apply to such a call.
  if (ProcessingHandle != -1) return FQD_StreamingHandle(ProcessingHandle);
  auto GridIt = Grids.find(GridName);
  if (GridIt == Grids.end()) return FQD_StreamingHandle();
  // A place that is no place has no cell; refused before the factory makes anything.
  if (!IsFinite(WorldTransform.GetTranslation()) || !Factory) return FQD_StreamingHandle();
  UQD_StreamingData* Record = Factory();
  if (!IsValid(Record)) return FQD_StreamingHandle();

  FQD_StreamingGrid& Grid = GridIt.value();
  Record->Transform = WorldTransform;
  const int32 Handle = NextStreamingHandle();
  const FQD_CellKey Key = Grid.GetCellKey(WorldTransform.GetTranslation());
  Grid.AddHandleToCell(Key, Handle);
  Record->CellKey = Key;
  Record->Handle = Handle;
  RegisteredElements[Handle] = Record;
  // Nothing is streamed here. The next UpdateStreaming decides, and drops the handle from
  // MaybeStreamed again if its cell is out of range and nothing was requested.
  Grid.MaybeStreamed.insert(Handle);
  return FQD_StreamingHandle(Handle);
}

void UQD_SpatialLoadingSubsystem::RemoveStreamingData(int32 Handle) {
  if (Handle == -1) return;
  // A record whose content the running update takes out stays registered.
  if (HandlesToUnstreamSet.contains(Handle)) return;
  const auto Found = RegisteredElements.find(Handle);
  if (Found == RegisteredElements.end()) return;
  UQD_StreamingData* Record = Found->second.Get();
  // Taken out of the map before OnRemoved runs, so a nested removal of the same handle ends at the
  // lookup above. An update that still has the handle in its stream list skips it for the same
  // reason.
  RegisteredElements.erase(Found);
  if (!Record) return;
  if (auto GridIt = Grids.find(Record->CellKey.GridName); GridIt != Grids.end()) {
    GridIt.value().RemoveHandleFromCell(Record->CellKey, Handle);
    GridIt.value().MaybeStreamed.erase(Handle);
  }
  StreamRequested.erase(Handle);
  Record->OnRemoved(this);
}

void UQD_SpatialLoadingSubsystem::RegisterStreamingSource(UQD_SpatialStreamingSourceComponent* Source) {
  if (!IsValid(Source)) return;
  for (const TObjectPtr<UQD_SpatialStreamingSourceComponent>& Existing : StreamingSources) {
    if (Existing.Get() == Source) {
      UE_LOGFMT(LogQDSpatialStreaming, Warning,
                "UQD_SpatialLoadingSubsystem::RegisterStreamingSource: Streaming source {0} is already registered.",
                Source->GetName());
      return;
    }
  }
  // StreamingSources and SourceStates are parallel arrays: entry i of one belongs to entry i of
  // the other, so both grow and shrink together. The first Capture comes before the update, which
  // reads only the states.
  StreamingSources.push_back(Source);
  SourceStates.emplace_back();
  SourceStates.back().Capture(Source, Settings ? Settings->UpdateDistance : 1000.f);
  UpdateStreaming();
}

void UQD_SpatialLoadingSubsystem::UnregisterStreamingSource(UQD_SpatialStreamingSourceComponent* Source) {
  // Tests for null rather than IsValid, so that a source already being destroyed can still be
  // taken off the list.
  if (!Source) return;
  for (size_t Index = 0; Index < StreamingSources.size(); ++Index) {
    if (StreamingSources[Index].Get() != Source) continue;
    StreamingSources.erase(StreamingSources.begin() + static_cast<std::ptrdiff_t>(Index));
    SourceStates.erase(SourceStates.begin() + static_cast<std::ptrdiff_t>(Index));
    const UWorld* World = GetWorld();
    if (!World || World->bIsTearingDown) return;
    // Called to refresh the states of the remaining sources; its result does not matter, because
    // the cells of the leaving source must be given up in any case.
    HaveSourcesMoved();
    UpdateStreaming();
    return;
  }
}

void UQD_SpatialLoadingSubsystem::OnStreamingDataMoved(UQD_StreamingData* Data, const FTransform& NewWorldTransform) {
  if (!Data) return;
  // Only a registered record has a cell to leave.
  const auto Registered = RegisteredElements.find(Data->Handle);
  // Comparing the pointer as well keeps out a record whose Handle now belongs to another one or
  // was never registered.
  if (Registered == RegisteredElements.end() || Registered->second.Get() != Data) return;
  auto GridIt = Grids.find(Data->CellKey.GridName);
  if (GridIt == Grids.end() || !IsFinite(NewWorldTransform.GetTranslation())) return;
  FQD_StreamingGrid& Grid = GridIt.value();
  const FQD_CellKey NewKey = Grid.GetCellKey(NewWorldTransform.GetTranslation());
  if (NewKey.SameCell(Data->CellKey)) return;
  Grid.RemoveHandleFromCell(Data->CellKey, Data->Handle);
  Grid.AddHandleToCell(NewKey, Data->Handle);
  Data->CellKey = NewKey;
  // Marks the record for the next update, which streams it in or out according to its new cell.
  Grid.MaybeStreamed.insert(Data->Handle);
}

// Puts a record back among those CollectGrid examines, for one that was dropped from MaybeStreamed
// while out of range and not streamed.
void UQD_SpatialLoadingSubsystem::NotifyMaybeStreamed(int32 Handle) {
  const auto Registered = RegisteredElements.find(Handle);
  if (Registered == RegisteredElements.end() || !Registered->second) return;
  if (auto GridIt = Grids.find(Registered->second->CellKey.GridName); GridIt != Grids.end()) {
    GridIt.value().MaybeStreamed.insert(Handle);
  }
}

bool UQD_SpatialLoadingSubsystem::HaveSourcesMoved() {
  const float UpdateDistance = Settings ? Settings->UpdateDistance : 1000.f;
  bool bChanged = false;
  for (size_t Index = 0; Index < StreamingSources.size(); ++Index) {
    // The compound assignment has no short circuit, so every source is captured even after one has
    // reported a change.
    bChanged |= SourceStates[Index].Capture(StreamingSources[Index].Get(), UpdateDistance);
  }
  return bChanged;
}

void UQD_SpatialLoadingSubsystem::OnUpdateTimer() {
  if (UpdateTimerHandle.IsValid() && !StreamingSources.empty() && HaveSourcesMoved()) UpdateStreaming();
}

// Fills the work lists without calling Stream or Unstream, so records and cells do not change
// under its loops. The first loop covers the cells in range; the second looks for records to take
// out, and visits MaybeStreamed instead of all registered records.
void UQD_SpatialLoadingSubsystem::CollectGrid(FQD_StreamingGrid& Grid) {
  for (const FQD_CellKey& Key : Grid.CellsInRange) {
    const auto Cell = Grid.Cells.find(Key);
    if (Cell == Grid.Cells.end()) continue;
    for (int32 Handle : Cell->second.Handles) {
      const auto Found = RegisteredElements.find(Handle);
      if (Found == RegisteredElements.end() || !Found->second) continue;
      // A record whose IsStreamed is still false is queued again on every update while in range,
      // so its Stream can be called more than once.
      if (!Found->second->IsStreamed()) HandlesToStream.push_back(Handle);
      Grid.MaybeStreamed.insert(Handle);
    }
  }
  for (auto It = Grid.MaybeStreamed.begin(); It != Grid.MaybeStreamed.end();) {
    const auto Found = RegisteredElements.find(*It);
    if (Found == RegisteredElements.end() || !Found->second) {
      It = Grid.MaybeStreamed.erase(It);
      continue;
    }
    const UQD_StreamingData* Record = Found->second.Get();
    if (Grid.CellsInRange.contains(Record->CellKey)) {
      ++It;
    } else if (Record->IsStreamed()) {
      // Stays in MaybeStreamed for now; a later collection drops it once it is neither streamed
      // nor requested.
      HandlesToUnstream.push_back(*It);
      ++It;
    } else if (StreamRequested.contains(*It)) {
      // Requested but not yet streamed, for instance when Stream finishes later. Dropping it here
      // would leave nobody to take its content out when it arrives after the source has gone.
      ++It;
    } else {
      It = Grid.MaybeStreamed.erase(It);
    }
  }
}

void UQD_SpatialLoadingSubsystem::UpdateStreaming() {
  // Stream and Unstream run arbitrary code; a source that registers or leaves meanwhile asks for
  // one more update once this one is done, instead of re-entering it.
  if (bInUpdate) {
    bUpdateRequested = true;
    return;
  }
  bInUpdate = true;
  // Each pass collects all grids anew. The bound stops sources that keep registering and leaving
  // from within Stream or Unstream from holding the loop forever.
  for (int32 Pass = 0; Pass < MaxFollowUpUpdates; ++Pass) {
    bUpdateRequested = false;
    for (auto It = Grids.begin(); It != Grids.end(); ++It) {
      FQD_StreamingGrid& Grid = It.value();
      Grid.UpdateCellsInRange(SourceStates);
      CollectGrid(Grid);
    }
    if (!HandlesToStream.empty() || !HandlesToUnstream.empty()) {
      // Filled before the first Stream call, so that neither Stream nor Unstream can remove a
      // record still due to be taken out.
      HandlesToUnstreamSet.insert(HandlesToUnstream.begin(), HandlesToUnstream.end());
      for (size_t Index = 0; Index < HandlesToStream.size(); ++Index) {
        const int32 Handle = HandlesToStream[Index];
        const auto Found = RegisteredElements.find(Handle);
        if (Found == RegisteredElements.end() || !IsValid(Found->second.Get())) continue;
        // A local copy, since Stream may remove the record and with it the map entry that Found
        // refers to.
        TObjectPtr<UQD_StreamingData> Record = Found->second;
        ProcessingHandle = Handle;
        // Set before the call: if Stream removes its own record, RemoveStreamingData can then
        // clear the request, where inserting afterwards would leave a stale handle behind.
        StreamRequested.insert(Handle);
        Record->Stream(this);
      }
      for (size_t Index = 0; Index < HandlesToUnstream.size(); ++Index) {
        const int32 Handle = HandlesToUnstream[Index];
        const auto Found = RegisteredElements.find(Handle);
        if (Found == RegisteredElements.end() || !IsValid(Found->second.Get())) continue;
        TObjectPtr<UQD_StreamingData> Record = Found->second;
        ProcessingHandle = Handle;
        StreamRequested.erase(Handle);
        Record->Unstream(this);
      }
      // Cleared only after both loops, which lets AddStreamingData create records again. Emptying
      // the unstream set likewise lets those handles be removed.
      ProcessingHandle = -1;
      TArray<int32>().swap(HandlesToStream);
      TArray<int32>().swap(HandlesToUnstream);
      std::unordered_set<int32>().swap(HandlesToUnstreamSet);
    }
    if (!bUpdateRequested) break;
  }
  bInUpdate = false;
}

UQD_StreamingData* UQD_SpatialLoadingSubsystem::FindStreamingData(int32 Handle) const {
  const auto Found = RegisteredElements.find(Handle);
  return Found == RegisteredElements.end() ? nullptr : Found->second.Get();
}

const FQD_StreamingGrid* UQD_SpatialLoadingSubsystem::FindGrid(FName GridName) const {
  const auto Found = Grids.find(GridName);
  // The address is that of the entry inside Grids, so it must not be kept past BuildGrids or
  // Deinitialize, which clear the map.
  return Found == Grids.end() ? nullptr : &Found->second;
}

void UQD_SpatialLoadingSubsystem::DrawDebugGrids() const {
  const UWorld* World = GetWorld();
  if (!World) return;
  for (const auto& [Name, Grid] : Grids) {
    const double S = Grid.GridSettings.CellSize;
    const bool bFlat = Grid.GridSettings.GridMode == EQD_SpatialStreamingGridType::Grid2D;
    // Occupied cells; those in range in the grid's colour, the others grey.
    for (const auto& [Key, Cell] : Grid.Cells) {
      // Reverses CellIndex: key 2 with cells of 4000 has its centre at 8000 and covers 6000 to
      // 10000. The colours show the range as of the last update, not the sources' present places.
      const FVector Centre(static_cast<double>(Key.X) * S, static_cast<double>(Key.Y) * S,
                           bFlat ? 0.0 : static_cast<double>(Key.Z) * S);
      const FVector Extent(S / 2.0, S / 2.0, bFlat ? 0.0 : S / 2.0);
      const bool bInRange = Grid.CellsInRange.contains(Key);
      DrawDebugBox(World, Centre, Extent, bInRange ? Grid.GridSettings.DebuggingColor : FColor(128, 128, 128, 255));
    }
  }
}
