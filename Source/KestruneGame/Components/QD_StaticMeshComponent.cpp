/*
 * Hands the current mesh to ApplyStaticMeshActorSettings at begin play and again after each
 * SetStaticMesh, which covers a mesh assigned before play as well as one swapped in later.
 */
#include "KestruneGame/Components/QD_StaticMeshComponent.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(UQD_StaticMeshComponent, KestruneGame) {}

void UQD_StaticMeshComponent::BeginPlay() {
  Super::BeginPlay();
  ApplyCurrentMeshSettings();
}

bool UQD_StaticMeshComponent::SetStaticMesh(UStaticMesh* NewMesh) {
  const bool bChanged = Super::SetStaticMesh(NewMesh);
  ApplyCurrentMeshSettings();
  return bChanged;
}

void UQD_StaticMeshComponent::ApplyCurrentMeshSettings() {
  // A component without a mesh is passed over here, so it does not set off the warning that
  // ApplyStaticMeshActorSettings logs for a missing or dying object.
  if (UStaticMesh* Mesh = GetStaticMesh(); ::IsValid(Mesh)) {
    QD_MeshSockets::ApplyStaticMeshActorSettings(Mesh, this, true);
  }
}

void QD_MeshSockets::ApplyStaticMeshActorSettings(UStaticMesh* StaticMesh, UStaticMeshComponent* StaticMeshComponent,
                                                  bool bApplyCollisionProfile) {
  if (!::IsValid(StaticMesh) || !::IsValid(StaticMeshComponent)) {
    UE_LOG(LogKestrune, Warning,
           "Invalid Static Mesh or Static Mesh Component in UQD_StaticMeshFunctionLibrary::ApplyStaticMeshActorSettings");
    return;
  }
  // Meshes carry no body setup or actor settings here yet: nothing further to copy.
  (void)bApplyCollisionProfile;
}
