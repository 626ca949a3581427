#pragma once
// A grid query manager holds the instances of one owner in the grid of one tag. Callers pass
// the same box to RemoveInstance (and as OldBounds to Move) that they added with: the box
// selects the cell.

#include "QD_GridQueryTypes.h"
#include "Tags/GameplayTag.h"

class UQD_GridQuerySubsystem;

class UQD_GridQueryManager : public UObject {
  QD_CLASS(UQD_GridQueryManager, UObject)
  void AddReferencedObjects(FReferenceCollector& Collector) override;

 public:
  // A failed item (ids -1) for an invalid box or one wider than the coarsest cell.
  FQD_GridQueryItem AddInstance(const FBox& InBounds, int32 InstanceIndex);
  void RemoveInstance(const FBox& InBounds, int32 InstanceId);
  // Unlike AddInstance, a box too wide for every level goes to the grid's spill list.
  bool Move(const FQD_GridQueryItem& OldItem, const FQD_GridQueryItem& NewItem, const FBox& OldBounds,
            const FBox& NewBounds);
  bool IsOfType(const UClass* InObject) const;

  int32 GetManagerID() const { return ManagerID; }
  UObject* GetOwner() const { return Owner.Get(); }
  const FGameplayTag& GetGridTag() const { return GridTag; }

  TObjectPtr<UObject> Owner;

 private:
  friend class UQD_GridQuerySubsystem;
  UQD_GridQuerySubsystem* GetSubsystem() const;

  int32 ManagerID = -1;
  FGameplayTag GridTag;
};
