/*
 * Keeps a stack of maps and tells listeners when the map on top changes. Adding and removing both
 * note the old top before they touch MapStack and broadcast OnTopMapChanged only if the top is
 * then a different one. The same map may lie on the stack several times.
 */
#include "Components/QD_MapUserComponent.h"

#include <algorithm>

#include "Components/QD_MapManager.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_MapUserComponent, QDWorldMap) {
  QD_PROPERTY(R, MapStack, CPF_Transient);
  QD_FUNCTION(R, AddMapToStack, FUNC_Native | FUNC_BlueprintCallable, {"Manager"});
  QD_FUNCTION(R, RemoveMapFromStack, FUNC_Native | FUNC_BlueprintCallable, {"Manager"});
  QD_FUNCTION(R, GetTopMap, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, IsMapOnStack, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure, {"Manager"});
  QD_FUNCTION(R, GetStackSize, FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, AddOnTopMapChangedDynamic, FUNC_Native | FUNC_BlueprintCallable, {"Delegate"});
}

UQD_MapManager* UQD_MapUserComponent::GetTopMap() const { return MapStack.empty() ? nullptr : MapStack.back().Get(); }

void UQD_MapUserComponent::AddMapToStack(UQD_MapManager* Manager) {
  if (!IsValid(Manager)) return;
  UQD_MapManager* OldTop = GetTopMap();
  MapStack.push_back(Manager);
  // Pushing the map that is already on top makes the stack longer but stays silent.
  if (Manager != OldTop) OnTopMapChanged.Broadcast(Manager);
}

void UQD_MapUserComponent::RemoveMapFromStack(UQD_MapManager* Manager) {
  if (!IsValid(Manager)) return;
  UQD_MapManager* OldTop = GetTopMap();
  std::erase_if(MapStack, [Manager](const TObjectPtr<UQD_MapManager>& Entry) { return Entry.Get() == Manager; });
  // NewTop is null once the last map is gone, and that is broadcast too, so listeners must accept
  // null.
  if (UQD_MapManager* NewTop = GetTopMap(); NewTop != OldTop) OnTopMapChanged.Broadcast(NewTop);
}

bool UQD_MapUserComponent::IsMapOnStack(UQD_MapManager* Manager) const {
  return Manager && std::any_of(MapStack.begin(), MapStack.end(), [Manager](const auto& Entry) { return Entry.Get() == Manager; });
}

void UQD_MapUserComponent::AddOnTopMapChangedDynamic(FQD_OnTopMapChangedDynamic Delegate) {
  // The lambda keeps its own copy of Delegate; a copy that is no longer bound is skipped.
  OnTopMapChanged.AddLambda([Delegate](UQD_MapManager* NewTop) { Delegate.ExecuteIfBound(NewTop); });
}
