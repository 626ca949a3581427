/*
 * Hands out one pocket level instance per pair of local player and level, and tracks whether that
 * level is wanted and shown. StreamIn only records the wish; readiness comes later, when
 * OnLevelShown is called, and that is what fires the ready callbacks.
 */
#include "PocketWorlds/PocketLevel.h"

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/LocalPlayer.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UPocketLevel, QDPocketWorlds) {
  QD_PROPERTY(R, Level, CPF_Edit);
  QD_PROPERTY(R, Bounds, CPF_Edit);
}
QD_IMPLEMENT_CLASS(UPocketLevelInstance, QDPocketWorlds) { QD_PROPERTY(R, PocketLevel, CPF_Transient); }
QD_IMPLEMENT_CLASS(UPocketLevelSubsystem, QDPocketWorlds) { QD_PROPERTY(R, PocketInstances, CPF_Transient); }

void UPocketLevelInstance::Initialize(ULocalPlayer* InLocalPlayer, UPocketLevel* InPocketLevel, const FVector& InLevelLocation) {
  LocalPlayer = InLocalPlayer;
  PocketLevel = InPocketLevel;
  LevelLocation = InLevelLocation;
}

void UPocketLevelInstance::StreamIn() { bStreamedIn = true; }
void UPocketLevelInstance::StreamOut() {
  bStreamedIn = false;
  // Clearing this lets the next OnLevelShown broadcast again to callbacks that are still bound.
  bReady = false;
}

FDelegateHandle UPocketLevelInstance::AddReadyCallback(const FPocketLevelInstanceEvent::FDelegate& Callback) {
  // A callback added while ready runs now and stays bound, so it runs again after the level is
  // streamed out, in and shown.
  if (bReady) Callback.ExecuteIfBound(this);
  return OnReady.Add(Callback);
}

void UPocketLevelInstance::OnLevelShown() {
  // Drops a notice that arrives after StreamOut, and a repeated one.
  if (!bStreamedIn || bReady) return;
  // Set before the broadcast, so listeners already see IsReady as true.
  bReady = true;
  OnReady.Broadcast(this);
}

UWorld* UPocketLevelInstance::GetWorld() const {
  if (HasAnyFlags(RF_ClassDefaultObject)) return nullptr;
  UObject* Outer = GetOuter();
  return Outer ? Outer->GetWorld() : nullptr;
}

UPocketLevelInstance* UPocketLevelSubsystem::GetOrCreatePocketLevelFor(ULocalPlayer* LocalPlayer, UPocketLevel* PocketLevel,
                                                                      FVector DesiredLocation) {
  if (!IsValid(LocalPlayer) || !IsValid(PocketLevel)) return nullptr;
  // Must precede the search, which dereferences each entry.
  std::erase_if(PocketInstances, [](const TObjectPtr<UPocketLevelInstance>& Entry) { return !IsValid(Entry.Get()); });
  for (const auto& Entry : PocketInstances) {
    // The location is not compared: a later request with another location gets the existing
    // instance at its first location.
    if (Entry->GetLocalPlayer() == LocalPlayer && Entry->GetPocketLevel() == PocketLevel) return Entry.Get();
  }
  auto* Instance = NewObject<UPocketLevelInstance>(this);
  Instance->Initialize(LocalPlayer, PocketLevel, DesiredLocation);
  PocketInstances.push_back(Instance);
  return Instance;
}

void UPocketLevelSubsystem::Deinitialize() {
  PocketInstances.clear();
  Super::Deinitialize();
}
