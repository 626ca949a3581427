#pragma once
// UQD_StructureSupportGraph: the structural support of built pieces. Scripts feed one input per
// piece, advance the graph in time-sliced steps each frame and take back one result per piece.
// Pieces touch when a snap socket of one lies within 40 units of the other's body; within a
// linked component, support flows out from grounded pieces and weakens with distance, more
// steeply on climbs. The graph only computes; it owns nothing in the world.

#include "Core/Math/Box.h"
#include "Core/Math/Transform.h"
#include "Object/Class.h"
#include "Object/Object.h"

struct FQD_StructureSupportInput {
  QD_STRUCT(FQD_StructureSupportInput)

  int32 Id = -1;
  int32 ParentId = -1;
  FVector Location = FVector::ZeroVector;
  TArray<FVector> Sockets;
  FTransform BodyTransform = FTransform::Identity;
  FBox BodyBounds;
  bool bHasBody = false;
  bool bReady = false;
  bool bCanCollapse = false;
  bool bGrounded = false;
  float MaxSupport = 100.f;
  float MinSupport = 10.f;
  float HorizontalLoss = 0.2f;
  float VerticalLoss = 0.125f;
};

struct FQD_StructureSupportResult {
  QD_STRUCT(FQD_StructureSupportResult)

  int32 Id = -1;
  float Support = 0.f;
  float MinSupport = 10.f;
  float MaxSupport = 100.f;
  bool bFailing = false;
  bool bGrounded = false;
  FVector Location = FVector::ZeroVector;
};

enum class EQD_SupportPassPhase : uint8 { Idle, Collect, Seed, Propagate, Emit };

class UQD_StructureSupportGraph : public UObject {
  QD_CLASS(UQD_StructureSupportGraph, UObject)

 public:
  void UpdateRecord(const FQD_StructureSupportInput& Input);
  void RemoveRecord(int32 Id);
  void Advance(double BudgetMilliseconds);
  TArray<FQD_StructureSupportResult> TakeResults(int32 MaxResults);
  void ResetGraph();
  bool HasPendingWork() const;
  TArray<FQD_StructureSupportResult> GetSupportChain(int32 Id) const;
  TArray<FVector> GetNeighborLocations(int32 Id) const;
  int32 GetRecordCount() const { return static_cast<int32>(Nodes.size()); }
  int32 GetContactCount() const { return static_cast<int32>(Contacts.size()); }

  // One step of the running pass; false when there was nothing to do. Advance runs steps while
  // its budget lasts; benchmarks and tests may drive it step by step.
  bool Step();

 private:
  struct FNode {
    FQD_StructureSupportInput Input;
    FBox ContactBounds;
    TArray<uint64> CellKeys;
    TSet<int32> NeighborIds;
    TMap<int32, int32> LinkCounts;
    float Support = 0.f;
    int32 SupportSourceId = -1;
  };
  using FPairKey = uint64;

  static FPairKey PairKey(int32 A, int32 B);
  static bool SocketsTouchBody(const FNode& A, const FNode& B);
  void AbortPass();
  // Takes Id out of its parent's set of parts, dropping a set that empties.
  void RemoveFromParent(int32 Id, int32 ParentId);
  void Unlink(int32 Id);
  void Link(int32 Id);
  void RemoveContact(int32 A, int32 B);
  void TestPair(int32 A, int32 B);
  int32 RootOf(int32 Id) const;
  FQD_StructureSupportResult MakeResult(const FNode& Node, bool bFailing) const;

  TMap<int32, FNode> Nodes;
  TMap<int32, TSet<int32>> ChildIdsByParent;
  TMap<uint64, TSet<int32>> CellMembers;
  TSet<int32> OversizedIds;
  TMap<FPairKey, TArray<std::pair<int32, int32>>> Contacts;
  TSet<int32> DirtyIds;
  EQD_SupportPassPhase PassPhase = EQD_SupportPassPhase::Idle;
  int32 PassCursor = 0;
  TArray<int32> PassIds;
  TSet<int32> PassVisited;
  TArray<int32> PassQueue;
  bool bPassReady = false;
  TArray<FQD_StructureSupportResult> PendingResults;
  int32 ResultCursor = 0;
};
