/*
 * Turns a manager's calls into edits of the grid that the subsystem keeps for the manager's tag.
 * The subsystem is the manager's outer, and each edit looks the grid up again by tag, so no
 * pointer to it is stored. Items carry the manager's id, through which queries later find the
 * owner.
 */
#include "QD_GridQueryManager.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "QD_GridQuerySubsystem.h"
#include "QD_InstanceGrid.h"

QD_IMPLEMENT_CLASS(UQD_GridQueryManager, QDGridQuery) { QD_PROPERTY(R, Owner, CPF_BlueprintVisible); }

void UQD_GridQueryManager::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(Owner);
}

// Null when the outer is not the subsystem; adding, removing and moving then do nothing.
UQD_GridQuerySubsystem* UQD_GridQueryManager::GetSubsystem() const { return Cast<UQD_GridQuerySubsystem>(GetOuter()); }

FQD_GridQueryItem UQD_GridQueryManager::AddInstance(const FBox& InBounds, int32 InstanceIndex) {
  if (!InBounds.IsValid) {
    UE_LOG(LogQDGridQuery, Warning, "UQD_GridQueryManager::AddInstance - Invalid bounds provided");
    return {};
  }
  UQD_GridQuerySubsystem* Subsystem = GetSubsystem();
  if (!Subsystem) return {};
  FQD_InstanceGrid& Grid = Subsystem->FindOrAddGrid(GridTag);
  // The cell is worked out before anything is stored, so a box that would spill is refused without
  // touching the grid's contents.
  const FQD_InstanceGrid::FCellLocation Location = Grid.CalcCellLocation(InBounds);
  if (Location.IsSpill()) {
    const FVector Extent = InBounds.GetExtent();
    const FString ExtentText = FString::Printf("X=%3.3f Y=%3.3f Z=%3.3f", Extent.X, Extent.Y, Extent.Z);
    UE_LOG(LogQDGridQuery, Error, "Bounds %s exceed grid extents (MaxCellSize=%d)", *ExtentText, QD_GridQueryMaxCellSize);
    UE_LOG(LogQDGridQuery, Warning,
           "UQD_GridQueryManager::AddInstance - Failed to add instance to grid query subsystem. ManagerID: %d, InstanceIndex: %d",
           ManagerID, InstanceIndex);
    return {};
  }
  FQD_GridQueryItem Item;
  Item.ClassType = Owner.Get() ? Owner->GetClass() : nullptr;
  Item.BoundingBox = InBounds;
  Item.ManagerID = ManagerID;
  Item.InstanceIndex = InstanceIndex;
  Grid.Add(Item, Location);
  return Item;
}

void UQD_GridQueryManager::RemoveInstance(const FBox& InBounds, int32 InstanceId) {
  UQD_GridQuerySubsystem* Subsystem = GetSubsystem();
  if (!Subsystem) return;
  // Only the two ids are filled in; the box that leads to the cell is passed beside the key.
  FQD_GridQueryItem Key;
  Key.ManagerID = ManagerID;
  Key.InstanceIndex = InstanceId;
  Subsystem->FindOrAddGrid(GridTag).Remove(Key, InBounds);
}

bool UQD_GridQueryManager::Move(const FQD_GridQueryItem& OldItem, const FQD_GridQueryItem& NewItem, const FBox& OldBounds,
                                const FBox& NewBounds) {
  UQD_GridQuerySubsystem* Subsystem = GetSubsystem();
  if (!Subsystem) return false;
  FQD_InstanceGrid& Grid = Subsystem->FindOrAddGrid(GridTag);
  Grid.Remove(OldItem, OldBounds);
  // NewItem is stored as given. Its BoundingBox should already equal NewBounds, since the distance
  // and cone filters read the item's box.
  Grid.Add(NewItem, NewBounds);
  return true;
}

bool UQD_GridQueryManager::IsOfType(const UClass* InObject) const {
  if (!IsValid(InObject) || !IsValid(Owner.Get())) return false;
  return Owner->IsA(InObject);
}
