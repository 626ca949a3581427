#pragma once
// UQD_RevelSubsystem finds or spawns the world's revel actor, AQD_RevelSubsystemActor, whose
// class the revel developer settings name (loaded asynchronously when not in memory yet); the
// actor carries the roster. AQD_RevelState is a separate actor that can take over replicated
// objects restored from a save.

#include <memory>

#include "Object/SubclassOf.h"
#include "QD_ObjectReplicationManager.h"
#include "QD_SubsystemActor.h"
#include "QD_SubsystemBackedByRepActor.h"

class UQD_ReplicatedObject;
class UQD_RevelMemberListComponent;
struct FStreamableHandle;

class AQD_RevelSubsystemActor : public AQD_SubsystemActor {
  QD_CLASS(AQD_RevelSubsystemActor, AQD_SubsystemActor)

  AQD_RevelSubsystemActor();

  TObjectPtr<UQD_RevelMemberListComponent> RevelMemberListComponent;
};

class UQD_RevelSubsystem : public UQD_SubsystemBackedByRepActor {
  QD_CLASS(UQD_RevelSubsystem, UQD_SubsystemBackedByRepActor)

  // The configured class once it is in memory; until then none, and a load is started.
  UClass* GetSubsystemActorClass() const override;
  bool ShouldReuseExistingActor() const override { return true; }
  void Deinitialize() override;

 protected:
  TSubclassOf<AQD_RevelSubsystemActor> RevelActor;

 private:
  // Takes the class at once when it is in memory (true), else starts its load (false).
  bool LoadRevelActorClass();
  void OnRevelActorLoaded();

  std::shared_ptr<FStreamableHandle> RevelActorLoadHandle;
};

class AQD_RevelState : public AActor {
  QD_CLASS(AQD_RevelState, AActor)

  AQD_RevelState();

  UQD_ObjectReplicationManager* GetObjectReplicationManager() const { return ObjectReplicationManager.Get(); }
  // Authority only: moves a restored object from this actor's own sub-objects to the manager.
  bool TryAdoptLoadedReplicatedObject(UQD_ReplicatedObject* Object);

 private:
  TObjectPtr<UQD_ObjectReplicationManager> ObjectReplicationManager;
};
