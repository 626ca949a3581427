/*
 * Turns a socket state into what the component shows: collision, visibility, type tags and mesh.
 * The mesh may come later than the rest, so RequestedMesh remembers the latest wish and a finished
 * load is compared with it before it is shown.
 */
#include "KestruneGame/Components/QD_StaticMeshSocketComponent.h"

#include "KestruneGame/Components/QD_StaticMeshComponent.h"
#include "KestruneGame/Core/KestruneGlobals.h"
#include "Framework/AssetManager.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_StaticMeshSocketComponent, KestruneGame) {
  QD_PROPERTY(R, SocketTags, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, TypeTags, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, OnCollisionChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, RequestedMesh, CPF_Transient);
  const EFunctionFlags Callable = FUNC_Native | FUNC_BlueprintCallable;
  QD_FUNCTION(R, InitializeSocket, Callable, {"NewState", "InSocketTags"});
  QD_FUNCTION(R, ApplySocketState, Callable, {"NewState"});
  QD_FUNCTION(R, IsSocketSet, Callable);
}

UQD_StaticMeshSocketComponent::~UQD_StaticMeshSocketComponent() {
  if (MeshLoadHandle) MeshLoadHandle->CancelHandle();
}

void UQD_StaticMeshSocketComponent::InitializeSocket(const FMeshSocketState& NewState,
                                                     const FGameplayTagContainer& InSocketTags) {
  ApplySocketState(NewState);
  SocketTags = InSocketTags;
}

void UQD_StaticMeshSocketComponent::ApplySocketState(const FMeshSocketState& NewState) {
  if (NewState.bHasSocketSet) {
    // The profile is set before the enabled state because a profile brings its own collision
    // setting, which would otherwise override the explicit one.
    SetCollisionProfileName(KestruneNames::StaticWorldAsset, true);
    SetCollisionEnabled(ECollisionEnabled::QueryAndPhysics);
    TypeTags = NewState.TypeTags;
    SetVisibility(true, true);
  } else {
    SetCollisionProfileName(KestruneNames::MeshSocket, true);
    SetCollisionEnabled(ECollisionEnabled::NoCollision);
    TypeTags.Reset();
    SetVisibility(false, true);
  }
  SetRequestedMesh(NewState.MeshAsset);
  bSocketSet = NewState.bHasSocketSet;
  // Raised after tags, visibility and bSocketSet are in place. A mesh that still has to load
  // causes a second broadcast when it arrives.
  OnCollisionChanged.Broadcast();
}

void UQD_StaticMeshSocketComponent::SetRequestedMesh(const TSoftObjectPtr<UStaticMesh>& Mesh) {
  RequestedMesh = Mesh;
  // An empty reference leaves the current mesh in place. A load still running is ignored on
  // arrival, since its path no longer matches RequestedMesh.
  if (Mesh.IsNull()) return;
  if (MeshLoadHandle) {
    MeshLoadHandle->CancelHandle();
    MeshLoadHandle.reset();
  }
  // A mesh already in memory is shown at once, and the caller's broadcast covers it.
  if (UStaticMesh* Loaded = Mesh.Get(); ::IsValid(Loaded)) {
    SetStaticMesh(Loaded);
    QD_MeshSockets::ApplyStaticMeshActorSettings(Loaded, this, false);
    return;
  }
  if (!UAssetManager::IsInitialized()) return;
  const FSoftObjectPath Path = Mesh.ToSoftObjectPath();
  MeshLoadHandle = UAssetManager::GetStreamableManager().RequestAsyncLoad(
      Path, FStreamableDelegate::CreateWeakLambda(this, [this, Path] { OnRequestedMeshLoaded(Path); }));
}

void UQD_StaticMeshSocketComponent::OnRequestedMeshLoaded(const FSoftObjectPath& LoadedPath) {
  // A newer request replaced this one.
  if (RequestedMesh.ToSoftObjectPath() != LoadedPath) return;
  // Resolving finds an object in memory without loading it; after a failed load it gives null and
  // the previous mesh stays.
  auto* Loaded = Cast<UStaticMesh>(LoadedPath.ResolveObject());
  if (!::IsValid(Loaded)) return;
  SetStaticMesh(Loaded);
  QD_MeshSockets::ApplyStaticMeshActorSettings(Loaded, this, false);
  OnCollisionChanged.Broadcast();
}
