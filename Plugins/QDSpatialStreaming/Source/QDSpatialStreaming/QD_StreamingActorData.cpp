/*
 * Carries an actor through destruction and respawn. Unstream writes the actor's properties to
 * bytes and destroys it; Stream spawns the same class, reads the bytes back and binds the record
 * to the new actor. While bound, moves of the root component are passed to the subsystem, which
 * refiles the record. The visibility record shares the binding but only switches the hidden flag.
 */
#include "QD_StreamingActorData.h"

#include "Object/ObjectPropertyBytes.h"
#include "Object/Reflection.h"
#include "QD_SpatialLoadingSubsystem.h"
#include "QD_SpatialStreamingComponent.h"
#include "World/Actor.h"
#include "World/GameInstance.h"
#include "World/SceneComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_StreamingActorData, QDSpatialStreaming) {}
QD_IMPLEMENT_CLASS(UQD_VisibilityActorData, QDSpatialStreaming) {}

void UQD_StreamingActorData::BindActor(AActor* InActor) {
  UnbindRoot();
  Actor = InActor;
  ActorClass = InActor ? InActor->GetClass() : nullptr;
  StreamingComponent = InActor ? InActor->FindComponentByClass<UQD_SpatialStreamingComponent>() : nullptr;
  if (!InActor) return;

  UGameInstance* GameInstance = InActor->GetWorld() ? InActor->GetWorld()->GetGameInstance() : nullptr;
  // ActorClass is weak, so the game instance is asked to hold the class while no actor of it
  // exists. Binding a respawned actor of the same class in the same game instance keeps the
  // earlier request instead of adding a second.
  if (ReferencedClass != InActor->GetClass() || ReferencingInstance.Get() != GameInstance) {
    ReleaseClass();
    if (GameInstance) {
      GameInstance->RegisterReferencedObject(InActor->GetClass());
      ReferencedClass = InActor->GetClass();
      ReferencingInstance = GameInstance;
    }
  }

  if (USceneComponent* Root = InActor->GetRootComponent(); IsValid(Root)) {
    TransformUpdatedHandle = Root->TransformUpdated.AddUObject(this, &UQD_StreamingActorData::OnRootTransformUpdated);
    BoundRoot = Root;
  }
  // Content bound outside an update may be in the world far from any source.
  if (Handle != -1) {
    if (UQD_SpatialLoadingSubsystem* Subsystem = UQD_SpatialLoadingSubsystem::Get(InActor)) {
      Subsystem->NotifyMaybeStreamed(Handle);
    }
  }
}

void UQD_StreamingActorData::OnRootTransformUpdated(USceneComponent* Component, EUpdateTransformFlags, ETeleportType) {
  if (!Component) return;
  if (UQD_SpatialLoadingSubsystem* Subsystem = UQD_SpatialLoadingSubsystem::Get(Component)) {
    Subsystem->OnStreamingDataMoved(this, Component->GetComponentTransform());
  }
}

void UQD_StreamingActorData::UnbindRoot() {
  if (USceneComponent* Root = BoundRoot.Get()) Root->TransformUpdated.Remove(TransformUpdatedHandle);
  BoundRoot = nullptr;
  TransformUpdatedHandle = FDelegateHandle();
}

void UQD_StreamingActorData::ReleaseClass() {
  // The request is given back to the instance that took it; if that instance is gone, only the
  // fields are cleared.
  if (UGameInstance* GameInstance = ReferencingInstance.Get(); GameInstance && ReferencedClass) {
    GameInstance->UnregisterReferencedObject(ReferencedClass);
  }
  ReferencedClass = nullptr;
  ReferencingInstance = nullptr;
}

void UQD_StreamingActorData::Stream(UQD_SpatialLoadingSubsystem* Subsystem) {
  UWorld* World = Subsystem ? Subsystem->GetWorld() : nullptr;
  UClass* Class = ActorClass.Get();
  if (!World || !Class) return;
  AActor* NewActor = World->SpawnActorDeferred<AActor>(Class, Transform);
  if (!NewActor) return;
  // The saved values go in before spawning finishes, so the actor begins play with them.
  QD::ObjectBytes::ReadProperties(NewActor, SavedProperties);
  BindActor(NewActor);
  // Its streaming component registers while it begins play and receives this record's handle.
  NewActor->FinishSpawning(Transform);
}

void UQD_StreamingActorData::Unstream(UQD_SpatialLoadingSubsystem* Subsystem) {
  AActor* Current = Actor.Get();
  if (!Current) return;
  // Saved before the broadcast, so what listeners change on the actor is not kept.
  QD::ObjectBytes::WriteProperties(Current, SavedProperties);
  // Unbound before the destruction, so nothing that happens to the root during it can refile the
  // record.
  UnbindRoot();
  if (UQD_SpatialStreamingComponent* Component = StreamingComponent.Get()) Component->OnUnloadedDelegate.Broadcast();
  Current->Destroy();
  Actor = nullptr;
}

bool UQD_StreamingActorData::IsStreamed() const { return Actor.IsValid(); }

// Lets go of the actor without destroying it. With ActorClass cleared, a later Stream returns
// before spawning.
void UQD_StreamingActorData::OnRemoved(UQD_SpatialLoadingSubsystem* Subsystem) {
  ReleaseClass();
  UnbindRoot();
  Actor = nullptr;
  ActorClass = nullptr;
  StreamingComponent = nullptr;
}

// Shows the bound actor; one that has been destroyed is not spawned again.
void UQD_VisibilityActorData::Stream(UQD_SpatialLoadingSubsystem*) {
  if (AActor* Current = Actor.Get()) Current->SetActorHiddenInGame(false);
}

void UQD_VisibilityActorData::Unstream(UQD_SpatialLoadingSubsystem*) {
  if (AActor* Current = Actor.Get()) Current->SetActorHiddenInGame(true);
}

// An actor hidden by other code also counts as not streamed.
bool UQD_VisibilityActorData::IsStreamed() const {
  const AActor* Current = Actor.Get();
  return Current && !Current->IsHidden();
}
