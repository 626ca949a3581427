/*
 * Keeps a list per world of the volumes that forbid spawning and answers whether a point lies in
 * one of them. A volume adds itself when play begins and takes itself out when play ends. The list
 * holds weak pointers, so it does not keep a volume alive, and each reader has to expect entries
 * that have expired.
 */
#include "KestruneGame/ActorPopulation/QD_SpawnBlockingVolume.h"

#include "Object/Reflection.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(AQD_SpawnBlockingVolume, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_SpawnBlockingVolumeWorldSubsystem, KestruneGame) {
  QD_PROPERTY(R, SpawnBlockingVolumes, CPF_Transient);
  QD_FUNCTION(R, RegisterSpawnBlockingVolume, FUNC_Native | FUNC_BlueprintCallable, {"Volume"});
  QD_FUNCTION(R, UnregisterSpawnBlockingVolume, FUNC_Native | FUNC_BlueprintCallable, {"Volume"});
  QD_FUNCTION(R, IsLocationBlockedForSpawning, FUNC_Native | FUNC_BlueprintCallable, {"Location"});
}

AQD_SpawnBlockingVolume::AQD_SpawnBlockingVolume() {
  if (UBrushComponent* Brush = GetBrushComponent()) Brush->SetCollisionProfileName(FName("IntangibleVisionBlocker"));
}

void AQD_SpawnBlockingVolume::BeginPlay() {
  Super::BeginPlay();
  // Get returns null if there is no world or no subsystem in it; the volume then simply blocks
  // nothing.
  if (auto* Blocking = UQD_SpawnBlockingVolumeWorldSubsystem::Get(this)) Blocking->RegisterSpawnBlockingVolume(this);
}

void AQD_SpawnBlockingVolume::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  Super::EndPlay(EndPlayReason);
  if (auto* Blocking = UQD_SpawnBlockingVolumeWorldSubsystem::Get(this)) Blocking->UnregisterSpawnBlockingVolume(this);
}

UQD_SpawnBlockingVolumeWorldSubsystem* UQD_SpawnBlockingVolumeWorldSubsystem::Get(const UObject* WorldContextObject) {
  const UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
  return World ? World->GetSubsystem<UQD_SpawnBlockingVolumeWorldSubsystem>() : nullptr;
}

void UQD_SpawnBlockingVolumeWorldSubsystem::RegisterSpawnBlockingVolume(AQD_SpawnBlockingVolume* Volume) {
  // An invalid volume is ignored here, so entries go stale only after they were added.
  if (IsValid(Volume)) SpawnBlockingVolumes.push_back(Volume);
}

void UQD_SpawnBlockingVolumeWorldSubsystem::UnregisterSpawnBlockingVolume(AQD_SpawnBlockingVolume* Volume) {
  // One pass removes duplicates as well. Passing null matches only expired entries, so it acts as
  // a plain clean-up.
  std::erase_if(SpawnBlockingVolumes, [Volume](const TWeakObjectPtr<AQD_SpawnBlockingVolume>& Entry) {
    // Entries of destroyed volumes go too: they can block nothing any more.
    return Entry.Get() == Volume || !Entry.IsValid();
  });
}

// The first volume that contains the point settles it. Expired entries are skipped but stay in the
// list until the next unregistration.
bool UQD_SpawnBlockingVolumeWorldSubsystem::IsLocationBlockedForSpawning(const FVector& Location) const {
  for (const TWeakObjectPtr<AQD_SpawnBlockingVolume>& Entry : SpawnBlockingVolumes) {
    const AQD_SpawnBlockingVolume* Volume = Entry.Get();
    // The radius of zero tests the bare point, so an actor placed just outside a volume may still
    // reach into it.
    if (IsValid(Volume) && Volume->EncompassesPoint(Location, 0.f)) return true;
  }
  return false;
}
