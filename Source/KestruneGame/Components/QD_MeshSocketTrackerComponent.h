#pragma once
// UQD_MeshSocketTrackerComponent: the authoritative, replicated and saved state of every mesh
// socket of its actor, by socket name, pushed to the registered socket component of that name.
// Sockets are matched by their object name, not by their tags.

#include "KestruneGame/Components/QD_MeshSocketTypes.h"
#include "Object/Delegates.h"
#include "Object/WeakObjectPtr.h"
#include "World/ActorComponent.h"

class USceneComponent;
class UQD_StaticMeshSocketComponent;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FQD_OnMeshSocketStateChanged, const FMeshSocketStateEntry&, Entry);
DECLARE_DYNAMIC_MULTICAST_DELEGATE(FQD_OnInitialStatesReplicated);

class UQD_MeshSocketTrackerComponent : public UActorComponent {
  QD_CLASS(UQD_MeshSocketTrackerComponent, UActorComponent)

  UQD_MeshSocketTrackerComponent();
  void BeginPlay() override;

  // Authority only; a name already present is refused with a warning.
  void AddMeshSocketState(FName SocketName, const FMeshSocketState& NewState);
  // Authority only; appends the state when the name is new.
  void UpdateMeshSocketState(FName SocketName, const FMeshSocketState& NewState);
  // An empty, unoccupied state showing DefaultMesh.
  void ResetMeshSocketState(FName SocketName, const TSoftObjectPtr<UStaticMesh>& DefaultMesh);
  void ApplyAllMeshSocketStates();

  void RegisterSocket(UQD_StaticMeshSocketComponent* Socket);
  // Registers every socket component below Root, then applies all states.
  void RegisterSocketsUnder(USceneComponent* Root);
  // Also drops references to sockets that are gone.
  void UnregisterSocket(UQD_StaticMeshSocketComponent* Socket);
  UQD_StaticMeshSocketComponent* FindSocketComponentByName(FName SocketName) const;
  TArray<UQD_StaticMeshSocketComponent*> GetTrackedSocketsCopy() const;
  TArray<FMeshSocketStateEntry> GetMeshSocketStates() const { return MeshSocketStates.Items; }

  FQD_OnMeshSocketStateChanged OnMeshSocketStateChanged;
  FQD_OnInitialStatesReplicated OnInitialStatesReplicated;
  FMeshSocketStateArray MeshSocketStates;
  TArray<TWeakObjectPtr<UQD_StaticMeshSocketComponent>> TrackedSockets;

 private:
  bool IsAuthority() const;
  void AppendEntry(FName SocketName, const FMeshSocketState& NewState);
  void PushState(const FMeshSocketStateEntry& Entry) const;
  void HandleItemsChanged(const TArray<int32>& Indices);
  void HandleInitialReplication();
};
