#pragma once
// Records bound to an actor. UQD_StreamingActorData destroys the actor when streamed out, keeping
// its properties, and spawns a new one of the same class at the registered transform with those
// properties when streamed in. UQD_VisibilityActorData only hides and shows the actor.

#include "Object/WeakObjectPtr.h"
#include "QD_StreamingData.h"
#include "World/SceneComponent.h"

class AActor;
class UClass;
class UGameInstance;
class UQD_SpatialStreamingComponent;

class UQD_StreamingActorData : public UQD_StreamingData {
  QD_CLASS(UQD_StreamingActorData, UQD_StreamingData)

  void Stream(UQD_SpatialLoadingSubsystem* Subsystem) override;
  void Unstream(UQD_SpatialLoadingSubsystem* Subsystem) override;
  bool IsStreamed() const override;
  void OnRemoved(UQD_SpatialLoadingSubsystem* Subsystem) override;

  // Attaches the record to the actor: follows its root component's moves and keeps its class
  // loaded. A record binds one actor at a time; binding again drops the earlier binding.
  void BindActor(AActor* InActor);
  void OnRootTransformUpdated(USceneComponent* Component, EUpdateTransformFlags Flags, ETeleportType Teleport);

  // The actor's properties from the last time it was streamed out.
  TArray<uint8> SavedProperties;
  TWeakObjectPtr<UQD_SpatialStreamingComponent> StreamingComponent;
  TWeakObjectPtr<UClass> ActorClass;
  TWeakObjectPtr<AActor> Actor;
  FDelegateHandle TransformUpdatedHandle;

 private:
  void UnbindRoot();
  void ReleaseClass();

  // The component TransformUpdatedHandle is bound on, which need not be the actor's root later.
  TWeakObjectPtr<USceneComponent> BoundRoot;
  // The class this record asked ReferencingInstance to keep, once.
  UClass* ReferencedClass = nullptr;
  TWeakObjectPtr<UGameInstance> ReferencingInstance;
};

class UQD_VisibilityActorData : public UQD_StreamingActorData {
  QD_CLASS(UQD_VisibilityActorData, UQD_StreamingActorData)

  void Stream(UQD_SpatialLoadingSubsystem* Subsystem) override;
  void Unstream(UQD_SpatialLoadingSubsystem* Subsystem) override;
  bool IsStreamed() const override;
};
