#pragma once
// Spatial-loading records for the instanced meshes a procedural component generated on a
// partition actor. An instanced-mesh record shows the instances only while in range: it asks
// the component to generate the first time, and afterwards restores the instances it captured
// when it went out of range. An impostor record does the reverse (far-away substitutes). A
// settings applier gives the meshes blocking, query-only collision while in range.
// Notifications that arrive while the component generates are ignored.

#include "Object/WeakObjectPtr.h"
#include "QD_StreamingActorData.h"

class UInstancedStaticMeshComponent;
class UPCGComponent;

class UQD_InstancedMeshStreamingData : public UQD_StreamingActorData {
  QD_CLASS(UQD_InstancedMeshStreamingData, UQD_StreamingActorData)

  void Stream(UQD_SpatialLoadingSubsystem* Subsystem) override;
  void Unstream(UQD_SpatialLoadingSubsystem* Subsystem) override;
  bool IsStreamed() const override { return bInRange; }

  // The bound actor's instanced meshes and their instances' local transforms, as they are now.
  void CaptureInstances();

  TWeakObjectPtr<UPCGComponent> GeneratedContent;
  TArray<std::pair<TWeakObjectPtr<UInstancedStaticMeshComponent>, TArray<FTransform>>> CapturedInstances;
  bool bInRange = false;
  bool bGenerated = false;

 protected:
  // The component, when it exists and no generation is in flight.
  UPCGComponent* GetIdleComponent() const;
  void ShowInstances();
  void HideInstances();
};

class UQD_ImpostorStreamingData : public UQD_InstancedMeshStreamingData {
  QD_CLASS(UQD_ImpostorStreamingData, UQD_InstancedMeshStreamingData)

  void Stream(UQD_SpatialLoadingSubsystem* Subsystem) override;
  void Unstream(UQD_SpatialLoadingSubsystem* Subsystem) override;
};

class UQD_SettingsApplier : public UQD_InstancedMeshStreamingData {
  QD_CLASS(UQD_SettingsApplier, UQD_InstancedMeshStreamingData)

  void Stream(UQD_SpatialLoadingSubsystem* Subsystem) override;
  void Unstream(UQD_SpatialLoadingSubsystem* Subsystem) override;
  void OnGraphGenerated(UPCGComponent* Component);

 private:
  FDelegateHandle GeneratedHandle;
};
