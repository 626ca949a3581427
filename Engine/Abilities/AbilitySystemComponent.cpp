#include "Abilities/AbilitySystemComponent.h"

#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_STRUCT(FGameplayAttributeData, GameplayAbilities) {
  QD_PROPERTY(R, BaseValue);
  QD_PROPERTY(R, CurrentValue);
}
QD_IMPLEMENT_CLASS(UAttributeSet, GameplayAbilities) {}
QD_IMPLEMENT_CLASS(UAbilitySystemComponent, GameplayAbilities) {
  QD_PROPERTY(R, SpawnedAttributes);
}

namespace {
bool IsAttributeProperty(const FProperty* Property) {
  const auto* StructProperty = CastField<FStructProperty>(const_cast<FProperty*>(Property));
  return StructProperty && StructProperty->Struct && StructProperty->Struct->IsChildOf(FGameplayAttributeData::StaticStruct());
}
}  // namespace

FGameplayAttribute::FGameplayAttribute(FProperty* InProperty) : Attribute(InProperty) {
  if (!InProperty) return;
  AttributeName = InProperty->GetName();
  AttributeOwner = InProperty->GetOwnerStruct();
}

bool FGameplayAttribute::IsSystemAttribute() const {
  return AttributeOwner && AttributeOwner->IsChildOf(UAbilitySystemComponent::StaticClass());
}

void UAbilitySystemComponent::AddAttributeSetSubobject(UAttributeSet* Set) {
  if (IsValid(Set)) AddUnique(SpawnedAttributes, TObjectPtr<UAttributeSet>(Set));
}

void UAbilitySystemComponent::GetAllAttributes(TArray<FGameplayAttribute>& OutAttributes) const {
  for (const TObjectPtr<UAttributeSet>& Set : SpawnedAttributes) {
    if (!IsValid(Set.Get())) continue;
    for (FProperty* Property : Set->GetClass()->GetAllProperties()) {
      if (IsAttributeProperty(Property)) OutAttributes.push_back(FGameplayAttribute(Property));
    }
  }
}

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
  return Data ? Data->GetBaseValue() : 0.f;
}

float UAbilitySystemComponent::GetNumericAttribute(const FGameplayAttribute& Attribute) const {
  const FGameplayAttributeData* Data = FindAttributeData(Attribute);
  return Data ? Data->GetCurrentValue() : 0.f;
}

void UAbilitySystemComponent::SetNumericAttributeBase(const FGameplayAttribute& Attribute, float NewBaseValue) {
  if (FGameplayAttributeData* Data = FindAttributeData(Attribute)) {
    // Without active effects the current value follows the base value.
    Data->SetBaseValue(NewBaseValue);
    Data->SetCurrentValue(NewBaseValue);
  }
}

void UAbilitySystemComponent::ApplyModToAttribute(const FGameplayAttribute& Attribute, EGameplayModOp ModifierOp,
                                                  float ModifierMagnitude) {
  const float Base = GetNumericAttributeBase(Attribute);
  switch (ModifierOp) {
    case EGameplayModOp::Additive: SetNumericAttributeBase(Attribute, Base + ModifierMagnitude); break;
    case EGameplayModOp::Multiplicitive: SetNumericAttributeBase(Attribute, Base * ModifierMagnitude); break;
    case EGameplayModOp::Division:
      if (ModifierMagnitude != 0.f) SetNumericAttributeBase(Attribute, Base / ModifierMagnitude);
      break;
    case EGameplayModOp::Override: SetNumericAttributeBase(Attribute, ModifierMagnitude); break;
  }
}

void UAbilitySystemComponent::AddLooseGameplayTag(const FGameplayTag& Tag, int32 Count) {
  if (!Tag.IsValid() || Count <= 0) return;
  const int32 Old = GetTagCount(Tag);
  TagCounts[Tag] += Count;
  OwnedTags.AddTag(Tag);
  NotifyTagCountChanged(Tag, Old, Old + Count);
}

void UAbilitySystemComponent::RemoveLooseGameplayTag(const FGameplayTag& Tag, int32 Count) {
  auto It = TagCounts.find(Tag);
  if (It == TagCounts.end() || Count <= 0) return;
  const int32 Old = It.value();
  if (It.value() > Count) {
    It.value() -= Count;
    NotifyTagCountChanged(Tag, Old, Old - Count);
    return;
  }
  TagCounts.erase(It);
  OwnedTags.RemoveTag(Tag);
  NotifyTagCountChanged(Tag, Old, 0);
}

int32 UAbilitySystemComponent::GetTagCount(const FGameplayTag& Tag) const {
  auto It = TagCounts.find(Tag);
  return It != TagCounts.end() ? It->second : 0;
}

FOnGameplayEffectTagCountChanged& UAbilitySystemComponent::RegisterGameplayTagEvent(const FGameplayTag& Tag,
                                                                                    EGameplayTagEventType EventType) {
  std::unique_ptr<FTagEvents>& Events = TagEvents[Tag];
  if (!Events) Events = std::make_unique<FTagEvents>();
  return EventType == EGameplayTagEventType::AnyCountChange ? Events->OnAnyChange : Events->OnNewOrRemove;
}

bool UAbilitySystemComponent::UnregisterGameplayTagEvent(FDelegateHandle Handle, const FGameplayTag& Tag,
                                                         EGameplayTagEventType EventType) {
  auto It = TagEvents.find(Tag);
  if (It == TagEvents.end() || !It->second) return false;
  return EventType == EGameplayTagEventType::AnyCountChange ? It->second->OnAnyChange.Remove(Handle)
                                                            : It->second->OnNewOrRemove.Remove(Handle);
}

void UAbilitySystemComponent::NotifyTagCountChanged(const FGameplayTag& Tag, int32 OldCount, int32 NewCount) {
  auto It = TagEvents.find(Tag);
  if (It == TagEvents.end() || !It->second) return;
  // The events live behind a pointer: a handler may register another tag's event meanwhile.
  FTagEvents* Events = It->second.get();
  if ((OldCount == 0) != (NewCount == 0)) Events->OnNewOrRemove.Broadcast(Tag, NewCount);
  Events->OnAnyChange.Broadcast(Tag, NewCount);
}

void UAbilitySystemComponent::InitAbilityActorInfo(AActor* InOwnerActor, AActor* InAvatarActor) {
  OwnerActor = InOwnerActor;
  AvatarActor = InAvatarActor;
}

void UAbilitySystemComponent::ClearActorInfo() {
  OwnerActor = nullptr;
  AvatarActor = nullptr;
}

FGameplayAbilitySpecHandle UAbilitySystemComponent::GiveAbility(const FGameplayAbilitySpec& Spec) {
  if (!Spec.Ability || GetOwnerRole() != ROLE_Authority) return {};
  FGameplayAbilitySpec& Given = ActivatableAbilities.emplace_back(Spec);
  Given.Handle.Handle = NextHandle++;
  return Given.Handle;
}

FActiveGameplayEffectHandle UAbilitySystemComponent::ApplyGameplayEffectToSelf(TSubclassOf<UGameplayEffect> EffectClass,
                                                                              float Level) {
  (void)Level;
  if (!EffectClass || GetOwnerRole() != ROLE_Authority) return {};
  AppliedEffectClasses.push_back(EffectClass);
  return {NextHandle++};
}

FGameplayAbilitySpec* UAbilitySystemComponent::FindAbilitySpecFromHandle(FGameplayAbilitySpecHandle Handle) {
  if (!Handle.IsValid()) return nullptr;
  for (FGameplayAbilitySpec& Spec : ActivatableAbilities) {
    if (Spec.Handle == Handle) return &Spec;
  }
  return nullptr;
}

FGameplayAbilityActorInfo UAbilitySystemComponent::GetAbilityActorInfo() const {
  FGameplayAbilityActorInfo Info;
  Info.OwnerActor = OwnerActor;
  Info.AvatarActor = AvatarActor;
  Info.AbilitySystemComponent = const_cast<UAbilitySystemComponent*>(this);
  return Info;
}

bool UAbilitySystemComponent::TryActivateAbility(FGameplayAbilitySpecHandle Handle, bool bAllowRemoteActivation) {
  FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle);
  if (!Spec || !Spec->Ability) return false;
  if (GetOwnerRole() != ROLE_Authority && !bAllowRemoteActivation) return false;
  UGameplayAbility* Defaults = Spec->GetAbilityDefaults();
  const FGameplayAbilityActorInfo Info = GetAbilityActorInfo();
  if (!Defaults || !Defaults->CanActivateAbility(Handle, Info)) return false;
  if (!IsValid(Spec->Instance.Get())) Spec->Instance = NewObject<UGameplayAbility>(this, Spec->Ability.Get());
  UGameplayAbility* Instance = Spec->Instance.Get();
  if (!Instance) return false;
  ++Spec->ActiveCount;
  Instance->ActivateAbility(Handle, Info, Instance->GetCurrentActivationInfo());
  return true;
}

void UAbilitySystemComponent::CancelAbilityHandle(const FGameplayAbilitySpecHandle& Handle) {
  FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle);
  if (!Spec || !Spec->IsActive()) return;
  Spec->ActiveCount = 0;
  if (UGameplayAbility* Instance = Spec->Instance.Get(); IsValid(Instance)) Instance->CancelAbility(Handle, GetAbilityActorInfo());
}

void UAbilitySystemComponent::NotifyAbilityEnded(FGameplayAbilitySpecHandle Handle) {
  if (FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle); Spec && Spec->ActiveCount > 0) --Spec->ActiveCount;
}

void UAbilitySystemComponent::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  for (FGameplayAbilitySpec& Spec : ActivatableAbilities) Collector.AddReferencedObject(Spec.Instance);
}

UAbilitySystemComponent* GetAbilitySystemComponentFromActor(const AActor* Actor) {
  return IsValid(Actor) ? Actor->FindComponentByClass<UAbilitySystemComponent>() : nullptr;
}
