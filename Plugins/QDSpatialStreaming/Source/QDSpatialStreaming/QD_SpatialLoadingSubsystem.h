#pragma once
// UQD_SpatialLoadingSubsystem: streams registered records in and out by their distance to
// streaming sources. Each named grid cuts the world into cells; the records of cells whose centre
// lies closer than the grid's range to a source are streamed in, the others of that grid out.
// Runs on every machine and replicates nothing.

#include <functional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "Core/CoreMinimal.h"
#include "QD_SpatialStreamingTypes.h"
#include "World/TimerManager.h"
#include "World/WorldSubsystem.h"

class UQD_SpatialStreamingSettings;
class UQD_SpatialStreamingSourceComponent;
class UQD_StreamingData;

// Offsets more than this many cells are not built: such a grid is left out as misconfigured.
inline constexpr double QD_MaxStreamingGridOffsets = 1.0e6;

struct FQD_StreamingGrid {
  FQD_PartitionedGridSettings GridSettings;
  // Offsets from a source's cell centre to every cell that may be in range; x varies slowest.
  TArray<FVector> CellOffsets;
  std::unordered_map<FQD_CellKey, FQD_CellInfo, TDefaultHash<FQD_CellKey>> Cells;
  TSet<FQD_CellKey> CellsInRange;
  // Handles, ascending (= registration order), of the records of this grid that may be streamed:
  // registered, bound or moved since the last update, in range at it, or asked to stream in and
  // not out since. The unstream pass walks only these, so its cost follows the records near
  // sources rather than every record. Content that enters the world any other way is announced
  // with NotifyMaybeStreamed.
  std::set<int32> MaybeStreamed;

  // False (OutError set) for settings that cannot make a grid.
  static bool Build(const FQD_PartitionedGridSettings& Settings, FQD_StreamingGrid& OutGrid, FString& OutError);
  FQD_CellKey GetCellKey(const FVector& Location) const;
  void UpdateCellsInRange(const TArray<struct FQD_StreamingSourceState>& Sources);
  void AddHandleToCell(const FQD_CellKey& Key, int32 Handle);
  void RemoveHandleFromCell(const FQD_CellKey& Key, int32 Handle);
};

struct FQD_StreamingSourceState {
  FVector LastLocation = FVector::ZeroVector;
  bool bHasLocation = false;

  // True when the state changed.
  bool Capture(const UQD_SpatialStreamingSourceComponent* Source, float UpdateDistance);
};

class UQD_SpatialLoadingSubsystem : public UTickableWorldSubsystem {
  QD_CLASS(UQD_SpatialLoadingSubsystem, UTickableWorldSubsystem)

  using FStreamingDataFactory = std::function<UQD_StreamingData*()>;

  static UQD_SpatialLoadingSubsystem* Get(const UObject* WorldContextObject);

  bool DoesSupportWorldType(EWorldType::Type WorldType) const override;
  void Initialize(FSubsystemCollectionBase& Collection) override;
  void Deinitialize() override;
  void Tick(float DeltaTime) override;
  void AddReferencedObjects(FReferenceCollector& Collector) override;

  // Registers the record the factory makes, filed in the grid's cell of the transform's
  // location; -1 when nothing was registered. While a record is being streamed in or out, answers
  // that record's handle instead (content its Stream brings in links to it).
  FQD_StreamingHandle AddStreamingData(FName GridName, const FTransform& WorldTransform,
                                       const FStreamingDataFactory& Factory);
  void RemoveStreamingData(int32 Handle);
  void RegisterStreamingSource(UQD_SpatialStreamingSourceComponent* Source);
  void UnregisterStreamingSource(UQD_SpatialStreamingSourceComponent* Source);
  // Keeps the record's cell in step with its content; its Transform stays.
  void OnStreamingDataMoved(UQD_StreamingData* Data, const FTransform& NewWorldTransform);
  void UpdateStreaming();
  // A record's content came into the world outside an update (a record bound to an actor).
  void NotifyMaybeStreamed(int32 Handle);

  bool HaveSourcesMoved();
  void OnUpdateTimer();

  // ---- Queries ------------------------------------------------------------------------------
  UQD_StreamingData* FindStreamingData(int32 Handle) const;
  int32 GetNumStreamingData() const { return static_cast<int32>(RegisteredElements.size()); }
  const FQD_StreamingGrid* FindGrid(FName GridName) const;
  const TMap<FName, FQD_StreamingGrid>& GetGrids() const { return Grids; }
  int32 GetNumStreamingSources() const { return static_cast<int32>(StreamingSources.size()); }
  bool IsUpdateTimerSet() const { return UpdateTimerHandle.IsValid(); }
  int32 GetProcessingHandle() const { return ProcessingHandle; }

  static constexpr const char* DefaultGridName = "Default";

 private:
  void BuildGrids();
  void CollectGrid(FQD_StreamingGrid& Grid);
  void DrawDebugGrids() const;

  TArray<TObjectPtr<UQD_SpatialStreamingSourceComponent>> StreamingSources;
  TArray<FQD_StreamingSourceState> SourceStates;
  // The settings class default object, which lives for the process.
  const UQD_SpatialStreamingSettings* Settings = nullptr;
  // Keeps the records alive. Handles rise with registration, so their order is registration order.
  std::unordered_map<int32, TObjectPtr<UQD_StreamingData>> RegisteredElements;
  TArray<int32> HandlesToStream;
  TArray<int32> HandlesToUnstream;
  // HandlesToUnstream as a set, for the removal check while an update runs.
  std::unordered_set<int32> HandlesToUnstreamSet;
  // Records last asked to stream in and not out since. Their content may arrive later (a level
  // that loads over frames), so they stay watched while they report not streamed.
  std::unordered_set<int32> StreamRequested;
  int32 ProcessingHandle = -1;
  bool bInUpdate = false;
  bool bUpdateRequested = false;
  // Updates asked for while one runs are run after it, this many at most.
  static constexpr int32 MaxFollowUpUpdates = 8;
  TMap<FName, FQD_StreamingGrid> Grids;
  FTimerHandle UpdateTimerHandle;
};
