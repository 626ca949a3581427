/*
 * Maps GUIDs to the live objects that currently stand for them and tells consumers when that
 * changes. A provider begins a binding, which enters the object as Initializing under a new
 * generation, and then publishes it to make it Available. Withdrawing it, or its actor's end of
 * play, drops the object but leaves the identity free to be bound again, while permanent removal
 * bars it. Consumers resolve a reference once or hold an observation, which is evaluated again
 * after each such change and on every tick. Listeners may call back into the subsystem, so
 * notification is guarded against re-entry.
 */
#include "QD_ReferenceSubsystem.h"

#include "Object/Reflection.h"
#include "QD_SaveSubsystem.h"
#include "World/Actor.h"
#include "World/World.h"

QD_IMPLEMENT_ENUM(EQD_ReferenceStatus, QDPersistentReferences) {
  E.Value("Empty", 0);
  E.Value("Unavailable", 1);
  E.Value("Initializing", 2);
  E.Value("TypeMismatch", 3);
  E.Value("MissingComponent", 4);
  E.Value("AmbiguousComponent", 5);
  E.Value("Available", 6);
  E.Value("Removed", 7);
}

QD_IMPLEMENT_STRUCT(FQD_PersistentReference, QDPersistentReferences) {
  QD_PROPERTY(R, Id, CPF_SaveGame);
}

QD_IMPLEMENT_STRUCT(FQD_ReferenceBinding, QDPersistentReferences) {
  QD_PROPERTY(R, Id, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
  QD_PROPERTY(R, Generation, CPF_BlueprintVisible | CPF_BlueprintReadOnly);
}

QD_IMPLEMENT_CLASS(UQD_ReferenceSubsystem, QDPersistentReferences) {
  QD_FUNCTION(R, BeginBinding, FUNC_Native | FUNC_BlueprintCallable,
             {"Object", "Identity"});
  QD_FUNCTION(R, BeginSavedBinding, FUNC_Native | FUNC_BlueprintCallable,
             {"Object"});
  QD_FUNCTION(R, Publish, FUNC_Native | FUNC_BlueprintCallable, {"Binding"});
  QD_FUNCTION(R, Withdraw, FUNC_Native | FUNC_BlueprintCallable, {"Binding"});
  QD_FUNCTION(R, RemovePermanently, FUNC_Native | FUNC_BlueprintCallable,
             {"Binding"});
  // Reflected so actors' end-of-play events can name it.
  QD_FUNCTION(R, OnActorEndPlay, FUNC_Native,
             {"Actor", "Reason"});
}

// Transient, since the marker is added to a consumer's actor at run time and should not be saved
// with it.
QD_IMPLEMENT_CLASS(UQD_ReferenceConsumerLifetimeComponent, QDPersistentReferences) { R.ClassFlags(CLASS_Transient); }

QD_IMPLEMENT_CLASS(UQD_ReferenceObservation, QDPersistentReferences) {
  QD_PROPERTY(R, OnChanged, CPF_BlueprintAssignable);
  QD_PROPERTY(R, ExpectedType);
  QD_PROPERTY(R, ComponentType);
  QD_FUNCTION(R, GetStatus, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, IsActive, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, Stop, FUNC_Native | FUNC_BlueprintCallable);
  QD_FUNCTION(R, OnConsumerEndPlay, FUNC_Native,
             {"Actor", "Reason"});
}

namespace {
// Bounds the work when listeners keep changing references in answer to each other. What is left
// after 8 passes waits for the next notification, at the latest the next tick.
constexpr int32 MaxNotificationPasses = 8;

// The actor an object belongs to: itself, or the owner of a component.
AActor* OwningActorOf(UObject* Object) {
  if (AActor* Actor = Cast<AActor>(Object)) return Actor;
  if (UActorComponent* Component = Cast<UActorComponent>(Object)) return Component->GetOwner();
  return nullptr;
}

// A component also counts as being destroyed when only its owner is.
bool IsBeingDestroyed(UObject* Object) {
  if (AActor* Actor = Cast<AActor>(Object)) return Actor->IsActorBeingDestroyed();
  if (UActorComponent* Component = Cast<UActorComponent>(Object)) {
    if (Component->IsBeingDestroyed()) return true;
    AActor* Owner = Component->GetOwner();
    return Owner && Owner->IsActorBeingDestroyed();
  }
  return false;
}
}  // namespace

UQD_ReferenceSubsystem* UQD_ReferenceSubsystem::Get(const UObject* WorldContextObject) {
  if (!IsValid(WorldContextObject)) return nullptr;
  return UWorld::GetSubsystem<UQD_ReferenceSubsystem>(WorldContextObject->GetWorld());
}

void UQD_ReferenceSubsystem::Deinitialize() {
  // Set before notifying, so that listeners reacting to the shutdown can't begin, publish or
  // observe anything new.
  bShuttingDown = true;
  // Every observation now resolves to Unavailable and hears of it once more.
  NotifyObservations();
  const TArray<TWeakObjectPtr<UQD_ReferenceObservation>> Remaining = Observations;
  for (const TWeakObjectPtr<UQD_ReferenceObservation>& Observation : Remaining) {
    // Takes the observation off its actor's end-play event and drops its subsystem pointer, so one
    // that a consumer still holds stays inactive.
    if (UQD_ReferenceObservation* Strong = Observation.Get()) Strong->Stop();
  }
  Observations.clear();
  References.clear();
  Super::Deinitialize();
}

void UQD_ReferenceSubsystem::Tick(float DeltaTime) {
  // An ended actor is remembered until its object is really gone, even while it is pending
  // destruction, because BeginBindingInternal must recognise it until then.
  for (auto It = EndedActors.begin(); It != EndedActors.end();) {
    It = It->IsValid(true) ? std::next(It) : EndedActors.erase(It);
  }
  // Some changes reach no method here: a target starting its destruction, a component added or
  // removed, a saved identity lost. Evaluating every tick finds them.
  NotifyObservations();
}

bool UQD_ReferenceSubsystem::IsSavedIdentityCurrent(UObject* Object, const FGuid& Id) const {
  // Only read: an object that lost its identity must not be given a new one here, which would
  // later keep it from taking its saved identity back.
  const UQD_SaveSubsystem* Save = UQD_SaveSubsystem::Get();
  // Without a save subsystem no saved identity is current, so such entries can't be published and
  // resolve as Unavailable.
  return Save && Id.IsValid() && Save->FindGuidByObject(Object) == Id;
}

FQD_ReferenceBinding UQD_ReferenceSubsystem::BeginBinding(UObject* Object, FGuid Identity) {
  return BeginBindingInternal(Object, Identity, false);
}

// Takes the identity from the save registry and marks the entry as saved, which makes Publish and
// Resolve check that the registry still gives the object this GUID.
FQD_ReferenceBinding UQD_ReferenceSubsystem::BeginSavedBinding(UObject* Object) {
  // Checked before asking the save registry, so a refused object gets no GUID.
  if (bShuttingDown || !IsValid(Object) || Object->GetWorld() != GetWorld()) return {};
  UQD_SaveSubsystem* Save = UQD_SaveSubsystem::Get();
  if (!Save) return {};
  return BeginBindingInternal(Object, Save->FindOrAddGuidByObject(Object), true);
}

// An empty binding means refusal, and every refusal comes before References is changed. A
// successful call leaves the entry Initializing until Publish.
FQD_ReferenceBinding UQD_ReferenceSubsystem::BeginBindingInternal(UObject* Object, const FGuid& Identity, bool bSaved) {
  if (bShuttingDown || !Identity.IsValid() || !IsValid(Object)) return {};
  UWorld* World = GetWorld();
  if (Object->GetWorld() != World) return {};

  AActor* OwningActor = OwningActorOf(Object);
  if (UActorComponent* Component = Cast<UActorComponent>(Object); Component && Component->IsBeingDestroyed()) return {};
  if (OwningActor && OwningActor->IsActorBeingDestroyed()) return {};

  if (OwningActor) {
    auto Ended = EndedActors.find(TWeakObjectPtr<AActor>(OwningActor));
    if (Ended != EndedActors.end()) {
      // An actor that ended play may bind again only once it is beginning play anew. Actors that
      // never ended are not in the set, so they can bind before their first BeginPlay.
      if (!OwningActor->IsActorBeginningPlay() && !OwningActor->HasActorBegunPlay()) return {};
      EndedActors.erase(Ended);
    }
  }

  // A removed identity stays refused, and one held by another live object is not taken over.
  // Binding the same object again returns the existing generation and leaves status and bSaved
  // alone. If the old object is gone, the code falls through and binds the identity anew.
  if (auto It = References.find(Identity); It != References.end()) {
    const FQD_ReferenceEntry& Entry = It->second;
    if (Entry.Status == EQD_ReferenceStatus::Removed) return {};
    if (UObject* Existing = Entry.Object.Get()) {
      if (Existing != Object) return {};
      FQD_ReferenceBinding Same;
      Same.Id = Identity;
      Same.Generation = Entry.Generation;
      Same.World = World;
      return Same;
    }
  }
  // An object may stand for one identity at a time.
  if (FindIdentityOfObject(Object).IsValid()) return {};

  FQD_ReferenceEntry& Entry = References[Identity];
  Entry.Object = Object;
  // The counter is shared by all identities, so a rebound entry gets a new number. If generation 3
  // was withdrawn and the identity is bound again as 4, the holder of 3 no longer matches in
  // FindEntry.
  Entry.Generation = ++LastGeneration;
  Entry.bSaved = bSaved;
  Entry.Status = EQD_ReferenceStatus::Initializing;
  // Copied now because listeners called below may change the map, after which Entry could dangle.
  const int64 NewGeneration = Entry.Generation;

  // Added uniquely, as several components of one actor may be bound. An object that is neither
  // actor nor component has no such event and relies on its weak pointer or on Withdraw.
  if (OwningActor) OwningActor->OnEndPlay.AddUniqueDynamic(this, &UQD_ReferenceSubsystem::OnActorEndPlay);

  NotifyObservations();
  FQD_ReferenceBinding Binding;
  Binding.Id = Identity;
  Binding.Generation = NewGeneration;
  Binding.World = World;
  return Binding;
}

FQD_ReferenceEntry* UQD_ReferenceSubsystem::FindEntry(const FQD_ReferenceBinding& Binding) {
  return const_cast<FQD_ReferenceEntry*>(static_cast<const UQD_ReferenceSubsystem*>(this)->FindEntry(Binding));
}

const FQD_ReferenceEntry* UQD_ReferenceSubsystem::FindEntry(const FQD_ReferenceBinding& Binding) const {
  // Rejects empty bindings and those made in another world.
  if (Binding.World.Get(true) != GetWorld() || Binding.Generation <= 0) return nullptr;
  auto It = References.find(Binding.Id);
  if (It == References.end() || It->second.Generation != Binding.Generation) return nullptr;
  return &It->second;
}

const FQD_ReferenceEntry* UQD_ReferenceSubsystem::FindEntryById(const FGuid& Id) const {
  auto It = References.find(Id);
  return It == References.end() ? nullptr : &It->second;
}

// A withdrawn binding still counts as current until its identity is bound again or removed,
// although Publish refuses it.
bool UQD_ReferenceSubsystem::IsBindingCurrent(const FQD_ReferenceBinding& Binding) const {
  if (bShuttingDown) return false;
  const FQD_ReferenceEntry* Entry = FindEntry(Binding);
  return Entry && Entry->Status != EQD_ReferenceStatus::Removed;
}

// Publishing an Available entry again succeeds without a change. After Withdraw or the actor's end
// of play the object is cleared, so a new binding is needed first.
bool UQD_ReferenceSubsystem::Publish(const FQD_ReferenceBinding& Binding) {
  if (bShuttingDown) return false;
  FQD_ReferenceEntry* Entry = FindEntry(Binding);
  if (!Entry) return false;
  UObject* Object = Entry->Object.Get();
  if (!Object) return false;
  if (Entry->Status != EQD_ReferenceStatus::Initializing && Entry->Status != EQD_ReferenceStatus::Available) return false;
  if (Entry->bSaved && !IsSavedIdentityCurrent(Object, Binding.Id)) return false;
  Entry->Status = EQD_ReferenceStatus::Available;
  // Entry must not be used past this point, since listeners may alter the map.
  NotifyObservations();
  return true;
}

// Keeps the entry with its generation but without its object, so the same GUID can be bound again
// later. It also works during shutdown, unlike Publish.
bool UQD_ReferenceSubsystem::Withdraw(const FQD_ReferenceBinding& Binding) {
  FQD_ReferenceEntry* Entry = FindEntry(Binding);
  if (!Entry || Entry->Status == EQD_ReferenceStatus::Removed) return false;
  Entry->Status = EQD_ReferenceStatus::Unavailable;
  Entry->Object.Reset();
  NotifyObservations();
  return true;
}

bool UQD_ReferenceSubsystem::RemovePermanently(const FQD_ReferenceBinding& Binding) {
  FQD_ReferenceEntry* Entry = FindEntry(Binding);
  if (!Entry || Entry->Status == EQD_ReferenceStatus::Removed) return false;
  // The entry stays behind as a marker: references resolve to Removed and BeginBindingInternal
  // refuses the GUID until Deinitialize clears the map.
  Entry->Status = EQD_ReferenceStatus::Removed;
  Entry->Object.Reset();
  NotifyObservations();
  return true;
}

void UQD_ReferenceSubsystem::OnActorEndPlay(AActor* Actor, EEndPlayReason::Type Reason) {
  if (!Actor) return;
  // Recorded before any listener runs, so an attempt to bind this actor again from a callback is
  // checked against the set.
  EndedActors.insert(TWeakObjectPtr<AActor>(Actor));
  const TArray<TWeakObjectPtr<UQD_ReferenceObservation>> Current = Observations;
  for (const TWeakObjectPtr<UQD_ReferenceObservation>& Observation : Current) {
    UQD_ReferenceObservation* Strong = Observation.Get();
    // Consumers on the ending actor are stopped before entries change, so they don't hear of
    // losses caused by their own actor's end. The observation's own end-play handler may call Stop
    // too; a second call does no harm.
    if (Strong && Strong->ConsumerActor.Get(true) == Actor) Strong->Stop();
  }
  for (auto It = References.begin(); It != References.end(); ++It) {
    UObject* Object = It->second.Object.Get(true);
    if (!Object) continue;
    // Clears the actor's own entry and those of its components, as they leave play together.
    if (Object == Actor || (Cast<UActorComponent>(Object) && Cast<UActorComponent>(Object)->GetOwner() == Actor)) {
      FQD_ReferenceEntry& Entry = It.value();
      Entry.Object.Reset();
      if (Entry.Status != EQD_ReferenceStatus::Removed) Entry.Status = EQD_ReferenceStatus::Unavailable;
    }
  }
  NotifyObservations();
}

// Scans all entries, so its cost grows with their number. Objects pending destruction still match,
// and an invalid GUID means the object is not bound.
FGuid UQD_ReferenceSubsystem::FindIdentityOfObject(const UObject* Object) const {
  if (!Object) return FGuid();
  for (const auto& [Id, Entry] : References) {
    if (Entry.Object.Get(true) == Object) return Id;
  }
  return FGuid();
}

// The order of the checks decides which status wins: a removed identity before a lost object, a
// lost object before a wrong type, and a wrong type before Initializing. Object is filled in only
// when the final status is Available.
FQD_ReferenceResolution UQD_ReferenceSubsystem::Resolve(const FQD_PersistentReference& Reference,
                                                        const UClass* ExpectedType,
                                                        const UClass* ComponentType) const {
  FQD_ReferenceResolution Result;
  if (!Reference.Id.IsValid()) {
    Result.Status = EQD_ReferenceStatus::Empty;
    return Result;
  }
  if (bShuttingDown) return Result;
  const FQD_ReferenceEntry* Entry = FindEntryById(Reference.Id);
  if (!Entry) return Result;
  Result.Generation = Entry->Generation;
  Result.Status = Entry->Status;
  if (Entry->Status == EQD_ReferenceStatus::Removed) return Result;

  UObject* Target = Entry->Object.Get();
  // Checked on every call, because the save registry can change an object's GUID without telling
  // this subsystem.
  if (Target && Entry->bSaved && !IsSavedIdentityCurrent(Target, Reference.Id)) {
    Result.Status = EQD_ReferenceStatus::Unavailable;
    return Result;
  }
  if (!Target || IsBeingDestroyed(Target)) {
    Result.Status = EQD_ReferenceStatus::Unavailable;
    return Result;
  }
  // A null ExpectedType is a mismatch, not a wildcard; pass a base class to accept more types.
  if (!ExpectedType || !Target->IsA(ExpectedType)) {
    Result.Status = EQD_ReferenceStatus::TypeMismatch;
    return Result;
  }
  // While the target is Initializing, the caller learns the status but gets no object, so it can't
  // use one that is not yet published.
  if (Entry->Status != EQD_ReferenceStatus::Available) return Result;
  if (!ComponentType) {
    Result.Object = Target;
    return Result;
  }
  AActor* Actor = Cast<AActor>(Target);
  // Components are searched only on actors, so asking for one on a reference bound to a component
  // is a mismatch.
  if (!Actor || !ComponentType->IsChildOf(UActorComponent::StaticClass())) {
    Result.Status = EQD_ReferenceStatus::TypeMismatch;
    return Result;
  }
  UActorComponent* Found = nullptr;
  int32 Count = 0;
  TArray<UActorComponent*> Components;
  Actor->GetComponents(Components);
  for (UActorComponent* Component : Components) {
    // The lifetime marker is left out because observing adds it to the consumer's actor.
    // Otherwise, asking for any UActorComponent on an actor with one real component and a marker
    // would count 2 and be ambiguous.
    if (!IsValid(Component) || Component->IsBeingDestroyed() || !Component->IsA(ComponentType) ||
        Component->IsA<UQD_ReferenceConsumerLifetimeComponent>()) {
      continue;
    }
    Found = Component;
    ++Count;
  }
  // Only a single match is accepted: 0 gives MissingComponent, and 2 or more give
  // AmbiguousComponent rather than an arbitrary pick.
  if (Count == 1) {
    Result.Object = Target;
    Result.Component = Found;
    Result.Status = EQD_ReferenceStatus::Available;
  } else {
    Result.Status = Count == 0 ? EQD_ReferenceStatus::MissingComponent : EQD_ReferenceStatus::AmbiguousComponent;
  }
  return Result;
}

UQD_ReferenceObservation* UQD_ReferenceSubsystem::Observe(const FQD_PersistentReference& Reference,
                                                          const UClass* ExpectedType, const UClass* ComponentType,
                                                          UObject* Consumer) {
  if (bShuttingDown || !IsValid(Consumer) || Consumer->GetWorld() != GetWorld()) return nullptr;
  auto* Observation = NewObject<UQD_ReferenceObservation>(GetTransientPackage());
  // Must be set before Evaluate, since IsActive treats an observation without a subsystem as
  // stopped.
  Observation->Subsystem = this;
  Observation->BindConsumer(Consumer);
  Observation->Reference = Reference;
  Observation->ExpectedType = const_cast<UClass*>(ExpectedType);
  Observation->ComponentType = const_cast<UClass*>(ComponentType);
  // Fills in the first status. Nobody can have subscribed to OnChanged yet, so the caller must
  // read that status itself.
  Observation->Evaluate();
  // Only a weak pointer is stored, so the caller has to keep the observation referenced or it will
  // be collected.
  Observations.push_back(Observation);
  return Observation;
}

void UQD_ReferenceSubsystem::NotifyObservations() {
  // Reached when a listener changes a reference during a pass. The running loop makes another pass
  // instead of nesting a second one.
  if (bNotifying) {
    bNotifyAgain = true;
    return;
  }
  bNotifying = true;
  for (int32 Pass = 0; Pass < MaxNotificationPasses; ++Pass) {
    bNotifyAgain = false;
    // Iterates a copy because a listener may call Observe, which appends to Observations.
    const TArray<TWeakObjectPtr<UQD_ReferenceObservation>> Snapshot = Observations;
    for (const TWeakObjectPtr<UQD_ReferenceObservation>& Observation : Snapshot) {
      // A strong pointer here keeps it for the evaluation; objects are deleted only by the
      // collection at the end of the frame.
      if (UQD_ReferenceObservation* Strong = Observation.Get()) Strong->Evaluate();
    }
    // Stopped observations are dropped here, after the pass, as Stop does not touch the list.
    std::erase_if(Observations, [](const TWeakObjectPtr<UQD_ReferenceObservation>& Observation) {
      UQD_ReferenceObservation* Strong = Observation.Get();
      return !Strong || !Strong->IsActive();
    });
    if (!bNotifyAgain) break;
  }
  bNotifying = false;
}

// ---- Observation ----------------------------------------------------------------------------

void UQD_ReferenceObservation::BindConsumer(UObject* InConsumer) {
  Consumer = InConsumer;
  ConsumerActor = OwningActorOf(InConsumer);
  AActor* Actor = ConsumerActor.Get();
  // A consumer that is neither actor nor component gets no marker or end-play event; its
  // observation lasts while the object and the subsystem do, or until Stop.
  if (!Actor) return;
  // One marker serves all observations of the same actor.
  UQD_ReferenceConsumerLifetimeComponent* Marker = Actor->FindComponentByClass<UQD_ReferenceConsumerLifetimeComponent>();
  if (!Marker) {
    Marker = Cast<UQD_ReferenceConsumerLifetimeComponent>(Actor->AddComponentByClass(
        UQD_ReferenceConsumerLifetimeComponent::StaticClass(), true, FTransform::Identity, false));
  }
  LifetimeComponent = Marker;
  Actor->OnEndPlay.AddUniqueDynamic(this, &UQD_ReferenceObservation::OnConsumerEndPlay);
}

bool UQD_ReferenceObservation::IsActive() const {
  AActor* Actor = ConsumerActor.Get();
  if (Actor) {
    UQD_ReferenceConsumerLifetimeComponent* Marker = LifetimeComponent.Get();
    if (!Marker || Marker->IsBeingDestroyed()) return false;
    // If the marker has begun play but its actor is neither in play nor beginning it, the actor
    // has ended play. Before the first BeginPlay the marker hasn't begun either, so an early
    // observation stays active.
    if (Marker->HasBegunPlay() && !Actor->IsActorBeginningPlay() && !Actor->HasActorBegunPlay()) return false;
  }
  if (!Subsystem.IsValid() || !Consumer.IsValid()) return false;
  if (Actor && Actor->IsActorBeingDestroyed()) return false;
  if (UActorComponent* Component = Cast<UActorComponent>(Consumer.Get()); Component && Component->IsBeingDestroyed()) {
    return false;
  }
  return true;
}

void UQD_ReferenceObservation::Evaluate() {
  if (!IsActive()) {
    Stop();
    return;
  }
  const FQD_ReferenceResolution Resolution = Subsystem->Resolve(Reference, ExpectedType, ComponentType);
  // Generation and component count only while Available. If a listener withdraws, rebinds and
  // publishes a target before this observation is evaluated, the status is Available both times,
  // and only the generation, say 4 instead of 3, shows the new object.
  const bool bChanged = Resolution.Status != Status ||
                        (Resolution.Status == EQD_ReferenceStatus::Available &&
                         (Resolution.Generation != Generation || Resolution.Component != ResolvedComponent.Get(true)));
  Status = Resolution.Status;
  Generation = Resolution.Generation;
  ResolvedComponent = Resolution.Component;
  // Broadcast last, so listeners see the new state and may call Stop, which clears Subsystem.
  if (bChanged) OnChanged.Broadcast();
}

// Final and repeatable: with Subsystem cleared, IsActive stays false, and the weak pointers
// tolerate a second reset.
void UQD_ReferenceObservation::Stop() {
  if (AActor* Actor = ConsumerActor.Get()) Actor->OnEndPlay.RemoveDynamic(this, &UQD_ReferenceObservation::OnConsumerEndPlay);
  ConsumerActor.Reset();
  LifetimeComponent.Reset();
  Subsystem.Reset();
  Consumer.Reset();
  OnChanged.Clear();
}

void UQD_ReferenceObservation::OnConsumerEndPlay(AActor* Actor, EEndPlayReason::Type Reason) { Stop(); }
