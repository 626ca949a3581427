/*
 * Turns each grid notification into a short signed string, so a test can compare the order of
 * events as one list. The scoped helper swaps the grid class in the shared settings object and
 * puts the old one back when it dies; the record maker fills a floor plank record from an id, a
 * place and a parent.
 */
#include "StructureTestTypes.h"

#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AStructureTestGrid, KestruneGameTests) {}

void AStructureTestGrid::ReceiveStructureRecordAdded(const FStructureRecord& Record) {
  Events.push_back("+" + std::to_string(Record.StructureId.Id));
}
void AStructureTestGrid::ReceiveStructureRecordRemoved(const FStructureRecord& Record) {
  Events.push_back("-" + std::to_string(Record.StructureId.Id));
}
void AStructureTestGrid::ReceiveStructureSupportVisualChanged(FStructureId StructureId) {
  Events.push_back("~" + std::to_string(StructureId.Id));
}

namespace StructureTest {

FScopedGridClass::FScopedGridClass(UClass* Class) {
  auto* Settings = const_cast<UQD_StructureGridSettings*>(UQD_StructureGridSettings::Get());
  // Must be read before the overwrite below, as the destructor restores from it.
  Previous = Settings->GridActorClass;
  Settings->GridActorClass = TSoftClassPtr<AQD_StructureGridActor>(Class);
}

FScopedGridClass::~FScopedGridClass() {
  // Nested helpers have to end in reverse order, or an outer class is lost.
  const_cast<UQD_StructureGridSettings*>(UQD_StructureGridSettings::Get())->GridActorClass = Previous;
}

FPrimaryAssetId FloorAsset() { return FPrimaryAssetId("Structure", "WoodenFloorPlankTile01"); }

FStructureRecord MakeRecord(int32 Id, const FVector& Location, int32 ParentId) {
  FStructureRecord Record;
  Record.StructureId = FStructureId(Id);
  Record.ParentStructureId = FStructureId(ParentId);
  Record.AssetId = FloorAsset();
  Record.Transform = FTransform(FQuat::Identity, Location, FVector::OneVector);
  return Record;
}

}  // namespace StructureTest
