/*
 * Runs an actor's ability system: it grants and activates abilities, keeps attributes and owned
 * tags, and applies and removes gameplay effects. Local calls, tag changes, events and remote
 * calls all lead to InternalTryActivateAbility. Hooks may change the shared list of ability specs,
 * so it is locked around them and the changes wait for FlushPendingAbilityChanges. Lasting effects
 * put modifiers into one aggregator per attribute, which computes the current value from the base
 * value. Granting and applying effects need authority; the owning client mirrors the specs.
 * InitAbilityActorInfo must come before any activation.
 */
#include "Abilities/AbilitySystemComponent.h"

#include "Abilities/AbilitySystemLog.h"
#include "Abilities/GameplayEffectComponent.h"
#include "Abilities/AbilityTask.h"
#include "Core/Logging.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Net/RemoteCall.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY(LogAbilitySystem)

QD_IMPLEMENT_STRUCT(FGameplayAttributeData, GameplayAbilities) {
  QD_PROPERTY(R, BaseValue);
  QD_PROPERTY(R, CurrentValue);
}
QD_IMPLEMENT_CLASS(UAttributeSet, GameplayAbilities) {}
// Reflected so that functions called by name can take an attribute; the property travels as
// a pointer within this process only.
QD_IMPLEMENT_STRUCT(FGameplayAttribute, GameplayAbilities) { QD_PROPERTY(R, AttributeName); }
QD_IMPLEMENT_STRUCT(FGameplayAbilitySpecReplicated, GameplayAbilities) {
  QD_PROPERTY(R, Handle);
  QD_PROPERTY(R, Ability);
  QD_PROPERTY(R, Level);
  QD_PROPERTY(R, InputID);
  QD_PROPERTY(R, DynamicAbilityTags);
}
QD_IMPLEMENT_CLASS(UAbilitySystemComponent, GameplayAbilities) {
  QD_PROPERTY(R, SpawnedAttributes);
  QD_FUNCTION(R, OnRep_ReplicatedAbilities);
  // Only the owning client receives the list. Its arrival there runs OnRep_ReplicatedAbilities,
  // which rebuilds the local specs from it.
  QD_PROPERTY(R, ReplicatedAbilities).RepNotify(&UAbilitySystemComponent::OnRep_ReplicatedAbilities).Replicated(COND_OwnerOnly);
  // The activation calls are reliable: a lost confirmation, end or cancel would leave the two
  // sides with different active abilities.
  QD_FUNCTION(R, ServerTryActivateAbility, FUNC_Net | FUNC_NetServer | FUNC_NetReliable,
              {"AbilityToActivate", "InputPressed", "PredictionKey"});
  QD_FUNCTION(R, ClientActivateAbilitySucceed, FUNC_Net | FUNC_NetClient | FUNC_NetReliable,
              {"AbilityToActivate", "PredictionKey"});
  QD_FUNCTION(R, ClientActivateAbilityFailed, FUNC_Net | FUNC_NetClient | FUNC_NetReliable,
              {"AbilityToActivate", "PredictionKey"});
  QD_FUNCTION(R, ServerEndAbility, FUNC_Net | FUNC_NetServer | FUNC_NetReliable, {"AbilityToEnd", "PredictionKey"});
  QD_FUNCTION(R, ClientEndAbility, FUNC_Net | FUNC_NetClient | FUNC_NetReliable, {"AbilityToEnd", "PredictionKey"});
  QD_FUNCTION(R, ServerCancelAbility, FUNC_Net | FUNC_NetServer | FUNC_NetReliable, {"AbilityToCancel", "PredictionKey"});
  QD_FUNCTION(R, ClientCancelAbility, FUNC_Net | FUNC_NetClient | FUNC_NetReliable, {"AbilityToCancel", "PredictionKey"});
  QD_FUNCTION(R, ServerSetReplicatedEvent, FUNC_Net | FUNC_NetServer | FUNC_NetReliable,
              {"EventType", "AbilityHandle", "AbilityOriginalPredictionKey", "CurrentPredictionKey"});
  QD_FUNCTION(R, ServerSetReplicatedTargetData, FUNC_Net | FUNC_NetServer | FUNC_NetReliable,
              {"AbilityHandle", "AbilityOriginalPredictionKey", "ReplicatedTargetDataHandle", "ApplicationTag",
               "CurrentPredictionKey"});
}

namespace {
// Target data and events a peer's keys leave behind are bounded per component.
constexpr int32 MaxReplicatedDataEntries = 256;

// Accepts struct properties whose struct is FGameplayAttributeData or derives from it. The
// const_cast serves the field cast alone; the property is not changed.
bool IsAttributeProperty(const FProperty* Property) {
  const auto* StructProperty = CastField<FStructProperty>(const_cast<FProperty*>(Property));
  return StructProperty && StructProperty->Struct && StructProperty->Struct->IsChildOf(FGameplayAttributeData::StaticStruct());
}

bool IsLive(const UObject* Object) { return IsValid(Object); }
}  // namespace

// Name and owner are read from the property, so the three describe the same attribute. A null
// property leaves the other two at their defaults.
FGameplayAttribute::FGameplayAttribute(FProperty* InProperty) : Attribute(InProperty) {
  if (!InProperty) return;
  AttributeName = InProperty->GetName();
  AttributeOwner = InProperty->GetOwnerStruct();
}

// Climbs the outer chain to the nearest actor and asks that one for its component. The search
// stops there even when this actor has none, so null can come back although another actor lies
// further out.
UAbilitySystemComponent* UAttributeSet::GetOwningAbilitySystemComponent() const {
  for (UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter()) {
    if (auto* Actor = Cast<AActor>(Outer)) return GetAbilitySystemComponentFromActor(Actor);
  }
  return nullptr;
}

// Tells properties declared on the component class, or on a subclass of it, from those of an
// attribute set.
bool FGameplayAttribute::IsSystemAttribute() const {
  return AttributeOwner && AttributeOwner->IsChildOf(UAbilitySystemComponent::StaticClass());
}

UAbilitySystemComponent::UAbilitySystemComponent() {
  SetIsReplicatedByDefault(true);
  PrimaryComponentTick.bCanEverTick = true;
  // The component can tick but starts with ticking off; UpdateShouldTick turns it on when
  // something needs it.
  PrimaryComponentTick.bStartWithTickEnabled = false;
  // Tags reach OwnedTags both from loose calls and from effects. This one binding lets either
  // source trigger or cancel abilities.
  OwnedTags.OnAnyTagNewOrRemove.AddUObject(this, &UAbilitySystemComponent::OnOwnedTagCountChanged);
}

void UAbilitySystemComponent::BeginPlay() {
  Super::BeginPlay();
  // Effects or tasks may have been added before play began, so the tick state is brought up to
  // date here.
  UpdateShouldTick();
}

// ---- Attributes ----

void UAbilitySystemComponent::AddAttributeSetSubobject(UAttributeSet* Set) {
  // A set is listed once; a duplicate would make GetAllAttributes report its attributes twice.
  if (IsValid(Set)) AddUnique(SpawnedAttributes, TObjectPtr<UAttributeSet>(Set));
}

// Takes the set off the list without destroying it. Lookups of its attributes then find no data,
// unless another set of a fitting class is listed.
void UAbilitySystemComponent::RemoveSpawnedAttribute(UAttributeSet* Set) {
  std::erase_if(SpawnedAttributes, [Set](const TObjectPtr<UAttributeSet>& Each) { return Each.Get() == Set; });
}

// Appends to the output without clearing it, so the caller decides what the array starts with.
void UAbilitySystemComponent::GetAllAttributes(TArray<FGameplayAttribute>& OutAttributes) const {
  for (const TObjectPtr<UAttributeSet>& Set : SpawnedAttributes) {
    if (!IsValid(Set.Get())) continue;
    for (FProperty* Property : Set->GetClass()->GetAllProperties()) {
      if (IsAttributeProperty(Property)) OutAttributes.push_back(FGameplayAttribute(Property));
    }
  }
}

// Resolves an attribute to its storage: the first live set whose class is, or derives from, the
// attribute's set class, and within that object the property's value. Null means that this
// component does not hold the attribute; the numeric getters turn that into 0.
FGameplayAttributeData* UAbilitySystemComponent::FindAttributeData(const FGameplayAttribute& Attribute) const {
  FProperty* Property = Attribute.GetUProperty();
  if (!Property || !IsAttributeProperty(Property)) return nullptr;
  for (const TObjectPtr<UAttributeSet>& Set : SpawnedAttributes) {
    UAttributeSet* Raw = Set.Get();
    if (IsValid(Raw) && Raw->GetClass()->IsChildOf(Attribute.GetAttributeSetClass())) {
      return Property->ContainerPtrToValuePtr<FGameplayAttributeData>(Raw);
    }
  }
  return nullptr;
}

bool UAbilitySystemComponent::HasAttributeSetForAttribute(const FGameplayAttribute& Attribute) const {
  return FindAttributeData(Attribute) != nullptr;
}

float UAbilitySystemComponent::GetNumericAttributeBase(const FGameplayAttribute& Attribute) const {
  const FGameplayAttributeData* Data = FindAttributeData(Attribute);
  // 0 also stands for an attribute that no set holds; HasAttributeSetForAttribute tells the two
  // apart.
  return Data ? Data->GetBaseValue() : 0.f;
}

float UAbilitySystemComponent::GetNumericAttribute(const FGameplayAttribute& Attribute) const {
  const FGameplayAttributeData* Data = FindAttributeData(Attribute);
  return Data ? Data->GetCurrentValue() : 0.f;
}

// Changes the base value and brings the current value along. With an active additive modifier of
// 20, moving the base from 100 to 50 moves the current value from 120 to 70. An attribute that no
// set holds is ignored.
void UAbilitySystemComponent::SetNumericAttributeBase(const FGameplayAttribute& Attribute, float NewBaseValue) {
  if (FGameplayAttributeData* Data = FindAttributeData(Attribute)) {
    // Read before either write below, as listeners are told the old current value and not the old
    // base value.
    const float OldValue = Data->GetCurrentValue();
    Data->SetBaseValue(NewBaseValue);
    // Without active modifiers the current value follows the base value.
    Data->SetCurrentValue(NewBaseValue);
    if (FAggregator* Aggregator = GetAggregator(Attribute)) {
      Aggregator->SetBaseValue(NewBaseValue);
      // No notification from here: the single call below reports the step from the old value to
      // the final one, without the passing state in which the current value equals the plain base.
      UpdateAttributeFromAggregator(Attribute, false);
    }
    NotifyAttributeChanged(Attribute, OldValue, Data->GetCurrentValue());
  }
}

void UAbilitySystemComponent::NotifyAttributeChanged(const FGameplayAttribute& Attribute, float OldValue, float NewValue) {
  // Equal values stay silent, so a base change that an override modifier hides completely tells
  // nobody.
  if (OldValue == NewValue) return;
  for (const FAttributeValueListeners& Entry : AttributeValueChangeDelegates) {
    if (Entry.Attribute == Attribute) {
      // The delegate lives as long as the component; listeners may bind others meanwhile.
      Entry.Delegate->Broadcast(FOnAttributeChangeData{Attribute, NewValue, OldValue});
      // There is one entry per attribute, and a listener may just have grown the array, so the
      // loop must not go on to another element.
      return;
    }
  }
}

// Finds the delegate for an attribute or creates it. Each one lives on the heap behind a
// unique_ptr, so the returned reference stays good when the array of entries grows.
FOnGameplayAttributeValueChange& UAbilitySystemComponent::GetGameplayAttributeValueChangeDelegate(
    const FGameplayAttribute& Attribute) {
  for (FAttributeValueListeners& Entry : AttributeValueChangeDelegates) {
    if (Entry.Attribute == Attribute) return *Entry.Delegate;
  }
  FAttributeValueListeners& Entry = AttributeValueChangeDelegates.emplace_back();
  Entry.Attribute = Attribute;
  Entry.Delegate = std::make_unique<FOnGameplayAttributeValueChange>();
  return *Entry.Delegate;
}

// Null for an effect that is not active, so no delegate is made for a handle whose removal would
// never come. It is created on the first request, and RemoveActiveGameplayEffect destroys it after
// its one broadcast, so the pointer must not be kept beyond that.
FOnActiveGameplayEffectRemoved_Info* UAbilitySystemComponent::OnGameplayEffectRemoved_InfoDelegate(
    FActiveGameplayEffectHandle Handle) {
  const FActiveGameplayEffect* Effect = GetActiveGameplayEffect(Handle);
  if (!Effect || Effect->IsPendingRemove) return nullptr;
  std::unique_ptr<FOnActiveGameplayEffectRemoved_Info>& Slot = EffectRemovedDelegates[Handle.Handle];
  if (!Slot) Slot = std::make_unique<FOnActiveGameplayEffectRemoved_Info>();
  return Slot.get();
}

// Applies a modifier to the base value, so the change stays. From a base of 80, Additive -30 gives
// 50, Multiplicitive 0.5 gives 40, Division 4 gives 20 and Override 10 gives 10.
void UAbilitySystemComponent::ApplyModToAttribute(const FGameplayAttribute& Attribute, EGameplayModOp ModifierOp,
                                                  float ModifierMagnitude) {
  const float Base = GetNumericAttributeBase(Attribute);
  switch (ModifierOp) {
    case EGameplayModOp::Additive: SetNumericAttributeBase(Attribute, Base + ModifierMagnitude); break;
    case EGameplayModOp::Multiplicitive: SetNumericAttributeBase(Attribute, Base * ModifierMagnitude); break;
    case EGameplayModOp::Division:
      // A divisor of zero leaves the attribute as it is.
      if (ModifierMagnitude != 0.f) SetNumericAttributeBase(Attribute, Base / ModifierMagnitude);
      break;
    case EGameplayModOp::Override: SetNumericAttributeBase(Attribute, ModifierMagnitude); break;
  }
}

// ---- Owned tags ----

void UAbilitySystemComponent::AddLooseGameplayTag(const FGameplayTag& Tag, int32 Count) {
  // A count of zero or less does nothing. Adding therefore cannot lower a tag's count, and the
  // same test in RemoveLooseGameplayTag keeps removal from raising it.
  if (Count > 0) OwnedTags.UpdateTagCount(Tag, Count);
}

void UAbilitySystemComponent::RemoveLooseGameplayTag(const FGameplayTag& Tag, int32 Count) {
  if (Count > 0) OwnedTags.UpdateTagCount(Tag, -Count);
}

void UAbilitySystemComponent::AddLooseGameplayTags(const FGameplayTagContainer& Tags, int32 Count) {
  for (const FGameplayTag& Tag : Tags) AddLooseGameplayTag(Tag, Count);
}

void UAbilitySystemComponent::RemoveLooseGameplayTags(const FGameplayTagContainer& Tags, int32 Count) {
  for (const FGameplayTag& Tag : Tags) RemoveLooseGameplayTag(Tag, Count);
}

void UAbilitySystemComponent::OnOwnedTagCountChanged(const FGameplayTag& Tag, int32 NewCount) {
  // Only presence is passed on: any count above zero reads as added, zero as removed.
  TriggerOwnedTagAbilities(Tag, NewCount > 0);
}

// Starts the abilities whose trigger names this tag when it is there. When it has gone, only
// triggers of the OwnedTagPresent kind cancel their ability; other tag triggers let it run on.
void UAbilitySystemComponent::TriggerOwnedTagAbilities(const FGameplayTag& Tag, bool bAdded) {
  if (ActivatableAbilities.empty()) return;
  // Handles are gathered first and acted on after the loop, because activating or cancelling can
  // change the list that the loop walks.
  TArray<FGameplayAbilitySpecHandle> ToActivate, ToCancel;
  for (const FGameplayAbilitySpec& Spec : ActivatableAbilities) {
    const UGameplayAbility* Defaults = Spec.GetAbilityDefaults();
    if (!Defaults || Spec.PendingRemove) continue;
    for (const FAbilityTriggerData& Trigger : Defaults->AbilityTriggers) {
      // Exact match: a trigger on a parent tag does not react to one of its children.
      if (!Trigger.TriggerTag.MatchesTagExact(Tag)) continue;
      // Event triggers are served by HandleGameplayEvent, not by owned tags.
      if (Trigger.TriggerSource == EGameplayAbilityTriggerSource::GameplayEvent) continue;
      if (bAdded) {
        AddUnique(ToActivate, Spec.Handle);
      } else if (Trigger.TriggerSource == EGameplayAbilityTriggerSource::OwnedTagPresent) {
        AddUnique(ToCancel, Spec.Handle);
      }
    }
  }
  for (const FGameplayAbilitySpecHandle& Handle : ToActivate) TryActivateAbility(Handle);
  for (const FGameplayAbilitySpecHandle& Handle : ToCancel) CancelAbilityHandle(Handle);
}

// ---- Actor info ----

bool FGameplayAbilityActorInfo::IsNetAuthority() const {
  // Without an owner there is no authority, so an uninitialised actor info reads as false.
  const AActor* Owner = OwnerActor.Get();
  return Owner && Owner->HasAuthority();
}

bool FGameplayAbilityActorInfo::IsLocallyControlled() const {
  // A stored controller settles the question. Otherwise the avatar pawn is asked, since it can be
  // possessed by a player while no controller is stored here. On a server, a remote player's
  // controller is not local, so the answer there is false.
  if (const APlayerController* PC = PlayerController.Get()) return PC->IsLocalController();
  if (const auto* Pawn = Cast<APawn>(AvatarActor.Get())) {
    if (const auto* PC = Cast<APlayerController>(Pawn->GetController())) return PC->IsLocalController();
  }
  // Creatures and actors without a player are controlled where they have authority.
  return IsNetAuthority();
}

// Sets who owns the abilities and who acts with them, and can be called again when either changes.
// The controller is cleared first, so an owner that is neither a controller nor a pawn does not
// keep the previous one.
void UAbilitySystemComponent::InitAbilityActorInfo(AActor* InOwnerActor, AActor* InAvatarActor) {
  AbilityActorInfo.OwnerActor = InOwnerActor;
  AbilityActorInfo.AvatarActor = InAvatarActor;
  AbilityActorInfo.AbilitySystemComponent = this;
  AbilityActorInfo.PlayerController = nullptr;
  if (auto* PC = Cast<APlayerController>(InOwnerActor)) {
    AbilityActorInfo.PlayerController = PC;
  } else if (auto* Pawn = Cast<APawn>(InOwnerActor)) {
    AbilityActorInfo.PlayerController = Cast<APlayerController>(Pawn->GetController());
  }
  // Instances hold their own actor info, so each one is refreshed; otherwise it would go on acting
  // with the former avatar.
  for (FGameplayAbilitySpec& Spec : ActivatableAbilities) {
    for (UGameplayAbility* Instance : Spec.GetAbilityInstances()) Instance->CurrentActorInfo = AbilityActorInfo;
  }
}

// The component pointer stays set. Without an owner and an avatar, both activation paths refuse
// until InitAbilityActorInfo is called again.
void UAbilitySystemComponent::ClearActorInfo() {
  AbilityActorInfo.OwnerActor = nullptr;
  AbilityActorInfo.AvatarActor = nullptr;
  AbilityActorInfo.PlayerController = nullptr;
}

bool UAbilitySystemComponent::IsOwnerActorAuthoritative() const {
  // Once an owner is named, it decides; before that, the role of the component's own actor does.
  // This lets abilities be granted ahead of InitAbilityActorInfo.
  if (const AActor* Owner = AbilityActorInfo.OwnerActor.Get()) return Owner->HasAuthority();
  return GetOwnerRole() == ROLE_Authority;
}

// ---- Granting ----

UAbilitySystemComponent::FScopedAbilityListLock::FScopedAbilityListLock(UAbilitySystemComponent& InComponent)
    : Component(InComponent) {
  // A count and not a flag, since scopes nest: an ability started under one lock may start or
  // cancel others under their own.
  ++Component.AbilityScopeLockCount;
}

UAbilitySystemComponent::FScopedAbilityListLock::~FScopedAbilityListLock() {
  // Only the outermost scope applies what was put off. An inner one just lowers the count, so spec
  // references held further out stay good.
  if (--Component.AbilityScopeLockCount == 0) Component.FlushPendingAbilityChanges();
}

// Applies first the removals and then the additions that came in while the list was locked. It
// must run with no lock held, as it erases from the list and may reallocate it.
void UAbilitySystemComponent::FlushPendingAbilityChanges() {
  bool bChanged = false;
  // Goes backwards, so erasing an entry does not shift those still to be visited.
  for (int32 Index = Num(ActivatableAbilities) - 1; Index >= 0; --Index) {
    if (!ActivatableAbilities[static_cast<size_t>(Index)].PendingRemove) continue;
    RemoveSpecNow(Index);
    bChanged = true;
  }
  if (!PendingAbilityAdds.empty()) {
    bChanged = true;
    // Moved to a local first: OnGiveAbility may run code that grants or clears abilities, and that
    // must not alter the array being walked.
    TArray<FGameplayAbilitySpec> Adds = std::move(PendingAbilityAdds);
    PendingAbilityAdds.clear();
    for (FGameplayAbilitySpec& Spec : Adds) {
      ActivatableAbilities.push_back(std::move(Spec));
      OnGiveAbility(ActivatableAbilities.back());
    }
  }
  // Most scopes change nothing: the replicated list is rebuilt only when the specs changed.
  if (bChanged) MarkSpecsDirty();
}

// Grants on the authority only and returns the new handle, or an invalid one when refused. The
// caller's spec is copied and stripped of its handle, count and instances, so a spec that was in
// use can serve as a template. While the list is locked the grant waits, but the handle can
// already be looked up.
FGameplayAbilitySpecHandle UAbilitySystemComponent::GiveAbility(const FGameplayAbilitySpec& Spec) {
  if (!Spec.Ability || !IsOwnerActorAuthoritative()) return {};
  FGameplayAbilitySpec Given = Spec;
  Given.Handle.Handle = NextAbilityHandle++;
  Given.ActiveCount = 0;
  Given.PendingRemove = false;
  Given.ReplicatedInstances.clear();
  Given.NonReplicatedInstances.clear();
  const FGameplayAbilitySpecHandle Handle = Given.Handle;
  if (AbilityScopeLockCount > 0) {
    PendingAbilityAdds.push_back(std::move(Given));
    return Handle;
  }
  ActivatableAbilities.push_back(std::move(Given));
  OnGiveAbility(ActivatableAbilities.back());
  MarkSpecsDirty();
  return Handle;
}

FGameplayAbilitySpecHandle UAbilitySystemComponent::GiveAbilityAndActivateOnce(FGameplayAbilitySpec& Spec,
                                                                               const FGameplayEventData* GameplayEventData) {
  const UGameplayAbility* Defaults = Spec.GetAbilityDefaults();
  if (!Defaults || !IsOwnerActorAuthoritative()) return {};
  if (Defaults->GetInstancingPolicy() == EGameplayAbilityInstancingPolicy::NonInstanced) {
    UE_LOG(LogAbilitySystem, Error, "GiveAbilityAndActivateOnce called on ability %s that is non instanced",
           *Defaults->GetName());
    return {};
  }
  // Written to the caller's spec, from which GiveAbility takes its copy. NotifyAbilityEnded reads
  // the flag and clears the ability after its run.
  Spec.RemoveAfterActivation = true;
  const FGameplayAbilitySpecHandle Handle = GiveAbility(Spec);
  if (!Handle.IsValid()) return {};
  if (AbilityScopeLockCount > 0) return Handle;  // activated once the pending add lands
  if (!InternalTryActivateAbility(Handle, FPredictionKey(), nullptr, GameplayEventData)) {
    // An activation that fails would never reach NotifyAbilityEnded, so the grant is taken back
    // here and the caller gets an invalid handle.
    ClearAbility(Handle);
    return {};
  }
  return Handle;
}

// A per-actor ability gets its single instance here, at the time of the grant, and the hook runs
// on it. With the other policies no instance exists yet, so the default object gets the hook.
void UAbilitySystemComponent::OnGiveAbility(FGameplayAbilitySpec& Spec) {
  UGameplayAbility* Defaults = Spec.GetAbilityDefaults();
  if (!Defaults) return;
  if (Defaults->GetInstancingPolicy() == EGameplayAbilityInstancingPolicy::InstancedPerActor) {
    auto* Instance = NewObject<UGameplayAbility>(GetOwner() ? static_cast<UObject*>(GetOwner()) : this, Spec.Ability.Get());
    Instance->CurrentActorInfo = AbilityActorInfo;
    Instance->CurrentSpecHandle = Spec.Handle;
    if (Defaults->GetReplicationPolicy() == EGameplayAbilityReplicationPolicy::ReplicateYes) {
      Spec.ReplicatedInstances.push_back(Instance);
    } else {
      Spec.NonReplicatedInstances.push_back(Instance);
    }
    Instance->OnGiveAbility(&AbilityActorInfo, Spec);
  } else {
    Defaults->OnGiveAbility(&AbilityActorInfo, Spec);
  }
}

// Ends running instances before they are told of the removal, then marks them as garbage. That
// order lets an ability clean up its activation while its instance is still whole.
void UAbilitySystemComponent::OnRemoveAbility(FGameplayAbilitySpec& Spec) {
  for (UGameplayAbility* Instance : Spec.GetAbilityInstances()) {
    if (Instance->IsActive()) {
      // The end is not sent to the peer, and it counts as a cancel.
      Instance->EndAbility(Spec.Handle, AbilityActorInfo, Instance->GetCurrentActivationInfo(), false, true);
    }
    Instance->OnRemoveAbility(&AbilityActorInfo, Spec);
    Instance->MarkAsGarbage();
  }
  // The default object hears of the removal only when there was no instance to tell, so the hook
  // does not run twice for one ability.
  if (UGameplayAbility* Defaults = Spec.GetAbilityDefaults(); Defaults && Spec.GetAbilityInstances().empty()) {
    Defaults->OnRemoveAbility(&AbilityActorInfo, Spec);
  }
}

void UAbilitySystemComponent::RemoveSpecNow(int32 Index) {
  // The hooks may look the ability spec up, so it stays in the list until they are done.
  {
    FGameplayAbilitySpec& Spec = ActivatableAbilities[static_cast<size_t>(Index)];
    Spec.PendingRemove = true;
    // The bare counter is used instead of FScopedAbilityListLock. That destructor would flush at
    // zero, find this spec still marked, and start its removal a second time.
    ++AbilityScopeLockCount;
    OnRemoveAbility(ActivatableAbilities[static_cast<size_t>(Index)]);
    --AbilityScopeLockCount;
  }
  ActivatableAbilities.erase(ActivatableAbilities.begin() + Index);
}

// Takes back a grant in whatever state it is. One still waiting to be added is dropped, as none of
// its hooks has run yet; a listed one is removed at once, or only marked while the list is locked.
// An unknown handle is ignored.
void UAbilitySystemComponent::ClearAbility(const FGameplayAbilitySpecHandle& Handle) {
  if (!Handle.IsValid()) return;
  for (auto It = PendingAbilityAdds.begin(); It != PendingAbilityAdds.end(); ++It) {
    if (It->Handle == Handle) {
      PendingAbilityAdds.erase(It);
      return;
    }
  }
  for (int32 Index = 0; Index < Num(ActivatableAbilities); ++Index) {
    FGameplayAbilitySpec& Spec = ActivatableAbilities[static_cast<size_t>(Index)];
    if (Spec.Handle != Handle || Spec.PendingRemove) continue;
    if (AbilityScopeLockCount > 0) {
      Spec.PendingRemove = true;
    } else {
      RemoveSpecNow(Index);
      MarkSpecsDirty();
    }
    return;
  }
}

void UAbilitySystemComponent::ClearAllAbilities() {
  TArray<FGameplayAbilitySpecHandle> Handles;
  // Works from a copy of the handles, since ClearAbility may erase from the list they came from.
  GetAllAbilities(Handles);
  for (const FGameplayAbilitySpecHandle& Handle : Handles) ClearAbility(Handle);
}

void UAbilitySystemComponent::GetAllAbilities(TArray<FGameplayAbilitySpecHandle>& OutAbilityHandles) const {
  OutAbilityHandles.clear();
  for (const FGameplayAbilitySpec& Spec : ActivatableAbilities) {
    if (!Spec.PendingRemove) OutAbilityHandles.push_back(Spec.Handle);
  }
}

FGameplayAbilitySpec* UAbilitySystemComponent::FindAbilitySpecFromHandle(FGameplayAbilitySpecHandle Handle) {
  // Runs the const overload and takes the const off again, which the language allows because this
  // object is not const here.
  return const_cast<FGameplayAbilitySpec*>(std::as_const(*this).FindAbilitySpecFromHandle(Handle));
}

// Also finds grants that wait behind a lock, so a handle from GiveAbility can be used straight
// away. A spec marked for removal counts as gone. The pointer leads into an array and holds only
// until that array next changes.
const FGameplayAbilitySpec* UAbilitySystemComponent::FindAbilitySpecFromHandle(FGameplayAbilitySpecHandle Handle) const {
  if (!Handle.IsValid()) return nullptr;
  for (const FGameplayAbilitySpec& Spec : ActivatableAbilities) {
    if (Spec.Handle == Handle) return Spec.PendingRemove ? nullptr : &Spec;
  }
  for (const FGameplayAbilitySpec& Spec : PendingAbilityAdds) {
    if (Spec.Handle == Handle) return &Spec;
  }
  return nullptr;
}

// Searches the granted abilities and not the waiting ones. If a class was granted more than once,
// the earliest entry in the list is taken.
FGameplayAbilitySpec* UAbilitySystemComponent::FindAbilitySpecFromClass(TSubclassOf<UGameplayAbility> AbilityClass) {
  for (FGameplayAbilitySpec& Spec : ActivatableAbilities) {
    if (Spec.Ability == AbilityClass && !Spec.PendingRemove) return &Spec;
  }
  return nullptr;
}

// Rebuilds the whole replicated list from the specs. It belongs after every change that clients
// should see, including an edit of a spec's level, input or tags in place. A client returns at
// once, so it does not overwrite what it received.
void UAbilitySystemComponent::MarkSpecsDirty() {
  if (!IsOwnerActorAuthoritative()) return;
  TArray<FGameplayAbilitySpecReplicated> Replicated;
  Replicated.reserve(ActivatableAbilities.size());
  for (const FGameplayAbilitySpec& Spec : ActivatableAbilities) {
    if (Spec.PendingRemove) continue;
    Replicated.push_back({Spec.Handle, Spec.Ability, Spec.Level, Spec.InputID, Spec.DynamicAbilityTags});
  }
  ReplicatedAbilities = std::move(Replicated);
}

// Brings the client's specs in line with the list that arrived. With local handles 1 and 2 and a
// list of 2 and 3, ability 1 is marked for removal, 2 is updated in place and 3 is queued. The
// lock's destructor then applies the removals and additions in one flush.
void UAbilitySystemComponent::OnRep_ReplicatedAbilities() {
  if (IsOwnerActorAuthoritative()) return;
  FScopedAbilityListLock Lock(*this);
  for (FGameplayAbilitySpec& Local : ActivatableAbilities) {
    const bool bStillGiven = std::any_of(ReplicatedAbilities.begin(), ReplicatedAbilities.end(),
                                         [&](const FGameplayAbilitySpecReplicated& R) { return R.Handle == Local.Handle; });
    if (!bStillGiven) Local.PendingRemove = true;
  }
  for (const FGameplayAbilitySpecReplicated& Replicated : ReplicatedAbilities) {
    if (!Replicated.Handle.IsValid() || !Replicated.Ability) continue;
    if (FGameplayAbilitySpec* Existing = FindAbilitySpecFromHandle(Replicated.Handle)) {
      Existing->Level = Replicated.Level;
      Existing->InputID = Replicated.InputID;
      Existing->DynamicAbilityTags = Replicated.DynamicAbilityTags;
      continue;
    }
    FGameplayAbilitySpec Spec(Replicated.Ability, Replicated.Level, Replicated.InputID);
    // The server's handle is taken over as it is, because the remote calls name an ability by it.
    Spec.Handle = Replicated.Handle;
    Spec.DynamicAbilityTags = Replicated.DynamicAbilityTags;
    // Queued for the flush, which runs OnGiveAbility and so makes the local instance of a
    // per-actor ability.
    PendingAbilityAdds.push_back(std::move(Spec));
  }
}

// ---- Activation ----

bool UAbilitySystemComponent::TryActivateAbility(FGameplayAbilitySpecHandle Handle, bool bAllowRemoteActivation) {
  // Decides where an activation runs before any of it starts: it is refused, sent to the server,
  // or passed to InternalTryActivateAbility on this side. True after a remote request means that
  // it was sent, not that the ability is running.
  FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle);
  if (!Spec) return false;
  UGameplayAbility* Defaults = Spec->GetAbilityDefaults();
  if (!Defaults) return false;
  const FGameplayAbilityActorInfo& Info = AbilityActorInfo;
  if (!Info.OwnerActor.IsValid() || !Info.AvatarActor.IsValid()) return false;
  const EGameplayAbilityNetExecutionPolicy Policy = Defaults->GetNetExecutionPolicy();
  const bool bIsAuthority = IsOwnerActorAuthoritative();
  const bool bIsLocal = Info.IsLocallyControlled();
  // LocalOnly needs local control. LocalPredicted also accepts the authority, so a server may
  // start such an ability for a remote player.
  if (!bIsLocal && (Policy == EGameplayAbilityNetExecutionPolicy::LocalOnly ||
                    (Policy == EGameplayAbilityNetExecutionPolicy::LocalPredicted && !bIsAuthority))) {
    return false;
  }
  if (!bIsAuthority && (Policy == EGameplayAbilityNetExecutionPolicy::ServerOnly ||
                        Policy == EGameplayAbilityNetExecutionPolicy::ServerInitiated)) {
    if (!bAllowRemoteActivation) return false;
    FGameplayTagContainer FailureTags;
    UGameplayAbility* Instance = Spec->GetPrimaryInstance();
    // The client checks first, on its instance if it has one, so a request it can already see
    // failing costs no round trip. The server runs its own check in any case.
    const UGameplayAbility* Checker = Instance ? Instance : Defaults;
    if (!Checker->CanActivateAbility(Handle, Info, nullptr, nullptr, &FailureTags)) {
      AbilityFailedCallbacks.Broadcast(Checker, FailureTags);
      return false;
    }
    // The key is empty because nothing was predicted; if the server refuses, the client has
    // nothing to undo.
    ServerTryActivateAbility(Handle, Spec->InputPressed, FPredictionKey());
    return true;
  }
  return InternalTryActivateAbility(Handle, FPredictionKey(), nullptr, nullptr);
}

// The point where local, triggered and remote activations meet. It checks, locks the list, settles
// the activation mode, picks an instance, tells the other side and then runs the ability.
// bFromServerRequest marks a call that came over the network: a client's request on the server,
// the server's go-ahead on a client. True means that ActivateAbility was called, even if the
// ability has already ended in it.
bool UAbilitySystemComponent::InternalTryActivateAbility(FGameplayAbilitySpecHandle Handle, FPredictionKey PredictionKey,
                                                         UGameplayAbility** OutInstancedAbility,
                                                         const FGameplayEventData* TriggerEventData,
                                                         bool bFromServerRequest) {
  // Cleared first, so a caller finds null after every early return.
  if (OutInstancedAbility) *OutInstancedAbility = nullptr;
  FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle);
  UGameplayAbility* Defaults = Spec ? Spec->GetAbilityDefaults() : nullptr;
  if (!Defaults) return false;
  const FGameplayAbilityActorInfo& Info = AbilityActorInfo;
  if (!Info.OwnerActor.IsValid() || !Info.AvatarActor.IsValid()) return false;
  const bool bIsAuthority = IsOwnerActorAuthoritative();
  const EGameplayAbilityNetExecutionPolicy Policy = Defaults->GetNetExecutionPolicy();
  const EGameplayAbilityInstancingPolicy Instancing = Defaults->GetInstancingPolicy();
  // The server answers a client's request, so the client knows to end what it predicted.
  auto Reject = [&](const UGameplayAbility* Ability, const FGameplayTagContainer& Tags) {
    AbilityFailedCallbacks.Broadcast(Ability, Tags);
    if (bIsAuthority && bFromServerRequest) ClientActivateAbilityFailed(Handle, PredictionKey);
    return false;
  };
  // A client runs server-side abilities only when the server says they run.
  if (!bIsAuthority && !bFromServerRequest &&
      (Policy == EGameplayAbilityNetExecutionPolicy::ServerOnly ||
       Policy == EGameplayAbilityNetExecutionPolicy::ServerInitiated)) {
    return false;
  }
  // A ServerOnly ability does not run on a client even at the server's word; a ServerInitiated one
  // does.
  if (!bIsAuthority && bFromServerRequest && Policy == EGameplayAbilityNetExecutionPolicy::ServerOnly) return false;
  // One instance cannot run twice at the same time. Per-execution abilities get a new instance
  // further down and may overlap.
  if (Instancing == EGameplayAbilityInstancingPolicy::InstancedPerActor && Spec->IsActive()) {
    return Reject(Defaults, FGameplayTagContainer());
  }
  UGameplayAbility* Primary = Spec->GetPrimaryInstance();
  const UGameplayAbility* Checker = Primary ? Primary : Defaults;
  FGameplayTagContainer FailureTags;
  // A client's confirmed activation was checked by the server already.
  const bool bSkipChecks = !bIsAuthority && bFromServerRequest;
  if (!bSkipChecks) {
    // Set before the check, which runs on this instance and can then see the spec it belongs to.
    if (Primary) Primary->CurrentSpecHandle = Handle;
    if (!Checker->CanActivateAbility(Handle, Info, nullptr, nullptr, &FailureTags)) return Reject(Checker, FailureTags);
  }

  // Held until the function returns. A grant or clear made by the ability itself is put off, so it
  // can neither move nor erase the entry that Spec points to.
  FScopedAbilityListLock Lock(*this);
  FGameplayAbilityActivationInfo ActivationInfo;
  if (bIsAuthority) {
    ActivationInfo.ActivationMode = EGameplayAbilityActivationMode::Authority;
    ActivationInfo.PredictionKeyWhenActivated = PredictionKey;
  } else if (bFromServerRequest) {
    ActivationInfo.ActivationMode = EGameplayAbilityActivationMode::Confirmed;
    ActivationInfo.PredictionKeyWhenActivated = PredictionKey;
  } else if (Policy == EGameplayAbilityNetExecutionPolicy::LocalPredicted) {
    // Only a predicting client makes a key. It goes to the server with the request and comes back
    // in the answer, so each answer finds the activation it is about.
    ActivationInfo.ActivationMode = EGameplayAbilityActivationMode::Predicting;
    ActivationInfo.PredictionKeyWhenActivated = FPredictionKey::CreateNewPredictionKey();
  } else {
    // What is left for this branch is a LocalOnly ability on a client; the server-side policies
    // have returned above.
    ActivationInfo.ActivationMode = EGameplayAbilityActivationMode::NonAuthority;
  }

  UGameplayAbility* Instance = nullptr;
  switch (Instancing) {
    case EGameplayAbilityInstancingPolicy::InstancedPerActor:
      if (!Primary) {
        // A per-actor spec normally has its instance from the grant; if it is missing, the same
        // hook makes it now.
        OnGiveAbility(*Spec);
        Primary = Spec->GetPrimaryInstance();
      }
      Instance = Primary;
      break;
    case EGameplayAbilityInstancingPolicy::InstancedPerExecution: {
      // Each activation gets its own object. The spec's list keeps it referenced through
      // AddReferencedObjects until NotifyAbilityEnded drops it.
      Instance = NewObject<UGameplayAbility>(GetOwner() ? static_cast<UObject*>(GetOwner()) : this, Spec->Ability.Get());
      Instance->CurrentActorInfo = Info;
      if (Defaults->GetReplicationPolicy() == EGameplayAbilityReplicationPolicy::ReplicateYes) {
        Spec->ReplicatedInstances.push_back(Instance);
      } else {
        Spec->NonReplicatedInstances.push_back(Instance);
      }
      break;
    }
    // Runs on the shared default object, so such an ability has no place of its own for state per
    // activation.
    case EGameplayAbilityInstancingPolicy::NonInstanced: Instance = Defaults; break;
  }
  if (!Instance) return false;
  // Counted before the ability runs, because it may end inside ActivateAbility, and
  // NotifyAbilityEnded must then find a count to lower.
  ++Spec->ActiveCount;
  Spec->ActivationInfo = ActivationInfo;
  if (OutInstancedAbility) *OutInstancedAbility = Instance;

  // Goes out only where a remote client owns the ability. It is sent before ActivateAbility, so
  // for an ability that finishes at once the client still hears of the start before the end.
  if (bIsAuthority && GetNetMode() != NM_Standalone && !Info.IsLocallyControlled() &&
      (Policy == EGameplayAbilityNetExecutionPolicy::LocalPredicted ||
       Policy == EGameplayAbilityNetExecutionPolicy::ServerInitiated)) {
    // Confirms a prediction, or starts a server-initiated activation on the owning client.
    ClientActivateAbilitySucceed(Handle, PredictionKey);
  }
  if (ActivationInfo.ActivationMode == EGameplayAbilityActivationMode::Predicting) {
    // Also sent ahead of the local run, for the same reason: the end of a short ability must not
    // overtake the request to start it.
    ServerTryActivateAbility(Handle, Spec->InputPressed, ActivationInfo.PredictionKeyWhenActivated);
  }
  const FGameplayAbilitySpecHandle ActivatedHandle = Handle;  // the ability spec may move once unlocked
  Instance->PreActivate(ActivatedHandle, Info, ActivationInfo);
  AbilityActivatedCallbacks.Broadcast(Instance);
  Instance->ActivateAbility(ActivatedHandle, Info, ActivationInfo, TriggerEventData);
  return true;
}

bool UAbilitySystemComponent::TryActivateAbilitiesByTag(const FGameplayTagContainer& Tags, bool bAllowRemoteActivation) {
  TArray<FGameplayAbilitySpecHandle> Matching;
  for (const FGameplayAbilitySpec& Spec : ActivatableAbilities) {
    const UGameplayAbility* Defaults = Spec.GetAbilityDefaults();
    // An ability must carry all of the given tags. With an empty container, every granted ability
    // matches.
    if (Defaults && !Spec.PendingRemove && Defaults->GetAssetTags().HasAll(Tags)) Matching.push_back(Spec.Handle);
  }
  bool bAny = false;
  // The |= keeps trying the remaining abilities after one has started; a short-circuiting || would
  // stop at the first success.
  for (const FGameplayAbilitySpecHandle& Handle : Matching) bAny |= TryActivateAbility(Handle, bAllowRemoteActivation);
  return bAny;
}

bool UAbilitySystemComponent::TryActivateAbilityByClass(TSubclassOf<UGameplayAbility> AbilityClass,
                                                        bool bAllowRemoteActivation) {
  const FGameplayAbilitySpec* Spec = FindAbilitySpecFromClass(AbilityClass);
  // Tries one spec only. If that one refuses, another grant of the same class is not tried in its
  // place.
  return Spec && TryActivateAbility(Spec->Handle, bAllowRemoteActivation);
}

// Starts the abilities with an event trigger on this tag or on one of its parents, and returns how
// many started. An event A.B.C sets off triggers on A.B.C, A.B and A, while an event A.B leaves a
// trigger on A.B.C alone.
int32 UAbilitySystemComponent::HandleGameplayEvent(FGameplayTag EventTag, const FGameplayEventData* Payload) {
  if (!EventTag.IsValid()) return 0;
  const FGameplayTagContainer EventTags = EventTag.GetGameplayTagParents();
  TArray<FGameplayAbilitySpecHandle> Triggered;
  for (const FGameplayAbilitySpec& Spec : ActivatableAbilities) {
    const UGameplayAbility* Defaults = Spec.GetAbilityDefaults();
    if (!Defaults || Spec.PendingRemove) continue;
    for (const FAbilityTriggerData& Trigger : Defaults->AbilityTriggers) {
      if (Trigger.TriggerSource == EGameplayAbilityTriggerSource::GameplayEvent &&
          EventTags.HasTagExact(Trigger.TriggerTag)) {
        AddUnique(Triggered, Spec.Handle);
        // One matching trigger is enough; the ability starts at most once per event.
        break;
      }
    }
  }
  // Works on a copy, so the tag can be filled in without touching the caller's payload. A null
  // payload becomes an empty one.
  FGameplayEventData Data = Payload ? *Payload : FGameplayEventData();
  Data.EventTag = EventTag;
  int32 Count = 0;
  for (const FGameplayAbilitySpecHandle& Handle : Triggered) {
    // Looked up anew for each handle, as an ability started earlier in this loop may have cleared
    // this one.
    const FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle);
    const UGameplayAbility* Defaults = Spec ? Spec->GetAbilityDefaults() : nullptr;
    if (!Defaults || !Defaults->ShouldAbilityRespondToEvent(&AbilityActorInfo, &Data)) continue;
    const EGameplayAbilityNetExecutionPolicy Policy = Defaults->GetNetExecutionPolicy();
    const bool bIsAuthority = IsOwnerActorAuthoritative();
    // Events trigger where the ability may start by itself.
    if (!bIsAuthority && (Policy == EGameplayAbilityNetExecutionPolicy::ServerOnly ||
                          Policy == EGameplayAbilityNetExecutionPolicy::ServerInitiated)) {
      continue;
    }
    if (InternalTryActivateAbility(Handle, FPredictionKey(), nullptr, &Data)) ++Count;
  }
  return Count;
}

// ---- Cancel and end ----

void UAbilitySystemComponent::CancelAbilitySpec(FGameplayAbilitySpec& Spec, UGameplayAbility* Ignore) {
  const FGameplayAbilitySpecHandle Handle = Spec.Handle;
  // Cancelling can lead to NotifyAbilityEnded, which may clear this very spec. The lock turns that
  // into a mark, so the Spec reference stays good for the rest of the function.
  FScopedAbilityListLock Lock(*this);
  UGameplayAbility* Defaults = Spec.GetAbilityDefaults();
  if (!Defaults) return;
  // There are no instances to walk, so the default object is cancelled with the activation info
  // kept in the spec.
  if (Defaults->GetInstancingPolicy() == EGameplayAbilityInstancingPolicy::NonInstanced) {
    if (Spec.IsActive() && Defaults != Ignore && Defaults->CanBeCanceled()) {
      Defaults->CancelAbility(Handle, AbilityActorInfo, Spec.ActivationInfo, true);
    }
    return;
  }
  for (UGameplayAbility* Instance : Spec.GetAbilityInstances()) {
    if (Instance != Ignore && Instance->IsActive() && Instance->CanBeCanceled()) {
      Instance->CancelAbility(Handle, AbilityActorInfo, Instance->GetCurrentActivationInfo(), true);
    }
  }
}

void UAbilitySystemComponent::CancelAbilityHandle(const FGameplayAbilitySpecHandle& Handle) {
  if (FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle)) CancelAbilitySpec(*Spec, nullptr);
}

// A null container means no filter of that kind. With WithTags of A and WithoutTags of B, an
// ability tagged A is cancelled and one tagged both A and B is spared. Ignore names an instance
// that runs on, such as the one that asked for the cancel.
void UAbilitySystemComponent::CancelAbilities(const FGameplayTagContainer* WithTags,
                                              const FGameplayTagContainer* WithoutTags, UGameplayAbility* Ignore) {
  // Keeps the range loop valid: abilities that end in it may grant or clear others, and those
  // changes wait until the loop is over.
  FScopedAbilityListLock Lock(*this);
  for (FGameplayAbilitySpec& Spec : ActivatableAbilities) {
    const UGameplayAbility* Defaults = Spec.GetAbilityDefaults();
    if (!Spec.IsActive() || !Defaults || Spec.PendingRemove) continue;
    const FGameplayTagContainer& Tags = Defaults->GetAssetTags();
    const bool bWith = !WithTags || Tags.HasAny(*WithTags);
    const bool bWithout = !WithoutTags || !Tags.HasAny(*WithoutTags);
    if (bWith && bWithout) CancelAbilitySpec(Spec, Ignore);
  }
}

void UAbilitySystemComponent::CancelAllAbilities(UGameplayAbility* Ignore) { CancelAbilities(nullptr, nullptr, Ignore); }

// Books the end of one activation: it lowers the count, lets a per-execution instance go, tells
// the listeners and clears a grant meant for a single use. It must be called once per activation,
// since each call lowers ActiveCount by one.
void UAbilitySystemComponent::NotifyAbilityEnded(FGameplayAbilitySpecHandle Handle, UGameplayAbility* Ability,
                                                 bool bWasCancelled) {
  FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle);
  if (!Spec) return;
  if (Spec->ActiveCount > 0) --Spec->ActiveCount;
  if (Spec->GetAbilityDefaults() &&
      Spec->GetAbilityDefaults()->GetInstancingPolicy() == EGameplayAbilityInstancingPolicy::InstancedPerExecution) {
    std::erase_if(Spec->ReplicatedInstances, [Ability](const TObjectPtr<UGameplayAbility>& I) { return I.Get() == Ability; });
    std::erase_if(Spec->NonReplicatedInstances, [Ability](const TObjectPtr<UGameplayAbility>& I) { return I.Get() == Ability; });
    if (IsValid(Ability)) Ability->MarkAsGarbage();
  }
  // Worked out before the broadcasts, because a listener may change the list and leave Spec
  // pointing nowhere. From here on only the handle is used.
  const bool bRemove = Spec->RemoveAfterActivation && !Spec->IsActive();
  AbilityEndedCallbacks.Broadcast(Ability);
  OnAbilityEnded.Broadcast(FAbilityEndedData{Ability, Handle, false, bWasCancelled});
  // A client leaves the removal to the server, whose next list will no longer contain the ability.
  if (bRemove && IsOwnerActorAuthoritative()) ClearAbility(Handle);
}

// Ends (or cancels) the activation a peer names; only what this side runs for that spec.
namespace {
void EndFromPeer(UAbilitySystemComponent& ASC, FGameplayAbilitySpecHandle Handle, FPredictionKey Key, bool bCancel) {
  FGameplayAbilitySpec* Spec = ASC.FindAbilitySpecFromHandle(Handle);
  if (!Spec || !Spec->IsActive()) return;
  for (UGameplayAbility* Instance : Spec->GetAbilityInstances()) {
    if (!Instance->IsActive()) continue;
    const FPredictionKey InstanceKey = Instance->GetCurrentActivationInfo().GetActivationPredictionKey();
    // Keys are compared only if both are valid. A request with key 7 ends the instance started
    // under 7 and passes over the one under 8; a request without a key ends both.
    if (Key.IsValidKey() && InstanceKey.IsValidKey() && InstanceKey != Key) continue;
    if (bCancel) {
      // The false keeps the cancel from being sent back to the peer that asked for it.
      Instance->CancelAbility(Handle, ASC.GetAbilityActorInfo(), Instance->GetCurrentActivationInfo(), false);
    } else {
      Instance->EndAbility(Handle, ASC.GetAbilityActorInfo(), Instance->GetCurrentActivationInfo(), false, false);
    }
  }
}
}  // namespace

// Each server call that names an ability passes through here before it acts. A null spec is
// refused as well, so callers can hand in the result of a lookup directly.
bool UAbilitySystemComponent::IsRemoteRequestAllowed(const FGameplayAbilitySpec* Spec) const {
  const UGameplayAbility* Defaults = Spec ? Spec->GetAbilityDefaults() : nullptr;
  // Local-only abilities never run on the server, whatever a client asks.
  return Defaults && Defaults->GetNetExecutionPolicy() != EGameplayAbilityNetExecutionPolicy::LocalOnly;
}

void UAbilitySystemComponent::ServerTryActivateAbility(FGameplayAbilitySpecHandle AbilityToActivate, bool InputPressed,
                                                       FPredictionKey PredictionKey) {
  QD_RPC(ServerTryActivateAbility, AbilityToActivate, InputPressed, PredictionKey);
  FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(AbilityToActivate);
  if (!IsRemoteRequestAllowed(Spec)) {
    UE_LOG(LogAbilitySystem, Warning, "ServerTryActivateAbility: no ability the client may activate under handle %d",
           AbilityToActivate.Handle);
    // A refusal is answered too, so a client that predicted the ability learns to cancel it.
    ClientActivateAbilityFailed(AbilityToActivate, PredictionKey);
    return;
  }
  Spec->InputPressed = InputPressed;
  // What the activation does within this scope runs under the client's prediction key.
  FScopedPredictionWindow Window(this, PredictionKey);
  InternalTryActivateAbility(AbilityToActivate, PredictionKey, nullptr, nullptr, true);
}

// Takes the server's go-ahead in one of three ways. A running activation with the same key becomes
// Confirmed. A valid key without such an activation belongs to one that has ended, and nothing
// happens. No key means that the server started the ability, so this client runs it now.
void UAbilitySystemComponent::ClientActivateAbilitySucceed(FGameplayAbilitySpecHandle AbilityToActivate,
                                                           FPredictionKey PredictionKey) {
  QD_RPC(ClientActivateAbilitySucceed, AbilityToActivate, PredictionKey);
  FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(AbilityToActivate);
  if (!Spec) return;
  for (UGameplayAbility* Instance : Spec->GetAbilityInstances()) {
    FGameplayAbilityActivationInfo& Info = Instance->GetCurrentActivationInfoRef();
    if (Instance->IsActive() && PredictionKey.IsValidKey() && Info.GetActivationPredictionKey() == PredictionKey) {
      Info.ActivationMode = EGameplayAbilityActivationMode::Confirmed;
      return;
    }
  }
  if (PredictionKey.IsValidKey()) return;  // a prediction that ended here already
  InternalTryActivateAbility(AbilityToActivate, PredictionKey, nullptr, nullptr, true);
}

void UAbilitySystemComponent::ClientActivateAbilityFailed(FGameplayAbilitySpecHandle AbilityToActivate,
                                                          FPredictionKey PredictionKey) {
  QD_RPC(ClientActivateAbilityFailed, AbilityToActivate, PredictionKey);
  // An empty key would match every running activation of the ability in EndFromPeer, so the call
  // is made only for a prediction.
  if (PredictionKey.IsValidKey()) EndFromPeer(*this, AbilityToActivate, PredictionKey, true);
}

void UAbilitySystemComponent::ServerEndAbility(FGameplayAbilitySpecHandle AbilityToEnd, FPredictionKey PredictionKey) {
  QD_RPC(ServerEndAbility, AbilityToEnd, PredictionKey);
  if (IsRemoteRequestAllowed(FindAbilitySpecFromHandle(AbilityToEnd))) EndFromPeer(*this, AbilityToEnd, PredictionKey, false);
}

void UAbilitySystemComponent::ClientEndAbility(FGameplayAbilitySpecHandle AbilityToEnd, FPredictionKey PredictionKey) {
  QD_RPC(ClientEndAbility, AbilityToEnd, PredictionKey);
  EndFromPeer(*this, AbilityToEnd, PredictionKey, false);
}

void UAbilitySystemComponent::ServerCancelAbility(FGameplayAbilitySpecHandle AbilityToCancel, FPredictionKey PredictionKey) {
  QD_RPC(ServerCancelAbility, AbilityToCancel, PredictionKey);
  if (IsRemoteRequestAllowed(FindAbilitySpecFromHandle(AbilityToCancel))) {
    EndFromPeer(*this, AbilityToCancel, PredictionKey, true);
  }
}

void UAbilitySystemComponent::ClientCancelAbility(FGameplayAbilitySpecHandle AbilityToCancel, FPredictionKey PredictionKey) {
  QD_RPC(ClientCancelAbility, AbilityToCancel, PredictionKey);
  EndFromPeer(*this, AbilityToCancel, PredictionKey, true);
}

// ---- Blocking ----

bool UAbilitySystemComponent::AreAbilityTagsBlocked(const FGameplayTagContainer& Tags) const {
  if (BlockedAbilityTags.IsEmpty()) return false;
  // The ability's tags are matched along with their parents: blocking A stops an ability tagged
  // A.B, while blocking A.B does not stop one tagged A.
  return Tags.HasAny(BlockedAbilityTags.GetExplicitGameplayTags());
}

// Blocks are counted, so each call that enables them needs one later call that disables them with
// the same tags; otherwise abilities stay blocked or are released too early. The cancel passes
// over the requesting ability, which may itself carry one of the cancelled tags.
void UAbilitySystemComponent::ApplyAbilityBlockAndCancelTags(const FGameplayTagContainer& AbilityTags,
                                                             UGameplayAbility* RequestingAbility, bool bEnableBlockTags,
                                                             const FGameplayTagContainer& BlockTags,
                                                             bool bExecuteCancelTags,
                                                             const FGameplayTagContainer& CancelTags) {
  (void)AbilityTags;
  if (bEnableBlockTags) {
    BlockAbilitiesWithTags(BlockTags);
  } else {
    UnBlockAbilitiesWithTags(BlockTags);
  }
  if (bExecuteCancelTags && !CancelTags.IsEmpty()) CancelAbilities(&CancelTags, nullptr, RequestingAbility);
}

// ---- Input ----

void UAbilitySystemComponent::AbilitySpecInputPressed(FGameplayAbilitySpec& Spec) {
  // Recorded even while the ability is idle, as a later activation request sends this state to the
  // server.
  Spec.InputPressed = true;
  if (!Spec.IsActive()) return;
  for (UGameplayAbility* Instance : Spec.GetAbilityInstances()) {
    if (Instance->IsActive()) Instance->InputPressed(Spec.Handle, AbilityActorInfo, Instance->GetCurrentActivationInfo());
  }
}

void UAbilitySystemComponent::AbilitySpecInputReleased(FGameplayAbilitySpec& Spec) {
  Spec.InputPressed = false;
  if (!Spec.IsActive()) return;
  for (UGameplayAbility* Instance : Spec.GetAbilityInstances()) {
    if (Instance->IsActive()) Instance->InputReleased(Spec.Handle, AbilityActorInfo, Instance->GetCurrentActivationInfo());
  }
}

// ---- Replicated events and target data ----

UAbilitySystemComponent::FAbilityReplicatedData& UAbilitySystemComponent::FindOrAddReplicatedData(const FReplicatedKey& Key) {
  auto It = ReplicatedData.find(Key);
  if (It != ReplicatedData.end()) return *It->second;
  // At the limit, the entry that was added first goes, however recently it was used, and its
  // listeners go with it. The map and the order array hold the same keys, so one must not be
  // changed without the other.
  if (Num(ReplicatedDataOrder) >= MaxReplicatedDataEntries) {
    ReplicatedData.erase(ReplicatedDataOrder.front());
    ReplicatedDataOrder.erase(ReplicatedDataOrder.begin());
  }
  ReplicatedDataOrder.push_back(Key);
  // Heap storage keeps a returned reference good while other entries are added, until its own
  // entry is pushed out.
  return *(ReplicatedData[Key] = std::make_unique<FAbilityReplicatedData>());
}

bool UAbilitySystemComponent::InvokeReplicatedEvent(EAbilityGenericReplicatedEvent EventType,
                                                    FGameplayAbilitySpecHandle AbilityHandle,
                                                    FPredictionKey AbilityOriginalPredictionKey) {
  const int32 Index = static_cast<int32>(EventType);
  if (Index < 0 || Index >= static_cast<int32>(EAbilityGenericReplicatedEvent::Max)) return false;
  FAbilityReplicatedData& Data = FindOrAddReplicatedData({AbilityHandle, AbilityOriginalPredictionKey});
  // The flag stays set after the broadcast, so a task that binds its delegate later can still
  // learn of the event through CallReplicatedEventDelegateIfSet.
  Data.bTriggered[Index] = true;
  // Read before the broadcast, since a listener may unbind itself in it. The result says whether
  // anyone was listening.
  const bool bBound = Data.Delegates[Index].IsBound();
  Data.Delegates[Index].Broadcast();
  return bBound;
}

FAbilityReplicatedEventDelegate& UAbilitySystemComponent::AbilityReplicatedEventDelegate(
    EAbilityGenericReplicatedEvent EventType, FGameplayAbilitySpecHandle AbilityHandle,
    FPredictionKey AbilityOriginalPredictionKey) {
  // A reference has to be returned, so a type out of range is clamped to the first or last slot
  // instead of being refused.
  const int32 Index = std::clamp(static_cast<int32>(EventType), 0, static_cast<int32>(EAbilityGenericReplicatedEvent::Max) - 1);
  return FindOrAddReplicatedData({AbilityHandle, AbilityOriginalPredictionKey}).Delegates[Index];
}

bool UAbilitySystemComponent::CallReplicatedEventDelegateIfSet(EAbilityGenericReplicatedEvent EventType,
                                                               FGameplayAbilitySpecHandle AbilityHandle,
                                                               FPredictionKey AbilityOriginalPredictionKey) {
  // Uses find and not FindOrAddReplicatedData, so merely asking creates no entry and pushes none
  // out.
  auto It = ReplicatedData.find({AbilityHandle, AbilityOriginalPredictionKey});
  const int32 Index = static_cast<int32>(EventType);
  if (It == ReplicatedData.end() || Index < 0 || Index >= static_cast<int32>(EAbilityGenericReplicatedEvent::Max)) return false;
  if (!It->second->bTriggered[Index]) return false;
  It->second->Delegates[Index].Broadcast();
  return true;
}

// Clears the flag only. Listeners stay bound and hear the next event of this kind.
void UAbilitySystemComponent::ConsumeGenericReplicatedEvent(EAbilityGenericReplicatedEvent EventType,
                                                            FGameplayAbilitySpecHandle AbilityHandle,
                                                            FPredictionKey AbilityOriginalPredictionKey) {
  auto It = ReplicatedData.find({AbilityHandle, AbilityOriginalPredictionKey});
  const int32 Index = static_cast<int32>(EventType);
  if (It != ReplicatedData.end() && Index >= 0 && Index < static_cast<int32>(EAbilityGenericReplicatedEvent::Max)) {
    It->second->bTriggered[Index] = false;
  }
}

void UAbilitySystemComponent::ServerSetReplicatedEvent(uint8 EventType, FGameplayAbilitySpecHandle AbilityHandle,
                                                       FPredictionKey AbilityOriginalPredictionKey,
                                                       FPredictionKey CurrentPredictionKey) {
  QD_RPC(ServerSetReplicatedEvent, EventType, AbilityHandle, AbilityOriginalPredictionKey, CurrentPredictionKey);
  // Events for a handle this client does not hold, or of no known kind, are dropped.
  if (EventType >= static_cast<uint8>(EAbilityGenericReplicatedEvent::Max)) return;
  if (!IsRemoteRequestAllowed(FindAbilitySpecFromHandle(AbilityHandle))) return;
  FScopedPredictionWindow Window(this, CurrentPredictionKey);
  // Filed under the key of the activation that waits for the event, and not under the current key,
  // so the waiting side looks in the same place.
  InvokeReplicatedEvent(static_cast<EAbilityGenericReplicatedEvent>(EventType), AbilityHandle, AbilityOriginalPredictionKey);
}

FAbilityTargetDataSetDelegate& UAbilitySystemComponent::AbilityTargetDataSetDelegate(
    FGameplayAbilitySpecHandle AbilityHandle, FPredictionKey AbilityOriginalPredictionKey) {
  return FindOrAddReplicatedData({AbilityHandle, AbilityOriginalPredictionKey}).TargetSetDelegate;
}

// Takes target data from a client in a fixed order: the ability is checked, unusable entries are
// dropped, each remaining entry is checked against this peer, and only then is anything stored.
// Data that arrives again for the same activation replaces what was there.
void UAbilitySystemComponent::ServerSetReplicatedTargetData(FGameplayAbilitySpecHandle AbilityHandle,
                                                            FPredictionKey AbilityOriginalPredictionKey,
                                                            FGameplayAbilityTargetDataHandle ReplicatedTargetDataHandle,
                                                            FGameplayTag ApplicationTag,
                                                            FPredictionKey CurrentPredictionKey) {
  QD_RPC(ServerSetReplicatedTargetData, AbilityHandle, AbilityOriginalPredictionKey, ReplicatedTargetDataHandle,
         ApplicationTag, CurrentPredictionKey);
  if (!IsRemoteRequestAllowed(FindAbilitySpecFromHandle(AbilityHandle))) return;
  // Only target data kinds are kept, whatever struct a peer named.
  ReplicatedTargetDataHandle.RemoveInvalid();
  // An entry that names what this peer may not act on refuses the whole activation's data, so
  // the ability never sees a part of it.
  for (int32 Index = 0; Index < ReplicatedTargetDataHandle.Num(); ++Index) {
    if (!ReplicatedTargetDataHandle.Get(Index)->IsAcceptableFromPeer(*this)) {
      UE_LOG(LogAbilitySystem, Warning, "ServerSetReplicatedTargetData: refused %s from a client for ability %s",
             *ReplicatedTargetDataHandle.Data[static_cast<size_t>(Index)].GetScriptStruct()->GetName(),
             *AbilityHandle.ToString());
      return;
    }
  }
  FScopedPredictionWindow Window(this, CurrentPredictionKey);
  FAbilityReplicatedData& Data = FindOrAddReplicatedData({AbilityHandle, AbilityOriginalPredictionKey});
  Data.TargetData = std::move(ReplicatedTargetDataHandle);
  Data.ApplicationTag = ApplicationTag;
  Data.bTargetSet = true;
  // The data is stored above, so a task that binds later can still fetch it. The broadcast uses a
  // copy, because a listener may consume the stored data while others are still reading.
  const FGameplayAbilityTargetDataHandle Copy = Data.TargetData;
  Data.TargetSetDelegate.Broadcast(Copy, ApplicationTag);
}

// Null covers both an activation without an entry and one whose data has been consumed. The
// pointer leads into the entry and must not be kept after the entry is consumed or pushed out.
const FGameplayAbilityTargetDataHandle* UAbilitySystemComponent::GetReplicatedTargetData(
    FGameplayAbilitySpecHandle AbilityHandle, FPredictionKey AbilityOriginalPredictionKey) const {
  auto It = ReplicatedData.find({AbilityHandle, AbilityOriginalPredictionKey});
  return It != ReplicatedData.end() && It->second->bTargetSet ? &It->second->TargetData : nullptr;
}

bool UAbilitySystemComponent::CallReplicatedTargetDataDelegatesIfSet(FGameplayAbilitySpecHandle AbilityHandle,
                                                                     FPredictionKey AbilityOriginalPredictionKey) {
  auto It = ReplicatedData.find({AbilityHandle, AbilityOriginalPredictionKey});
  if (It == ReplicatedData.end() || !It->second->bTargetSet) return false;
  // A copy for the same reason as on arrival: listeners may consume the entry during the
  // broadcast. The data stays set afterwards until it is consumed.
  const FGameplayAbilityTargetDataHandle Copy = It->second->TargetData;
  It->second->TargetSetDelegate.Broadcast(Copy, It->second->ApplicationTag);
  return true;
}

// Empties the data but keeps the entry and its listeners, so the same activation can receive data
// again.
void UAbilitySystemComponent::ConsumeClientReplicatedTargetData(FGameplayAbilitySpecHandle AbilityHandle,
                                                                FPredictionKey AbilityOriginalPredictionKey) {
  auto It = ReplicatedData.find({AbilityHandle, AbilityOriginalPredictionKey});
  if (It == ReplicatedData.end()) return;
  It->second->TargetData.Clear();
  It->second->ApplicationTag = FGameplayTag();
  It->second->bTargetSet = false;
}

// ---- Effects ----

FGameplayEffectContextHandle UAbilitySystemComponent::MakeEffectContext() const {
  FGameplayEffectContextHandle Context;
  // Names this component as the instigator, so an effect can be traced back to who caused it. The
  // const_cast is needed because the context holds a mutable pointer.
  Context.InstigatorAbilitySystemComponent = const_cast<UAbilitySystemComponent*>(this);
  return Context;
}

FActiveGameplayEffectHandle UAbilitySystemComponent::ApplyGameplayEffectToSelf(TSubclassOf<UGameplayEffect> EffectClass,
                                                                              float Level) {
  if (!EffectClass) return {};
  // The class default object serves as the definition, so all applications of one class share it.
  return ApplyGameplayEffectToSelf(Cast<UGameplayEffect>(EffectClass->GetDefaultObject()), Level, MakeEffectContext());
}

FActiveGameplayEffectHandle UAbilitySystemComponent::ApplyGameplayEffectToSelf(const UGameplayEffect* GameplayEffect,
                                                                              float Level,
                                                                              const FGameplayEffectContextHandle& EffectContext,
                                                                              FPredictionKey PredictionKey) {
  if (!GameplayEffect) return {};
  return ApplyGameplayEffectSpecToSelf(FGameplayEffectSpec(GameplayEffect, EffectContext, Level), PredictionKey);
}

// Applies an effect on the authority. An instant one changes base values and returns an invalid
// handle even on success; any other joins the active list and returns a handle for its removal. An
// invalid handle alone therefore does not mean that the effect was refused.
FActiveGameplayEffectHandle UAbilitySystemComponent::ApplyGameplayEffectSpecToSelf(const FGameplayEffectSpec& Spec,
                                                                                  FPredictionKey PredictionKey) {
  if (!Spec.Def || !IsOwnerActorAuthoritative()) return {};
  // A target without the tags the effect requires (or with those it refuses) does not take it.
  if (const auto* Requirements = Spec.Def->FindComponent<UTargetTagRequirementsGameplayEffectComponent>();
      Requirements && !Requirements->ApplicationTagRequirements.RequirementsMet(GetOwnedGameplayTags())) {
    return {};
  }
  // Recorded only after both refusals above, so an effect that was turned away does not appear
  // here.
  AppliedEffectClasses.push_back(Spec.Def->GetClass());
  // The components hear of the application once the modifiers are in; what they apply may grow
  // the active list, so they get a copy of the effect spec.
  const TArray<TObjectPtr<UGameplayEffectComponent>> Components = Spec.Def->GEComponents;
  const auto TellComponents = [&](const FGameplayEffectSpec& Applied) {
    for (const TObjectPtr<UGameplayEffectComponent>& Component : Components) {
      if (IsValid(Component.Get())) Component->OnGameplayEffectApplied(*this, Applied, PredictionKey);
    }
  };
  if (Spec.Def->DurationPolicy == EGameplayEffectDurationType::Instant) {
    // Modifiers act on the base value one after another, each on what the last one left: from 10,
    // Additive 5 and then Multiplicitive 2 give 30.
    for (const FGameplayModifierInfo& Mod : Spec.Def->Modifiers) {
      ApplyModToAttribute(Mod.Attribute, Mod.ModifierOp, Mod.ModifierMagnitude.CalculateMagnitude(Spec, this));
    }
    TellComponents(Spec);
    return {};
  }
  FActiveGameplayEffect& Active = ActiveGameplayEffects.emplace_back();
  Active.Handle.Handle = NextEffectHandle++;
  Active.Handle.Owner = this;
  Active.Spec = Spec;
  // A locked duration was set in the spec and stays. Otherwise it is computed now, once, and kept
  // with the active effect.
  if (!Active.Spec.bDurationLocked) Active.Spec.Duration = Active.Spec.CalculateDuration();
  Active.StartWorldTime = GetWorldTime();
  const FActiveGameplayEffectHandle Handle = Active.Handle;
  const FGameplayEffectSpec Applied = Active.Spec;  // the list may grow in the handlers below
  // Effects without an end are not counted, so RemoveExpiredEffects can return at once when no
  // other kind is active.
  if (Applied.Duration > 0.f) ++NumTimedEffects;
  for (const FGameplayModifierInfo& Mod : Applied.Def->Modifiers) {
    // An attribute this target does not have is passed over; the effect's other modifiers and its
    // tags still apply.
    if (!HasAttributeSetForAttribute(Mod.Attribute)) continue;
    FAggregatorMod Entry;
    Entry.EvaluatedMagnitude = Mod.ModifierMagnitude.CalculateMagnitude(Applied, this);
    Entry.ModifierOp = Mod.ModifierOp;
    // RemoveActiveGameplayEffect later finds the modifier by this handle.
    Entry.ActiveHandle = Handle;
    Entry.OwningAbilitySystemComponent = this;
    Entry.SourceRequiredTags = Mod.SourceRequiredTags;
    Entry.TargetRequiredTags = Mod.TargetRequiredTags;
    Entry.bIsPredicted = PredictionKey.IsValidKey() && !IsOwnerActorAuthoritative();
    FindOrCreateAggregator(Mod.Attribute).AddMod(Entry);
    UpdateAttributeFromAggregator(Mod.Attribute);
  }
  // What the effect grants and blocks holds while it is active.
  if (const FGameplayTagContainer Granted = Applied.Def->GetGrantedTags(); !Granted.IsEmpty()) AddLooseGameplayTags(Granted);
  if (const FGameplayTagContainer Blocked = Applied.Def->GetBlockedAbilityTags(); !Blocked.IsEmpty()) {
    BlockAbilitiesWithTags(Blocked);
  }
  UpdateShouldTick();
  // Without an instigator the component names itself, so listeners get a source in either case.
  UAbilitySystemComponent* Source = Applied.GetContext().GetInstigatorAbilitySystemComponent();
  OnActiveGameplayEffectAddedDelegateToSelf.Broadcast(Source ? Source : this, Applied, Handle);
  TellComponents(Applied);
  return Handle;
}

// A component outside a world reads time 0 instead of failing.
double UAbilitySystemComponent::GetWorldTime() const {
  const UWorld* World = GetWorld();
  return World ? World->GetTimeSeconds() : 0.0;
}

// An attribute gets its aggregator with its first lasting modifier, starting from the base value
// of that moment. The set that holds the attribute may then adjust it through
// OnAttributeAggregatorCreated. Heap storage keeps the returned reference good when the array
// grows.
FAggregator& UAbilitySystemComponent::FindOrCreateAggregator(const FGameplayAttribute& Attribute) {
  for (FAttributeAggregator& Entry : Aggregators) {
    if (Entry.Attribute == Attribute) return *Entry.Aggregator;
  }
  FAttributeAggregator& Entry = Aggregators.emplace_back();
  Entry.Attribute = Attribute;
  Entry.Aggregator = std::make_unique<FAggregator>(GetNumericAttributeBase(Attribute));
  FAggregator* Aggregator = Entry.Aggregator.get();
  for (const TObjectPtr<UAttributeSet>& Set : SpawnedAttributes) {
    if (IsValid(Set.Get()) && Set->GetClass()->IsChildOf(Attribute.GetAttributeSetClass())) {
      Set->OnAttributeAggregatorCreated(Attribute, Aggregator);
      break;
    }
  }
  return *Aggregator;
}

FAggregator* UAbilitySystemComponent::GetAggregator(const FGameplayAttribute& Attribute) const {
  for (const FAttributeAggregator& Entry : Aggregators) {
    if (Entry.Attribute == Attribute) return Entry.Aggregator.get();
  }
  return nullptr;
}

FAggregatorEvaluateParameters UAbilitySystemComponent::MakeEvaluationParameters() const {
  FAggregatorEvaluateParameters Parameters;
  Parameters.TargetTags = &OwnedTags.GetExplicitGameplayTags();
  // Predicted modifiers are counted on clients only.
  Parameters.bIncludePredictiveMods = !IsOwnerActorAuthoritative();
  return Parameters;
}

// Computes the current value afresh from the base value and the modifiers, so no rounding or order
// of removals builds up in it. bNotify is false where the caller reports the change itself, as
// SetNumericAttributeBase does.
void UAbilitySystemComponent::UpdateAttributeFromAggregator(const FGameplayAttribute& Attribute, bool bNotify) {
  FGameplayAttributeData* Data = FindAttributeData(Attribute);
  const FAggregator* Aggregator = GetAggregator(Attribute);
  if (!Data || !Aggregator) return;
  const float OldValue = Data->GetCurrentValue();
  FAggregatorEvaluateParameters Parameters = MakeEvaluationParameters();
  // The owned tags are widened by their parents, so a modifier that requires A applies to an owner
  // tagged A.B. Parameters only points to this local, which must therefore live until the
  // evaluation is done.
  const FGameplayTagContainer Tags = OwnedTags.GetExplicitGameplayTags().GetGameplayTagParents();
  Parameters.TargetTags = &Tags;
  Data->SetCurrentValue(Aggregator->EvaluateWithBase(Data->GetBaseValue(), Parameters));
  if (bNotify) NotifyAttributeChanged(Attribute, OldValue, Data->GetCurrentValue());
}

// Measures an effect by leaving it out: the attribute is evaluated with every modifier, then again
// without those of this handle. With a base of 100 and a single additive 20 the result is 120 -
// 100 = 20. The difference depends on what else is active at the time, and nothing is stored.
float UAbilitySystemComponent::GetGameplayEffectContribution(FActiveGameplayEffectHandle Handle,
                                                            const FGameplayAttribute& Attribute) const {
  const FAggregator* Aggregator = GetAggregator(Attribute);
  const FGameplayAttributeData* Data = FindAttributeData(Attribute);
  if (!Aggregator || !Data) return 0.f;
  FAggregatorEvaluateParameters Parameters = MakeEvaluationParameters();
  const FGameplayTagContainer Tags = OwnedTags.GetExplicitGameplayTags().GetGameplayTagParents();
  Parameters.TargetTags = &Tags;
  const float With = Aggregator->EvaluateWithBase(Data->GetBaseValue(), Parameters);
  Parameters.IgnoreHandles.push_back(Handle);
  return With - Aggregator->EvaluateWithBase(Data->GetBaseValue(), Parameters);
}

void UAbilitySystemComponent::RestartActiveGameplayEffectDuration(FActiveGameplayEffectHandle Handle) {
  // End times are read from the effect spec each tick, so re-arming is a tick check.
  if (GetActiveGameplayEffect(Handle)) UpdateShouldTick();
}

void UAbilitySystemComponent::RemoveExpiredEffects() {
  if (NumTimedEffects == 0) return;
  const double Now = GetWorldTime();
  TArray<FActiveGameplayEffectHandle> Expired;
  for (const FActiveGameplayEffect& Effect : ActiveGameplayEffects) {
    const double End = Effect.GetEndTime();
    // A negative end time marks an effect that does not run out. One that ends at 10.0 goes in the
    // first tick whose time is 10.0 or later.
    if (End >= 0.0 && Now >= End) Expired.push_back(Effect.Handle);
  }
  // Tells RemoveActiveGameplayEffect that these effects ran their full time, so listeners see
  // bPrematureRemoval as false. The handles were gathered beforehand because each removal erases
  // from the active list.
  bRemovingExpiredEffects = true;
  for (const FActiveGameplayEffectHandle& Handle : Expired) UAbilitySystemComponent::RemoveActiveGameplayEffect(Handle, -1);
  bRemovingExpiredEffects = false;
}

// Takes the effect out of the list and then undoes its parts: modifiers, granted tags, ability
// blocks. Only after that are listeners told and follow-up effects applied. False means that no
// active effect has this handle.
bool UAbilitySystemComponent::RemoveActiveGameplayEffect(FActiveGameplayEffectHandle Handle, int32 StacksToRemove) {
  (void)StacksToRemove;  // effects do not stack here: every removal takes the whole effect
  for (size_t Index = 0; Index < ActiveGameplayEffects.size(); ++Index) {
    if (ActiveGameplayEffects[Index].Handle != Handle || ActiveGameplayEffects[Index].IsPendingRemove) continue;
    // A copy, because the erase destroys the entry while everything below still needs its spec.
    FActiveGameplayEffect Removed = ActiveGameplayEffects[Index];
    // Erased before anyone is told, so a listener that removes the same handle again finds nothing
    // and no part is undone twice.
    ActiveGameplayEffects.erase(ActiveGameplayEffects.begin() + static_cast<std::ptrdiff_t>(Index));
    if (Removed.Spec.Duration > 0.f && NumTimedEffects > 0) --NumTimedEffects;
    for (FAttributeAggregator& Entry : Aggregators) {
      // Only attributes that actually lost a modifier are computed again and reported.
      if (Entry.Aggregator->RemoveAggregatorMods(Handle)) UpdateAttributeFromAggregator(Entry.Attribute);
    }
    // Takes back what the application added. Both read the tags from the definition, so the
    // definition must not change while the effect is active, or the counts would no longer
    // balance.
    if (const UGameplayEffect* Def = Removed.Spec.Def) {
      if (const FGameplayTagContainer Granted = Def->GetGrantedTags(); !Granted.IsEmpty()) RemoveLooseGameplayTags(Granted);
      if (const FGameplayTagContainer Blocked = Def->GetBlockedAbilityTags(); !Blocked.IsEmpty()) {
        UnBlockAbilitiesWithTags(Blocked);
      }
    }
    Removed.IsPendingRemove = true;
    const bool bPrematurely = !bRemovingExpiredEffects;
    // By now attributes and tags are back to their state without the effect, and that is what
    // these handlers see.
    OnRemoveGameplayEffect(Removed);
    OnAnyGameplayEffectRemovedDelegate.Broadcast(Removed);
    if (auto It = EffectRemovedDelegates.find(Handle.Handle); It != EffectRemovedDelegates.end()) {
      // Taken out first: a listener may look the handle up again, and the entry goes either way.
      std::unique_ptr<FOnActiveGameplayEffectRemoved_Info> Listeners = std::move(It->second);
      EffectRemovedDelegates.erase(Handle.Handle);
      FGameplayEffectRemovalInfo Info;
      Info.EffectContext = Removed.Spec.GetContext();
      Info.bPrematureRemoval = bPrematurely;
      Listeners->Broadcast(Info);
    }
    // Comes last, so follow-up effects are applied to a component that is done with this one. They
    // learn whether the effect ran out or was cut short.
    if (const auto* Additional = Removed.Spec.Def ? Removed.Spec.Def->FindComponent<UAdditionalEffectsGameplayEffectComponent>() : nullptr) {
      Additional->OnGameplayEffectCompleted(*this, Removed.Spec, bPrematurely);
    }
    return true;
  }
  return false;
}

FActiveGameplayEffect* UAbilitySystemComponent::GetActiveGameplayEffectMutable(FActiveGameplayEffectHandle Handle) {
  return const_cast<FActiveGameplayEffect*>(GetActiveGameplayEffect(Handle));
}

// The pointer leads into an array that applying or removing any effect can move. Code that makes
// such a call has to look the handle up again afterwards.
const FActiveGameplayEffect* UAbilitySystemComponent::GetActiveGameplayEffect(FActiveGameplayEffectHandle Handle) const {
  for (const FActiveGameplayEffect& Effect : ActiveGameplayEffects) {
    if (Effect.Handle == Handle) return &Effect;
  }
  return nullptr;
}

// ---- Tasks and ticking ----

void UAbilitySystemComponent::AddTickingTask(UAbilityTask* Task) {
  if (!IsValid(Task)) return;
  // Listed once, so adding the same task again does not make it tick twice per frame.
  AddUnique(TickingTasks, TObjectPtr<UAbilityTask>(Task));
  UpdateShouldTick();
}

void UAbilitySystemComponent::RemoveTickingTask(UAbilityTask* Task) {
  // Entries whose pointer has become null are swept out along with the task, so they do not keep
  // the list from becoming empty.
  std::erase_if(TickingTasks, [Task](const TObjectPtr<UAbilityTask>& Each) { return Each.Get() == Task || !Each.Get(); });
  UpdateShouldTick();
}

// To be called after a change in what needs ticking; it touches the tick setting only when the
// answer differs from the present one.
void UAbilitySystemComponent::UpdateShouldTick() {
  const bool bShould = GetShouldTick();
  if (bShould != IsComponentTickEnabled()) SetComponentTickEnabled(bShould);
}

void UAbilitySystemComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                            FActorComponentTickFunction* ThisTickFunction) {
  Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
  // Expired effects go first, so the tasks of this frame already see attributes and tags without
  // them.
  RemoveExpiredEffects();
  if (TickingTasks.empty()) return;
  // A copy: a task may end (and leave the list) while it ticks.
  const TArray<TObjectPtr<UAbilityTask>> Tasks = TickingTasks;
  for (const TObjectPtr<UAbilityTask>& Task : Tasks) {
    // A task ticked earlier in this loop may have ended or destroyed this one, so both its
    // validity and its active state are checked just before the call.
    if (UAbilityTask* Raw = Task.Get(); IsLive(Raw) && Raw->IsActive()) Raw->TickTask(DeltaTime);
  }
}

// Reports ability instances and tasks to the garbage collector, as the lists that hold them are
// not among the reflected properties. Without this, an instance could be collected while its spec
// still points to it. Waiting grants are walked as well, not only the listed ones.
void UAbilitySystemComponent::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (TArray<FGameplayAbilitySpec>* List : {&ActivatableAbilities, &PendingAbilityAdds}) {
    for (FGameplayAbilitySpec& Spec : *List) {
      for (TObjectPtr<UGameplayAbility>& Instance : Spec.ReplicatedInstances) Collector.AddReferencedObject(Instance);
      for (TObjectPtr<UGameplayAbility>& Instance : Spec.NonReplicatedInstances) Collector.AddReferencedObject(Instance);
    }
  }
  for (TObjectPtr<UAbilityTask>& Task : TickingTasks) Collector.AddReferencedObject(Task);
}

// Takes a null or dying actor and answers null, as it does for an actor without the component, so
// callers need a single check on the result.
UAbilitySystemComponent* GetAbilitySystemComponentFromActor(const AActor* Actor) {
  return IsValid(Actor) ? Actor->FindComponentByClass<UAbilitySystemComponent>() : nullptr;
}
