#pragma once
// UQD_MapUserComponent: one player's stack of open maps; the last one is the map shown.

#include "Object/Delegates.h"
#include "World/ActorComponent.h"

class UQD_MapManager;

DECLARE_MULTICAST_DELEGATE_OneParam(FQD_OnTopMapChanged, UQD_MapManager*);
DECLARE_DYNAMIC_DELEGATE_OneParam(FQD_OnTopMapChangedDynamic, UQD_MapManager*, NewTopMap);

class UQD_MapUserComponent : public UActorComponent {
  QD_CLASS(UQD_MapUserComponent, UActorComponent)

  void AddMapToStack(UQD_MapManager* Manager);
  // Removes every occurrence.
  void RemoveMapFromStack(UQD_MapManager* Manager);
  UQD_MapManager* GetTopMap() const;
  bool IsMapOnStack(UQD_MapManager* Manager) const;
  int32 GetStackSize() const { return Num(MapStack); }
  void AddOnTopMapChangedDynamic(FQD_OnTopMapChangedDynamic Delegate);

  FQD_OnTopMapChanged OnTopMapChanged;
  TArray<TObjectPtr<UQD_MapManager>> MapStack;
};
