/*
 * Holds gameplay and saves back until a world is restored. BeginStartup closes the barrier, the
 * two Mark functions record that persistent state and generated geometry are done, and
 * TryFinishStartup opens it once both are set and no failure is recorded. Streamed levels have
 * their own pending, restored or failed state, so a level can remain closed after the world is
 * ready. Actors passed to HoldActorUntilReady are frozen with their motion recorded, and
 * ReleaseHeldActors gives it back when both the world and the actor's level are ready.
 */
#include "QD_RestoreBarrierSubsystem.h"

#include "Framework/CharacterMovementComponent.h"
#include "Object/Reflection.h"
#include "QD_SaveTypes.h"
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/Level.h"
#include "World/LevelStreaming.h"
#include "World/PrimitiveComponent.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_RestoreBarrierSubsystem, QDSaveLoad) {
  QD_PROPERTY(R, OnWorldReady, CPF_BlueprintAssignable);
  QD_FUNCTION(R, IsWorldReady,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, IsGeometryReady,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, IsPersistentStateRestored,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, GetStartupFailure,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure);
  QD_FUNCTION(R, IsReady,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure, {"Level"});
  QD_FUNCTION(R, CanSimulate,
             FUNC_Native | FUNC_BlueprintCallable | FUNC_BlueprintPure, {"Level"});
}

namespace {
// A failure must stay a failure: an empty text would read as "not failed" to every query.
const char* const EmptyStartupFailureReason = "No reason was given.";
const char* const StreamedLocationFailureReason = "A streamed location failed to restore.";
}  // namespace

UQD_RestoreBarrierSubsystem::~UQD_RestoreBarrierSubsystem() = default;

UQD_RestoreBarrierSubsystem* UQD_RestoreBarrierSubsystem::Get(const UWorld* World) {
  return World ? World->GetSubsystem<UQD_RestoreBarrierSubsystem>() : nullptr;
}

UQD_RestoreBarrierSubsystem* UQD_RestoreBarrierSubsystem::GetForWorldContext(const UObject* WorldContextObject) {
  if (!GEngine) return nullptr;
  const UWorld* World = GEngine->GetWorldFromContextObject(WorldContextObject, EGetWorldErrorMode::ReturnNull);
  if (!World) return nullptr;
  return Cast<UQD_RestoreBarrierSubsystem>(World->GetSubsystemBase(StaticClass()));
}

// A failure keeps the world unready by itself, whatever the pending flag says.
bool UQD_RestoreBarrierSubsystem::IsWorldReady() const { return !bStartupPending && StartupFailure.IsEmpty(); }

// Can be true while start-up is still pending, so work that needs only the geometry need not wait
// for the whole barrier.
bool UQD_RestoreBarrierSubsystem::IsGeometryReady() const {
  return bGeneratedGeometryReady && StartupFailure.IsEmpty();
}

// Looks the level up among the registered streamed locations. Pending and failed ones are both not
// ready; an invalid level or one of another world is never ready.
bool UQD_RestoreBarrierSubsystem::IsReady(const ULevel* Level) const {
  if (!IsValid(Level) || Level->OwningWorld.Get() != GetWorld()) return false;
  for (const FRegisteredLocation& Location : RegisteredLocations) {
    const ULevelStreaming* StreamingLevel = Location.StreamingLevel.Get();
    if (!StreamingLevel) continue;
    if (StreamingLevel->GetLoadedLevel() == Level) return Location.State == ERestoreState::Restored;
  }
  // The persistent level, or a level no location registered.
  return true;
}

// Also clears an earlier failure, which nothing else here does. Registered locations and held
// actors are kept.
void UQD_RestoreBarrierSubsystem::BeginStartup() {
  bStartupPending = true;
  bPersistentStateRestored = false;
  bGeneratedGeometryReady = false;
  StartupFailure.Empty();
  UE_LOG(LogQD_SaveLoad, Log, "World startup: gameplay and world saves suspended.");
}

// Only records the step. The barrier opens when TryFinishStartup is called afterwards, and the
// same goes for MarkGeneratedGeometryReady.
void UQD_RestoreBarrierSubsystem::MarkPersistentStateRestored() {
  bPersistentStateRestored = true;
  UE_LOG(LogQD_SaveLoad, Log, "World startup: persistent state restored.");
}

void UQD_RestoreBarrierSubsystem::MarkGeneratedGeometryReady() {
  bGeneratedGeometryReady = true;
  UE_LOG(LogQD_SaveLoad, Log, "World startup: generated geometry ready.");
}

// Can be called repeatedly: it returns false while a step is missing or a failure stands, and true
// without a second broadcast once start-up has finished. Streamed locations still pending do not
// stop it; actors in those levels stay held.
bool UQD_RestoreBarrierSubsystem::TryFinishStartup() {
  if (!StartupFailure.IsEmpty() || !bPersistentStateRestored || !bGeneratedGeometryReady) return false;
  if (!bStartupPending) return true;
  // This must be cleared before the release, because ReleaseHeldActors does nothing while start-up
  // is pending. The broadcast comes last, so listeners already find the world ready and the actors
  // moving.
  bStartupPending = false;
  ReleaseHeldActors();
  UE_LOG(LogQD_SaveLoad, Log, "World startup: gameplay ready.");
  OnWorldReady.Broadcast();
  return true;
}

void UQD_RestoreBarrierSubsystem::Fail(const FString& Reason) {
  StartupFailure = Reason.IsEmpty() ? FString(EmptyStartupFailureReason) : Reason;
  // Closes the barrier again even if start-up had finished, so world saves stop as well.
  bStartupPending = true;
  UE_LOG(LogQD_SaveLoad, Error, "World startup failed: %s", *StartupFailure);
}

void UQD_RestoreBarrierSubsystem::RegisterStreamedLocation(ULevelStreaming* StreamingLevel) {
  // Class defaults and archetypes count as having no outer.
  if (!IsValid(StreamingLevel) || StreamingLevel->IsTemplate() || StreamingLevel->GetOuter() != GetWorld()) return;
  // Entries whose streaming level no longer exists are dropped here, which keeps the set from
  // growing as levels come and go.
  for (auto It = RegisteredLocations.begin(); It != RegisteredLocations.end();) {
    It = It->StreamingLevel.IsValid() ? std::next(It) : RegisteredLocations.erase(It);
  }
  const FRegisteredLocation Key{StreamingLevel, ERestoreState::Pending};
  const auto Existing = RegisteredLocations.find(Key);
  if (Existing != RegisteredLocations.end()) {
    // Registering a known location again returns it to pending, so a level that is streamed in
    // anew can get a new outcome.
    Existing->State = ERestoreState::Pending;
  } else {
    RegisteredLocations.insert(Key);
  }
}

// Records the outcome of one location. During start-up a failure fails the whole world, while a
// success waits for TryFinishStartup to release actors. After start-up, a success releases the
// actors of that level at once. Listeners are told of both outcomes, after the state is set.
void UQD_RestoreBarrierSubsystem::MarkLocationRestored(ULevelStreaming* StreamingLevel, bool bRestored) {
  if (!IsValid(StreamingLevel)) return;
  const auto It = RegisteredLocations.find(FRegisteredLocation{StreamingLevel, ERestoreState::Pending});
  // An outcome is recorded once.
  if (It == RegisteredLocations.end() || It->State != ERestoreState::Pending) return;
  It->State = bRestored ? ERestoreState::Restored : ERestoreState::Failed;

  // A failure after the start-up finished fails nothing: that level simply never becomes ready.
  if (!bRestored && bStartupPending) Fail(StreamedLocationFailureReason);
  if (!bStartupPending && StartupFailure.IsEmpty()) ReleaseHeldActors();
  OnLocationRestoreSettled.Broadcast(StreamingLevel->GetLoadedLevel());
}

// Locations that should not be visible are left out, so a level nobody asked to show does not
// count as pending work.
bool UQD_RestoreBarrierSubsystem::HasPendingLocations() const {
  for (const FRegisteredLocation& Location : RegisteredLocations) {
    const ULevelStreaming* StreamingLevel = Location.StreamingLevel.Get();
    if (StreamingLevel && StreamingLevel->ShouldBeVisible() && Location.State == ERestoreState::Pending) return true;
  }
  return false;
}

// Freezes the actor's character movement and its simulating bodies unless both the world and its
// level are ready. The recorded modes and velocities are what ReleaseHeldActors puts back.
void UQD_RestoreBarrierSubsystem::HoldActorUntilReady(AActor* Actor) {
  if (!IsValid(Actor)) return;
  if (IsWorldReady() && IsReady(Actor->GetLevel())) return;

  if (UCharacterMovementComponent* Movement = Actor->FindComponentByClass<UCharacterMovementComponent>()) {
    // Holding twice must not record the frozen state over the real one.
    const bool bAlreadyHeld =
        std::any_of(HeldMovementComponents.begin(), HeldMovementComponents.end(),
                    [Movement](const FHeldMovementComponent& Held) { return Held.Component.Get(true) == Movement; });
    if (!bAlreadyHeld) {
      // Mode and velocity are recorded before the switch to MOVE_None, which would otherwise be
      // what gets restored.
      HeldMovementComponents.push_back(FHeldMovementComponent{Movement, Movement->MovementMode.GetIntValue(),
                                                              Movement->CustomMovementMode, Movement->Velocity});
      Movement->SetMovementMode(MOVE_None);
    }
  }

  TArray<UPrimitiveComponent*> Primitives;
  Actor->GetComponents<UPrimitiveComponent>(Primitives);
  for (UPrimitiveComponent* Primitive : Primitives) {
    // This also covers a second hold: a body already held no longer simulates, so it is skipped
    // and its recorded velocities are kept.
    if (!IsValid(Primitive) || !Primitive->IsSimulatingPhysics()) continue;
    HeldPhysicsComponents.push_back(FHeldPhysicsComponent{Primitive, Primitive->GetPhysicsLinearVelocity(),
                                                          Primitive->GetPhysicsAngularVelocityInDegrees()});
    Primitive->SetSimulatePhysics(false);
  }
}

// A component without an owning actor counts as not ready, so its entry stays held.
bool UQD_RestoreBarrierSubsystem::IsOwnerLevelReady(const UObject* Component) const {
  const UActorComponent* ActorComponent = Cast<UActorComponent>(Component);
  const AActor* Owner = ActorComponent ? ActorComponent->GetOwner() : nullptr;
  return Owner && IsReady(Owner->GetLevel());
}

// Releases what can be released and keeps the rest. In both passes, true removes the entry, either
// because the component is gone or because it was just restored; false keeps it for a later call.
// An actor in a level still pending when start-up finishes is thus kept, then freed when
// MarkLocationRestored reports that level restored.
void UQD_RestoreBarrierSubsystem::ReleaseHeldActors() {
  if (bStartupPending || !StartupFailure.IsEmpty()) return;

  std::erase_if(HeldMovementComponents, [this](const FHeldMovementComponent& Held) {
    UCharacterMovementComponent* Movement = Held.Component.Get();
    if (!Movement) return true;
    if (!IsOwnerLevelReady(Movement)) return false;
    Movement->SetMovementMode(static_cast<EMovementMode>(Held.MovementMode), Held.CustomMovementMode);
    // Set after the mode, so that any change the mode switch makes to the velocity does not last.
    Movement->Velocity = Held.Velocity;
    return true;
  });

  std::erase_if(HeldPhysicsComponents, [this](const FHeldPhysicsComponent& Held) {
    UPrimitiveComponent* Primitive = Held.Component.Get();
    if (!Primitive) return true;
    if (!IsOwnerLevelReady(Primitive)) return false;
    // Velocities only take on a simulating body.
    Primitive->SetSimulatePhysics(true);
    Primitive->SetPhysicsLinearVelocity(Held.LinearVelocity);
    Primitive->SetPhysicsAngularVelocityInDegrees(Held.AngularVelocityInDegrees);
    return true;
  });
}
