#pragma once
// Shared pieces of the construction tests: a grid actor that records its script events, and
// records made to order.

#include "KestruneGame/Construction/QD_StructureGridActor.h"
#include "KestruneGame/Construction/QD_StructureGridSettings.h"

class AStructureTestGrid : public AQD_StructureGridActor {
  QD_CLASS(AStructureTestGrid, AQD_StructureGridActor)

 public:
  // "+<id>" for an added record, "-<id>" for a removed one, "~<id>" for a support change.
  TArray<FString> Events;
  int32 Rebuilds = 0;

 protected:
  void ReceiveStructureRecordAdded(const FStructureRecord& Record) override;
  void ReceiveStructureRecordRemoved(const FStructureRecord& Record) override;
  void ReceiveStructureSupportVisualChanged(FStructureId StructureId) override;
  void ReceiveRebuildStructureInstances() override { ++Rebuilds; }
};

namespace StructureTest {
// The chunk class the instance subsystem spawns, for the life of the object.
struct FScopedGridClass {
  explicit FScopedGridClass(UClass* Class = AStructureTestGrid::StaticClass());
  ~FScopedGridClass();
  TSoftClassPtr<AQD_StructureGridActor> Previous;
};

// A root record at Location whose names add up to 39 characters (748 estimated bytes).
FStructureRecord MakeRecord(int32 Id, const FVector& Location, int32 ParentId = -1);
FPrimaryAssetId FloorAsset();
}  // namespace StructureTest
