#pragma once
// Structure records: one per built piece, the plain data that structure grid actors hold,
// replicate in chunks and save. The support values a chunk publishes travel beside them.

#include "Core/CoreMinimal.h"
#include "Core/Math/Transform.h"
#include "Framework/PrimaryDataAsset.h"
#include "Net/FastArraySerializer.h"
#include "Tags/GameplayTagContainer.h"

struct FStructureId {
  QD_STRUCT(FStructureId)

  FStructureId() = default;
  explicit FStructureId(int32 InId) : Id(InId) {}
  bool IsValid() const { return Id >= 0; }
  bool operator==(const FStructureId& Other) const { return Id == Other.Id; }

  // Below 0: none.
  int32 Id = -1;
};

struct FStructureRecord : FFastArraySerializerItem {
  QD_STRUCT_DERIVED(FStructureRecord, FFastArraySerializerItem)

  FGuid InstanceId;
  uint8 Flags = 0;
  FStructureId StructureId;
  FPrimaryAssetId AssetId;
  FTransform Transform = FTransform::Identity;
  FGameplayTag ArtMeshOverrideType;
  FGuid CompoundId;
  bool bGrounded = false;
  bool bGroundedOnActor = false;
  FStructureId ParentStructureId;
  FGameplayTag SocketTag;
  bool bGroundingClassified = false;

  bool IsRoot() const { return ParentStructureId.Id < 0; }
  // A copy whose replication bookkeeping starts fresh.
  FStructureRecord CleanCopy() const { return *this; }
};

struct FStructureRecordArray : FFastArraySerializer {
  QD_STRUCT_DERIVED(FStructureRecordArray, FFastArraySerializer)

  TArray<FStructureRecord> Items;

  bool NetDeltaSerialize(FNetDeltaSerializeInfo& Parms) {
    return FastArrayDeltaSerialize<FStructureRecord, FStructureRecordArray>(Items, Parms, *this);
  }
};

struct FStructureSupportVisual : FFastArraySerializerItem {
  QD_STRUCT_DERIVED(FStructureSupportVisual, FFastArraySerializerItem)

  FStructureId StructureId;
  float Support = 0.f;
  float ServerChangeTime = 0.f;
};

struct FStructureSupportVisualArray : FFastArraySerializer {
  QD_STRUCT_DERIVED(FStructureSupportVisualArray, FFastArraySerializer)

  TArray<FStructureSupportVisual> Items;

  bool NetDeltaSerialize(FNetDeltaSerializeInfo& Parms) {
    return FastArrayDeltaSerialize<FStructureSupportVisual, FStructureSupportVisualArray>(Items, Parms, *this);
  }
};

namespace QD::Structure {
// A runtime chunk's budget: records and estimated bytes.
inline constexpr int32 MaxChunkRecords = 128;
inline constexpr int32 MaxChunkBytes = 24576;
// How far a chunk is seen beyond its records, and the search radius for a chunk to join.
inline constexpr double ChunkRelevanceMargin = 20000.0;
inline constexpr double ChunkJoinDistanceSquared = 1e8;
inline constexpr float ChunkInitialCullDistanceSquared = 4e8f;

// 592 plus 4 per character of the socket tag, the art tag and the asset id's name and type
// (a none tag or name counts as "None").
int32 GetEstimatedBytes(const FStructureRecord& Record);
// Equal for records of equal content, whatever their replication bookkeeping.
FString MakeRecordKey(const FStructureRecord& Record);
// Finite values and a unit rotation within 0.01.
bool IsTransformValid(const FTransform& Transform);
// The record's transform made relative to Base (world space into Base's space).
FTransform RelativeTo(const FTransform& Transform, const FTransform& Base);
// "Type:Name" of an asset id, empty when either part is none.
FString AssetIdText(const FPrimaryAssetId& Id);
// Unix seconds, UTC, now.
int64 UnixNow();
}  // namespace QD::Structure
