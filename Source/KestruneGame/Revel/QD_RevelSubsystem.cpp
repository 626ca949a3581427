/*
 * Resolves the configured revel actor class and keeps one asynchronous load for it.
 * GetSubsystemActorClass returns the cached class or goes through LoadRevelActorClass, which takes
 * a resident class at once or requests the load; OnRevelActorLoaded then stores the class and has
 * the actor found or spawned. Both routes accept only classes derived from
 * AQD_RevelSubsystemActor. The revel state actor is independent of this and hands restored objects
 * to its own replication manager.
 */
#include "KestruneGame/Revel/QD_RevelSubsystem.h"

#include "Framework/AssetManager.h"
#include "KestruneGame/Revel/QD_RevelMemberListComponent.h"
#include "KestruneGame/Settings/QD_RevelDeveloperSettings.h"
#include "Net/ReplicatedSubObjects.h"
#include "Object/Reflection.h"
#include "QD_ObjectReplicationManager.h"
#include "QD_ReplicatedObject.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AQD_RevelSubsystemActor, KestruneGame) {
  QD_PROPERTY(R, RevelMemberListComponent, CPF_Edit | CPF_BlueprintVisible);
}
QD_IMPLEMENT_CLASS(UQD_RevelSubsystem, KestruneGame) { QD_PROPERTY(R, RevelActor, 0); }
QD_IMPLEMENT_CLASS(AQD_RevelState, KestruneGame) {
  QD_PROPERTY(R, ObjectReplicationManager, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_FUNCTION(R, TryAdoptLoadedReplicatedObject, FUNC_Native | FUNC_BlueprintCallable, {"Object"});
}

AQD_RevelSubsystemActor::AQD_RevelSubsystemActor() {
  PrimaryActorTick.bCanEverTick = false;
  RevelMemberListComponent = CreateDefaultSubobject<UQD_RevelMemberListComponent>("RevelMemberListComponent");
}

UClass* UQD_RevelSubsystem::GetSubsystemActorClass() const {
  if (UClass* Class = RevelActor.Get()) return Class;
  // Asked for while the class is not known yet: the load's completion asks again.
  return const_cast<UQD_RevelSubsystem*>(this)->LoadRevelActorClass() ? RevelActor.Get() : nullptr;
}

bool UQD_RevelSubsystem::LoadRevelActorClass() {
  const UQD_RevelDeveloperSettings* Settings = UQD_RevelDeveloperSettings::Get();
  if (!Settings || Settings->RevelActor.IsNull()) return false;
  // Get only sees a class that is already in memory, so this path never blocks on a load.
  UClass* Resident = Settings->RevelActor.Get();
  if (Resident && Resident->IsChildOf(AQD_RevelSubsystemActor::StaticClass())) {
    RevelActor = Resident;
    return true;
  }
  // The handle is kept after completion, so repeated questions while the class is unknown don't
  // stack up requests; Deinitialize resets it.
  if (RevelActorLoadHandle) return false;
  // The load can finish after the subsystem is gone; the weak pointer turns the callback into a
  // no-op then.
  TWeakObjectPtr<UQD_RevelSubsystem> WeakThis(this);
  RevelActorLoadHandle = UAssetManager::GetStreamableManager().RequestAsyncLoad(
      Settings->RevelActor.ToSoftObjectPath(), FStreamableDelegate::CreateLambda([WeakThis] {
        if (UQD_RevelSubsystem* Self = WeakThis.Get()) Self->OnRevelActorLoaded();
      }));
  return false;
}

void UQD_RevelSubsystem::OnRevelActorLoaded() {
  const std::shared_ptr<FStreamableHandle> Handle = RevelActorLoadHandle;
  UObject* Loaded = Handle ? Handle->GetLoadedAsset() : nullptr;
  if (!Loaded) {
    UE_LOG(LogTemp, Warning, "%s Failed to load asset for : %s", "UQD_RevelSubsystem::OnRevelActorLoaded",
           *GetName());
    return;
  }
  auto* Class = Cast<UClass>(Loaded);
  if (!Class || !Class->IsChildOf(AQD_RevelSubsystemActor::StaticClass())) {
    UE_LOG(LogTemp, Warning, "%s Failed to cast RevelActorClass to UClass: %s",
           "UQD_RevelSubsystem::OnRevelActorLoaded", *GetName());
    return;
  }
  RevelActor = Class;
  UWorld* World = GetWorld();
  // A load that ends while the world is torn down must not spawn an actor into it.
  if (World && !World->bIsTearingDown) FindOrSpawnSubsystemActor();
}

void UQD_RevelSubsystem::Deinitialize() {
  if (RevelActorLoadHandle) RevelActorLoadHandle->CancelHandle();
  RevelActorLoadHandle.reset();
  Super::Deinitialize();
}

AQD_RevelState::AQD_RevelState() {
  PrimaryActorTick.bCanEverTick = false;
  bReplicates = true;
  ObjectReplicationManager = CreateDefaultSubobject<UQD_ObjectReplicationManager>("ObjectReplicationManager");
}

bool AQD_RevelState::TryAdoptLoadedReplicatedObject(UQD_ReplicatedObject* Object) {
  if (!HasAuthority() || !IsValid(Object) || !IsValid(ObjectReplicationManager.Get())) return false;
  // The object leaves this actor's own list before the manager registers it, so it isn't listed
  // under both at once.
  QD::Net::RemoveReplicatedSubObject(this, Object);
  return ObjectReplicationManager->RegisterReplicatedObject(Object);
}
