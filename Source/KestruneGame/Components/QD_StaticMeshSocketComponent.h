#pragma once
// UQD_StaticMeshSocketComponent: a named attachment point of an actor, shown by a static mesh.
// An occupied socket shows its mesh and collides as world geometry; an empty one is hidden
// without collision. The mesh is loaded asynchronously; only the latest request is shown.

#include <memory>

#include "KestruneGame/Components/QD_MeshSocketTypes.h"
#include "Framework/StaticMeshComponent.h"
#include "Object/Delegates.h"

struct FStreamableHandle;

DECLARE_DYNAMIC_MULTICAST_DELEGATE(FQD_OnSocketCollisionChanged);

class UQD_StaticMeshSocketComponent : public UStaticMeshComponent {
  QD_CLASS(UQD_StaticMeshSocketComponent, UStaticMeshComponent)

  ~UQD_StaticMeshSocketComponent() override;

  // Applies the state, then takes the socket's tags.
  void InitializeSocket(const FMeshSocketState& NewState, const FGameplayTagContainer& InSocketTags);
  void ApplySocketState(const FMeshSocketState& NewState);
  bool IsSocketSet() const { return bSocketSet; }

  // What the socket accepts.
  FGameplayTagContainer SocketTags;
  // What is in the socket now.
  FGameplayTagContainer TypeTags;
  FQD_OnSocketCollisionChanged OnCollisionChanged;
  TSoftObjectPtr<UStaticMesh> RequestedMesh;

 private:
  void SetRequestedMesh(const TSoftObjectPtr<UStaticMesh>& Mesh);
  void OnRequestedMeshLoaded(const FSoftObjectPath& LoadedPath);

  bool bSocketSet = false;
  // Kept so that a socket that goes away cancels its load.
  std::shared_ptr<FStreamableHandle> MeshLoadHandle;
};
