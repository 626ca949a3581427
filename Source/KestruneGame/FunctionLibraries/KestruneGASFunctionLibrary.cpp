/*
 * Implements script and C++ helpers around the ability system. Target data is packed by MakeHandle
 * into a one-entry handle, can be appended to an event by AddTargetDataHandle, and is read back by
 * FindFirst, which goes by the entry's struct type. Lookups of a single active effect go through
 * FindActive, and the tag tests on plain objects through OwnedTagsOf. The functions keep no state
 * of their own, so what they return depends on the objects passed in and, for
 * RequestAllGameplayTags, on the tag manager.
 */
#include "KestruneGame/FunctionLibraries/KestruneGASFunctionLibrary.h"

#include "Core/Logging.h"
#include "Framework/SkeletalMeshComponent.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Data/KestruneAssetUserDataBlueprintFunctionLibrary.h"
#include "KestruneGame/Data/KestruneTagAssetUserData.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Object/Reflection.h"
#include "Tags/GameplayTagAssetInterface.h"
#include "Tags/GameplayTagsManager.h"
#include "World/Actor.h"

// The names in braces are the parameter names in declaration order, so a changed signature needs
// its list changed too. Of the effect queries only HasDuration is registered here; those that
// return handles, specs or levels are not.
QD_IMPLEMENT_CLASS(UKestruneGASFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  const EFunctionFlags Callable = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable;
  QD_FUNCTION(R, AbilityTargetDataFromClimbTarget, Callable, {"Data"});
  QD_FUNCTION(R, AbilityTargetDataFromInteractableTarget, Callable, {"Data"});
  QD_FUNCTION(R, AbilityTargetDataFromInventoryItemTarget, Callable, {"Data"});
  QD_FUNCTION(R, AbilityTargetDataFromRangedFireTarget, Callable, {"Data"});
  QD_FUNCTION(R, AddTargetDataHandle, Callable, {"EventData", "TargetDataHandle"});
  QD_FUNCTION(R, TryGetClimbTargetByHandle, Callable, {"TargetDataHandle", "OutData"});
  QD_FUNCTION(R, TryGetInteractableDataByHandle, Callable, {"TargetDataHandle", "OutInteractableTarget"});
  QD_FUNCTION(R, TryGetRangedFireTargetByHandle, Callable, {"TargetDataHandle", "OutLocationInfo"});
  QD_FUNCTION(R, TryGetTargetingClimbData, Callable, {"EventData", "OutClimbData"});
  QD_FUNCTION(R, TryGetTargetingInteractableData, Callable, {"EventData", "OutInteractableTarget"});
  QD_FUNCTION(R, TryGetTargetingInventoryItemTarget, Callable, {"EventData", "OutInventoryItemTarget"});
  QD_FUNCTION(R, TryGetTargetingRangedFireTarget, Callable, {"EventData", "OutInventoryItemTarget"});
  QD_FUNCTION(R, TryGetTargetingLocationInfo, Callable, {"EventData", "OutLocationInfo"});
  QD_FUNCTION(R, HasDuration, Callable, {"GameplayEffect"});
  QD_FUNCTION(R, GetMontageSectionLength, Callable, {"Montage", "MontageSectionName"});
  QD_FUNCTION(R, ResetAttributesBaseToDefaultValue, Callable, {"AbilitySystemComponent"});
  QD_FUNCTION(R, RequestAllGameplayTags, Callable, {"TagContainer", "OnlyIncludeDictionaryTags"});
  QD_FUNCTION(R, GetOwnedGameplayTags, Callable, {"Object"});
  QD_FUNCTION(R, HasMatchingGameplayTag, Callable, {"Object", "TagToCheck"});
  QD_FUNCTION(R, HasExactMatchingGameplayTag, Callable, {"Object", "TagToCheck"});
  QD_FUNCTION(R, HasAnyMatchingGameplayTags, Callable, {"Object", "TagContainer"});
  QD_FUNCTION(R, HasAnyExactMatchingGameplayTags, Callable, {"Object", "TagContainer"});
  QD_FUNCTION(R, HasAllMatchingGameplayTags, Callable, {"Object", "TagContainer"});
  QD_FUNCTION(R, IsBlockedByTag, Callable, {"Actor", "Tag"});
}

namespace {

// T, the entry type, must be named by the caller, since it cannot be deduced from the payload. The
// payload is copied into the entry, and the handle holds exactly that one entry.
template <typename T>
FGameplayAbilityTargetDataHandle MakeHandle(const auto& Data) {
  T Entry;
  Entry.Data = Data;
  FGameplayAbilityTargetDataHandle Handle;
  Handle.Add(Entry);
  return Handle;
}

// The first entry of kind T, copied out.
template <typename T>
bool FindFirst(const FGameplayAbilityTargetDataHandle& Handle, T& Out) {
  for (const FInstancedStruct& Entry : Handle.Data) {
    // The type must be T itself: an entry of a struct derived from T is passed over. Entries of
    // other kinds may stand in between, so a handle can carry a mix.
    if (Entry.GetScriptStruct() != T::StaticStruct()) continue;
    if (const T* Found = Entry.GetPtr<T>()) {
      Out = *Found;
      return true;
    }
  }
  // Without a match Out keeps whatever the caller had in it.
  return false;
}

// A null component or an invalid handle gives null, and so does a handle whose effect the
// component no longer has. The pointer refers to the component's own record, so callers copy what
// they need before returning.
const FActiveGameplayEffect* FindActive(const UAbilitySystemComponent* ASC, const FActiveGameplayEffectHandle& Handle) {
  return ASC && Handle.IsValid() ? ASC->GetActiveGameplayEffect(Handle) : nullptr;
}

// A null object, or one without the tag interface, yields an empty container. The tests below
// therefore treat it as an object that owns no tags and need no check of their own.
FGameplayTagContainer OwnedTagsOf(UObject* Object) {
  FGameplayTagContainer Tags;
  if (const auto* Interface = Cast<IGameplayTagAssetInterface>(Object)) Interface->GetOwnedGameplayTags(Tags);
  return Tags;
}

}  // namespace

// ---- Packing ----

FGameplayAbilityTargetDataHandle UKestruneGASFunctionLibrary::AbilityTargetDataFromClimbTarget(const FQD_ClimbData& Data) {
  // The entry type named here is the one both climb getters search for; changing it on one side
  // alone would make them find nothing.
  return MakeHandle<FGameplayAbilityTargetData_ClimbData>(Data);
}
FGameplayAbilityTargetDataHandle UKestruneGASFunctionLibrary::AbilityTargetDataFromInteractableTarget(
    const FQD_InteractableTargetData& Data) {
  return MakeHandle<FGameplayAbilityTargetData_InteractableData>(Data);
}
FGameplayAbilityTargetDataHandle UKestruneGASFunctionLibrary::AbilityTargetDataFromInventoryItemTarget(
    const FQD_InventoryItemTargetData& Data) {
  // This kind is read back from event data by TryGetTargetingInventoryItemTarget; there is no
  // getter for it that takes a bare handle.
  return MakeHandle<FGameplayAbilityTargetData_InventoryItemTarget>(Data);
}
FGameplayAbilityTargetDataHandle UKestruneGASFunctionLibrary::AbilityTargetDataFromRangedFireTarget(
    const FQD_RangedFireTargetData& Data) {
  return MakeHandle<FGameplayAbilityTargetData_RangedFireTarget>(Data);
}

void UKestruneGASFunctionLibrary::AddTargetDataHandle(FGameplayEventData& EventData,
                                                      const FGameplayAbilityTargetDataHandle& TargetDataHandle) {
  // Entries go behind those the event already has. Since the getters stop at the first match,
  // climb data already in the event wins over climb data appended here.
  for (const FInstancedStruct& Entry : TargetDataHandle.Data) EventData.TargetData.Data.push_back(Entry);
}

// ---- Unpacking ----

bool UKestruneGASFunctionLibrary::TryGetClimbTargetByHandle(const FGameplayAbilityTargetDataHandle& TargetDataHandle,
                                                            FGameplayAbilityTargetData_ClimbData& OutData) {
  // FindFirst deduces the wanted kind from the type of the output parameter, here and in the
  // getters below, so that type alone decides which entry is found.
  return FindFirst(TargetDataHandle, OutData);
}
bool UKestruneGASFunctionLibrary::TryGetInteractableDataByHandle(const FGameplayAbilityTargetDataHandle& TargetDataHandle,
                                                                 FGameplayAbilityTargetData_InteractableData& OutInteractableTarget) {
  return FindFirst(TargetDataHandle, OutInteractableTarget);
}
bool UKestruneGASFunctionLibrary::TryGetRangedFireTargetByHandle(const FGameplayAbilityTargetDataHandle& TargetDataHandle,
                                                                 FGameplayAbilityTargetData_RangedFireTarget& OutLocationInfo) {
  return FindFirst(TargetDataHandle, OutLocationInfo);
}
bool UKestruneGASFunctionLibrary::TryGetTargetingClimbData(const FGameplayEventData& EventData,
                                                           FGameplayAbilityTargetData_ClimbData& OutClimbData) {
  // The event variants run the same search over the target data carried by the event.
  return FindFirst(EventData.TargetData, OutClimbData);
}
bool UKestruneGASFunctionLibrary::TryGetTargetingInteractableData(const FGameplayEventData& EventData,
                                                                  FGameplayAbilityTargetData_InteractableData& OutInteractableTarget) {
  return FindFirst(EventData.TargetData, OutInteractableTarget);
}
bool UKestruneGASFunctionLibrary::TryGetTargetingInventoryItemTarget(
    const FGameplayEventData& EventData, FGameplayAbilityTargetData_InventoryItemTarget& OutInventoryItemTarget) {
  return FindFirst(EventData.TargetData, OutInventoryItemTarget);
}
bool UKestruneGASFunctionLibrary::TryGetTargetingRangedFireTarget(
    const FGameplayEventData& EventData, FGameplayAbilityTargetData_RangedFireTarget& OutInventoryItemTarget) {
  // Looks for ranged-fire entries, as the parameter's type says, whatever its name suggests.
  return FindFirst(EventData.TargetData, OutInventoryItemTarget);
}
bool UKestruneGASFunctionLibrary::TryGetTargetingLocationInfo(const FGameplayEventData& EventData,
                                                              FGameplayAbilityTargetData_LocationInfo& OutLocationInfo) {
  // Found into a local first, because only the two locations are handed on: any other field of
  // OutLocationInfo keeps the caller's value.
  FGameplayAbilityTargetData_LocationInfo Found;
  if (!FindFirst(EventData.TargetData, Found)) return false;
  OutLocationInfo.SourceLocation = Found.SourceLocation;
  OutLocationInfo.TargetLocation = Found.TargetLocation;
  return true;
}

// ---- Effects and attributes ----

bool UKestruneGASFunctionLibrary::DoesGameplayEffectModifyAttribute(const UGameplayEffect* GameplayEffect,
                                                                    const FGameplayAttribute& Attribute) {
  // Null is logged as a caller's mistake and then answered like an effect that does not touch the
  // attribute.
  if (!GameplayEffect) {
    UE_LOG(LogKestruneGASLibrary, Error, "%s Passed a null GameplayEffect",
           "UKestruneGASFunctionLibrary::DoesGameplayEffectModifyAttribute");
    return false;
  }
  // Only the modifier list is searched, so a change the effect makes by other means is not
  // reported.
  for (const FGameplayModifierInfo& Modifier : GameplayEffect->Modifiers) {
    if (Modifier.Attribute == Attribute) return true;
  }
  return false;
}

TArray<FActiveGameplayEffectHandle> UKestruneGASFunctionLibrary::GetActiveGEHandlesWithEqualClassAndLevel(
    const UAbilitySystemComponent* AbilitySystemComponent, const FActiveGameplayEffectHandle& ActiveGEHandleToCompare) {
  static constexpr const char* Function = "UKestruneGASFunctionLibrary::GetActiveGEHandlesWithEqualClassAndLevel";
  TArray<FActiveGameplayEffectHandle> Result;
  if (!AbilitySystemComponent) {
    UE_LOG(LogKestruneGASLibrary, Error, "%s Passed a null AbilitySystemComponent", Function);
    return Result;
  }
  // The handle is resolved to its record first, since the definition and level to compare with are
  // stored there and not in the handle.
  const FActiveGameplayEffect* Compared = FindActive(AbilitySystemComponent, ActiveGEHandleToCompare);
  if (!Compared || !Compared->Spec.Def) {
    UE_LOG(LogKestruneGASLibrary, Error, "%s The def of the GE spec to compare was null", Function);
    return Result;
  }
  for (const FActiveGameplayEffect& Effect : AbilitySystemComponent->GetActiveGameplayEffects()) {
    // The compared effect would match itself, so it is left out. If it is level 3 and the
    // component also has the same definition at levels 3 and 2, the result holds one handle, that
    // of the other level 3 effect.
    if (Effect.Handle == ActiveGEHandleToCompare) continue;
    if (Effect.Spec.Def == Compared->Spec.Def && Effect.Spec.Level == Compared->Spec.Level) Result.push_back(Effect.Handle);
  }
  return Result;
}

bool UKestruneGASFunctionLibrary::FindGameplayEffectSpecFromGEHandle(const FActiveGameplayEffectHandle& ActiveGameplayEffectHandle,
                                                                     FGameplayEffectSpec& Spec, bool bIncludeInhibited) {
  const UAbilitySystemComponent* ASC = ActiveGameplayEffectHandle.GetOwningAbilitySystemComponent();
  // The handle names its own component, which may be gone or on its way out by now; IsValid
  // rejects both before the lookup.
  const FActiveGameplayEffect* Effect = IsValid(ASC) ? FindActive(ASC, ActiveGameplayEffectHandle) : nullptr;
  // An inhibited effect is still active but currently switched off, so it counts as not found
  // unless the caller asks for it. Spec is untouched on false.
  if (!Effect || (Effect->bIsInhibited && !bIncludeInhibited)) return false;
  Spec = Effect->Spec;
  return true;
}

std::optional<float> UKestruneGASFunctionLibrary::GetActiveGameplayEffectLevel(FActiveGameplayEffectHandle ActiveHandle) {
  const UAbilitySystemComponent* ASC = ActiveHandle.GetOwningAbilitySystemComponent();
  const FActiveGameplayEffect* Effect = IsValid(ASC) ? FindActive(ASC, ActiveHandle) : nullptr;
  // An empty optional keeps a vanished effect apart from one whose level is 0. Inhibited effects
  // are not filtered here, unlike in FindGameplayEffectSpecFromGEHandle.
  if (!Effect) return std::nullopt;
  return Effect->Spec.GetLevel();
}

void UKestruneGASFunctionLibrary::GetAllActiveGameplayEffectSpecs(const UAbilitySystemComponent* AbilitySystemComponent,
                                                                  TArray<FGameplayEffectSpec>& OutSpecCopies) {
  if (!AbilitySystemComponent) {
    UE_LOG(LogKestruneGASLibrary, Error, "%s Passed a null AbilitySystemComponent",
           "UKestruneGASFunctionLibrary::GetAllActiveGameplayEffectSpecs");
    return;
  }
  // Appends without clearing, so specs already in the array stay in front and a second call with
  // the same array adds them again. Inhibited effects are included.
  for (const FActiveGameplayEffect& Effect : AbilitySystemComponent->GetActiveGameplayEffects()) {
    OutSpecCopies.push_back(Effect.Spec);
  }
}

std::optional<FGameplayEffectSpec> UKestruneGASFunctionLibrary::GetGameplayEffectSpecFromActiveEffectSpecHandle(
    const UAbilitySystemComponent* AbilitySystemComponent, const FActiveGameplayEffectHandle& ActiveGameplayEffectHandle) {
  if (!AbilitySystemComponent) {
    UE_LOG(LogKestruneGASLibrary, Error,
           "GetGameplayEffectSpecHandleFromActiveEffectSpecHandle() called with an invalid Ability System Component");
    return std::nullopt;
  }
  const FActiveGameplayEffect* Effect = FindActive(AbilitySystemComponent, ActiveGameplayEffectHandle);
  // A handle that finds nothing is an ordinary outcome, as effects expire, and is not logged; only
  // the null component above is.
  if (!Effect) return std::nullopt;
  // Returned by value, so the caller's spec outlives the effect and changes to it do not reach the
  // component.
  return Effect->Spec;
}

bool UKestruneGASFunctionLibrary::HasDuration(const UGameplayEffect* GameplayEffect) {
  // True for effects with a limited duration only: instant and infinite ones give false, as does
  // null.
  return GameplayEffect && GameplayEffect->DurationPolicy == EGameplayEffectDurationType::HasDuration;
}

float UKestruneGASFunctionLibrary::GetMontageSectionLength(const UAnimMontage* Montage, FName MontageSectionName) {
  if (!Montage) return -1.f;
  const int32 Index = Montage->GetSectionIndex(MontageSectionName);
  // An unknown section must be caught before the length is asked for, as INDEX_NONE is no usable
  // index. It shares the result -1 with a null montage, which leaves 0 free to be a real length.
  return Index == INDEX_NONE ? -1.f : Montage->GetSectionLength(Index);
}

void UKestruneGASFunctionLibrary::ResetAttributesBaseToDefaultValue(UKestruneAbilitySystemComponent* AbilitySystemComponent) {
  if (!AbilitySystemComponent) return;
  // A copy: the list is not changed here, but overriding an attribute may run listeners that do.
  const TArray<TObjectPtr<UAttributeSet>> Sets = AbilitySystemComponent->GetSpawnedAttributes();
  for (const TObjectPtr<UAttributeSet>& Set : Sets) {
    const UAttributeSet* Raw = Set.Get();
    if (!IsValid(Raw)) continue;
    // The class default object still holds the values the attributes were declared with, so it
    // serves as the source for the reset.
    const UObject* Defaults = Raw->GetClass()->GetDefaultObject();
    for (FProperty* Property : Raw->GetClass()->GetAllProperties()) {
      const auto* StructProperty = CastField<FStructProperty>(Property);
      // Attributes are found by reflection: a property counts when it is a struct of
      // FGameplayAttributeData or a child of it. Plain floats and other members of the set are
      // left alone.
      if (!StructProperty || !StructProperty->Struct || !StructProperty->Struct->IsChildOf(FGameplayAttributeData::StaticStruct())) {
        continue;
      }
      // The property describes a place within the class, so it can be applied to the default
      // object here and to the live set through the component below.
      const float Base = Property->ContainerPtrToValuePtr<FGameplayAttributeData>(Defaults)->GetBaseValue();
      // Override replaces the value instead of adding to it: with a default base of 100 and a
      // present base of 40, the result is 100, not 140. Going through the component rather than
      // writing the field lets it handle the change like any other.
      AbilitySystemComponent->ApplyModToAttribute(FGameplayAttribute(Property), EGameplayModOp::Override, Base);
    }
  }
}

void UKestruneGASFunctionLibrary::RequestAllGameplayTags(FGameplayTagContainer& TagContainer, bool OnlyIncludeDictionaryTags) {
  UGameplayTagsManager::Get().RequestAllGameplayTags(TagContainer, OnlyIncludeDictionaryTags);
}

// ---- Tags on any object ----

FGameplayTagContainer UKestruneGASFunctionLibrary::GetOwnedGameplayTags(UObject* Object) { return OwnedTagsOf(Object); }

bool UKestruneGASFunctionLibrary::HasMatchingGameplayTag(UObject* Object, FGameplayTag TagToCheck) {
  // HasTag also accepts a more specific owned tag: an object with A.B passes a check for A, but
  // one with only A fails a check for A.B.
  return TagToCheck.IsValid() && OwnedTagsOf(Object).HasTag(TagToCheck);
}
bool UKestruneGASFunctionLibrary::HasExactMatchingGameplayTag(UObject* Object, FGameplayTag TagToCheck) {
  // Here A.B passes for A.B alone; the parent A, which HasMatchingGameplayTag would accept, does
  // not count.
  return TagToCheck.IsValid() && OwnedTagsOf(Object).HasTagExact(TagToCheck);
}
bool UKestruneGASFunctionLibrary::HasAnyMatchingGameplayTags(UObject* Object, const FGameplayTagContainer& TagContainer) {
  // With nothing to look for no tag can match, so an empty container gives false without the
  // object being asked.
  return !TagContainer.IsEmpty() && OwnedTagsOf(Object).HasAny(TagContainer);
}
bool UKestruneGASFunctionLibrary::HasAnyExactMatchingGameplayTags(UObject* Object, const FGameplayTagContainer& TagContainer) {
  return !TagContainer.IsEmpty() && OwnedTagsOf(Object).HasAnyExact(TagContainer);
}
bool UKestruneGASFunctionLibrary::HasAllMatchingGameplayTags(UObject* Object, const FGameplayTagContainer& TagContainer) {
  // The empty case is the reverse of the two tests above: nothing is required, so the answer is
  // true, even for a null object.
  return TagContainer.IsEmpty() || OwnedTagsOf(Object).HasAll(TagContainer);
}

bool UKestruneGASFunctionLibrary::IsBlockedByTag(AActor* Actor, FGameplayTag Tag) {
  if (!IsValid(Actor)) return false;
  // Tag user data, when the actor has it, decides alone: if its blocking tags do not match, the
  // answer is false and the ability system is not consulted.
  if (const UKestruneTagAssetUserData* UserData = UKestruneAssetUserDataBlueprintFunctionLibrary::GetTagAssetUserData(Actor)) {
    return Tag.IsValid() && UserData->BlockingTags.HasTag(Tag);
  }
  const UAbilitySystemComponent* ASC = GetAbilitySystemComponentFromActor(Actor);
  // Without an ability system the actor's own tags stand in: owning the tag, or a child of it,
  // counts as being blocked by it.
  if (!ASC) {
    const auto* Interface = Cast<IGameplayTagAssetInterface>(Actor);
    return Interface && Interface->HasMatchingGameplayTag(Tag);
  }
  // The first test asks the component's own blocking rule. The second adds the other direction:
  // with A.B blocked, a query for the parent A is reported as blocked too. The validity check
  // guards only this second test.
  return ASC->AreAbilityTagsBlocked(FGameplayTagContainer(Tag)) ||
         (Tag.IsValid() && ASC->GetBlockedAbilityTags().GetExplicitGameplayTags().HasTag(Tag));
}
