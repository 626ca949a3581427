/*
 * Shows, hides or adjusts generated mesh instances as spatial loading streams records in and out.
 * CapturedInstances links the steps: CaptureInstances fills it, HideInstances empties the meshes,
 * and ShowInstances puts the saved transforms back. The impostor record swaps the two calls, and
 * the settings applier uses the list only to reach the meshes whose collision it changes.
 */
#include "KestruneGame/PCG/QD_InstancedMeshStreamingData.h"

#include "Framework/StaticMeshComponent.h"
#include "Object/Reflection.h"
#include "PCG/PCGComponent.h"
#include "World/Actor.h"

QD_IMPLEMENT_CLASS(UQD_InstancedMeshStreamingData, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_ImpostorStreamingData, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_SettingsApplier, KestruneGame) {
  QD_FUNCTION(R, OnGraphGenerated, FUNC_Native, {"Component"});
}

void UQD_InstancedMeshStreamingData::CaptureInstances() {
  AActor* Bound = Actor.Get();
  if (!Bound) return;
  TArray<UInstancedStaticMeshComponent*> Meshes;
  Bound->GetComponents(Meshes);
  CapturedInstances.reserve(CapturedInstances.size() + Meshes.size());
  for (UInstancedStaticMeshComponent* Mesh : Meshes) {
    // Capturing again records the instances as they are now.
    auto It = std::find_if(CapturedInstances.begin(), CapturedInstances.end(), [Mesh](const auto& Entry) { return Entry.first.Get() == Mesh; });
    if (It == CapturedInstances.end()) It = CapturedInstances.insert(CapturedInstances.end(), {Mesh, {}});
    It->second.clear();
    It->second.reserve(static_cast<size_t>(Mesh->GetInstanceCount()));
    for (int32 Index = 0; Index < Mesh->GetInstanceCount(); ++Index) {
      FTransform Local;
      // The false asks for transforms relative to the component, and ShowInstances passes them
      // back in the same space.
      Mesh->GetInstanceTransform(Index, Local, false);
      It->second.push_back(Local);
    }
  }
}

UPCGComponent* UQD_InstancedMeshStreamingData::GetIdleComponent() const {
  UPCGComponent* Component = GeneratedContent.Get();
  return Component && IsValid(Component) && !Component->IsGenerating() ? Component : nullptr;
}

void UQD_InstancedMeshStreamingData::ShowInstances() {
  UPCGComponent* Component = GetIdleComponent();
  if (!Component) return;
  if (!bGenerated) {
    // The first showing has nothing to restore, so it starts generation; from then on the saved
    // transforms are used.
    Component->GenerateLocal(EPCGComponentGenerationTrigger::GenerateOnDemand, true);
    bGenerated = true;
  } else {
    for (const auto& [Weak, Transforms] : CapturedInstances) {
      if (UInstancedStaticMeshComponent* Mesh = Weak.Get()) Mesh->AddInstances(Transforms, false, false);
    }
  }
  bInRange = true;
}

void UQD_InstancedMeshStreamingData::HideInstances() {
  if (!GetIdleComponent()) return;
  // Must run before the removal below. Capturing only into an empty list keeps a second hide from
  // replacing the saved transforms with the empty meshes left by the first.
  if (CapturedInstances.empty()) CaptureInstances();
  for (const auto& Entry : CapturedInstances) {
    UInstancedStaticMeshComponent* Mesh = Entry.first.Get();
    if (!Mesh) continue;
    // Going from the end keeps the remaining indexes valid: three instances are removed as 2, 1,
    // 0.
    for (int32 Index = Mesh->GetInstanceCount() - 1; Index >= 0; --Index) Mesh->RemoveInstance(Index);
  }
  bInRange = false;
}

void UQD_InstancedMeshStreamingData::Stream(UQD_SpatialLoadingSubsystem*) { ShowInstances(); }

void UQD_InstancedMeshStreamingData::Unstream(UQD_SpatialLoadingSubsystem*) { HideInstances(); }

void UQD_ImpostorStreamingData::Stream(UQD_SpatialLoadingSubsystem*) {
  HideInstances();
  // Set after the call because HideInstances clears the flag, while for an impostor hidden means
  // in range.
  bInRange = true;
}

void UQD_ImpostorStreamingData::Unstream(UQD_SpatialLoadingSubsystem*) {
  ShowInstances();
  bInRange = false;
}

void UQD_SettingsApplier::Stream(UQD_SpatialLoadingSubsystem*) {
  UPCGComponent* Component = GeneratedContent.Get();
  if (!Component || !IsValid(Component)) return;
  if (!Component->IsGenerating()) {
    OnGraphGenerated(Component);
  } else if (!GeneratedHandle.IsValid()) {
    // The handle check prevents a second binding when another Stream arrives while the component
    // is still generating.
    GeneratedHandle = Component->OnPCGGraphGeneratedExternal.AddUObject(this, &UQD_SettingsApplier::OnGraphGenerated);
  }
  bInRange = true;
}

void UQD_SettingsApplier::OnGraphGenerated(UPCGComponent*) {
  CaptureInstances();
  for (const auto& Entry : CapturedInstances) {
    if (UInstancedStaticMeshComponent* Mesh = Entry.first.Get()) {
      Mesh->SetCollisionProfileName("BlockAll", true);
      // Has to follow the profile, which brings its own collision mode and would otherwise replace
      // query-only.
      Mesh->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
    }
  }
  bInRange = true;
}

void UQD_SettingsApplier::Unstream(UQD_SpatialLoadingSubsystem*) {
  for (const auto& Entry : CapturedInstances) {
    if (UInstancedStaticMeshComponent* Mesh = Entry.first.Get()) Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
  }
  bInRange = false;
}
