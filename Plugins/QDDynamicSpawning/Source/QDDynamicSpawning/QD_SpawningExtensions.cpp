/*
 * Registers the extension types with reflection and holds the rules shared by budget scaling,
 * spawn conditions, point resolvers and spawn handlers. Scalers and conditions decide once, when
 * their properties are initialised, whether a script event replaces the native method; the
 * Evaluate methods then only read that flag. The resolver subsystem fills its tag map at begin
 * play, while the handler subsystem creates handlers on first request. A handler reports its actor
 * through NotifyActorSpawned, which hands control back to whoever filled in the request.
 */
#include "QD_SpawningExtensions.h"

#include <cmath>

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "QD_DynamicSpawningLog.h"
#include "QD_ProximitySpawnManager.h"
#include "QD_SpawningSettings.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_BudgetScaleContext, QDDynamicSpawning) {
  constexpr EPropertyFlags Read = CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  QD_PROPERTY(R, Cell, Read);
  QD_PROPERTY(R, ActorTypeSettings, Read);
  QD_PROPERTY(R, ArchetypeSettings, Read);
  QD_PROPERTY(R, World, Read);
  QD_PROPERTY(R, PlayersInCell, Read);
  QD_PROPERTY(R, TotalPlayers, Read);
}

QD_IMPLEMENT_STRUCT(FQD_SpawnConditionEvaluationContext, QDDynamicSpawning) {
  constexpr EPropertyFlags Read = CPF_Transient | CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  QD_PROPERTY(R, SpawnLocation, Read);
  QD_PROPERTY(R, ArchetypeSettings, Read);
  QD_PROPERTY(R, ActorController, Read);
}

// OnSpawned is a std::function and is not registered, so reflection and scripts see the request
// without its completion callback.
QD_IMPLEMENT_STRUCT(FQD_ActorSpawnRequest, QDDynamicSpawning) {
  constexpr EPropertyFlags Read = CPF_Transient | CPF_BlueprintVisible | CPF_BlueprintReadOnly;
  QD_PROPERTY(R, ActorArchetypeSettings, Read);
  QD_PROPERTY(R, SpawnLocation, Read);
  QD_PROPERTY(R, BudgetEntryHandle, Read);
  QD_PROPERTY(R, BudgetEntry, Read);
}

QD_IMPLEMENT_CLASS(UQD_ActorBudgetProvider, QDDynamicSpawning) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UQD_SpawnPointResolver, QDDynamicSpawning) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UQD_ActorSpawnHandler, QDDynamicSpawning) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UQD_BudgetScaler, QDDynamicSpawning) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UQD_SpawnCondition, QDDynamicSpawning) { R.ClassFlags(CLASS_Abstract); }
QD_IMPLEMENT_CLASS(UQD_SpawnConditionCollection, QDDynamicSpawning) {
  R.ClassFlags(CLASS_Abstract);
  QD_PROPERTY(R, SpawnConditions, CPF_Edit | CPF_InstancedReference);
}
QD_IMPLEMENT_CLASS(UQD_SpatialSpawnResolverSubsystem, QDDynamicSpawning) {
  QD_PROPERTY(R, ResolversByTag, CPF_Transient);
}
QD_IMPLEMENT_CLASS(UQD_SpawnActorHandlerWorldSubsystem, QDDynamicSpawning) {
  // Only HandlerObjects is registered. ActorSpawnHandlers holds raw pointers that reflection does
  // not see, so a handler must be in both containers.
  QD_PROPERTY(R, HandlerObjects, CPF_Transient);
}

namespace QD_DynamicSpawning {
bool ClassImplementsEvent(const UClass* Class, const UClass* Base, const char* Name) {
  if (!Class) return false;
  const UFunction* Function = Class->FindFunctionByName(FName(Name));
  // The lookup also finds inherited functions, so finding one is not enough: its owner must differ
  // from Base. A subclass of a class that registered the event therefore counts as implementing it
  // too.
  return IsValid(Function) && Function->GetOuterUClass() != Base;
}

TArray<UClass*> GetInstantiableDerivedClasses(const UClass* Base) {
  TArray<UClass*> Derived;
  GetDerivedClasses(Base, Derived, /*bRecursive=*/true);
  std::erase_if(Derived, [](const UClass* Class) {
    return !Class || Class->HasAnyClassFlags(CLASS_Abstract | CLASS_Deprecated) || !Class->CanBeInstantiated();
  });
  return Derived;
}

bool IsServerGameWorld(const UObject* Outer) {
  const UWorld* World = Outer ? Outer->GetWorld() : nullptr;
  return World && !World->bIsTearingDown && World->IsGameWorld() && World->GetNetMode() != NM_Client;
}

float ComputeBudgetScale(const UQD_ActorArchetypeSettings* Archetype, const FQD_BudgetScaleContext& Context) {
  float Scale = 1.0f;
  if (!Archetype) return Scale;
  for (const TObjectPtr<UQD_BudgetScaler>& Scaler : Archetype->BudgetScalers) {
    // Factors multiply: 1.5 and 0.5 give 0.75, and a single 0 makes the whole product 0. An empty
    // list or a null archetype leaves 1.0.
    if (IsValid(Scaler.Get())) Scale *= Scaler->EvaluateScale(Context);
  }
  return Scale;
}

int32 ComputeDesiredBudget(int32 MaxBudget, float Scale) {
  // A MaxBudget of 5 at scale 0.5 gives 2.5, then 3.0 after the addition, so 3. At scale 0.25 it
  // is 1.25, then 1.75, so 1.
  const double Wanted = std::floor(static_cast<double>(static_cast<float>(MaxBudget) * Scale) + 0.5);
  // Written as a negated comparison so that NaN also ends up here. A zero or negative product
  // gives 1 as well, so scaling alone cannot empty an entry.
  if (!(Wanted >= 1.0)) return 1;
  // Converting a double beyond the int32 range is undefined, so large products are capped before
  // the cast.
  return Wanted >= 2147483647.0 ? 2147483647 : static_cast<int32>(Wanted);
}
}  // namespace QD_DynamicSpawning

void UQD_ActorSpawnHandler::NotifyActorSpawned(const FQD_ActorSpawnRequest& Request, AActor* Actor) {
  // The event receives this copy, while the completion is taken from Request itself.
  const FQD_ActorSpawnRequest Copy = Request;
  ReceiveActorSpawned(Copy, Actor);
  // Calling an empty std::function throws, so a request without a completion is allowed and ends
  // after the event. Actor is passed on as received, null included.
  if (Request.OnSpawned) Request.OnSpawned(Actor);
}

void UQD_BudgetScaler::PostInitProperties() {
  Super::PostInitProperties();
  // GetClass() is the object's most derived class, so the answer fits each subclass. Until this
  // has run the flag is false and EvaluateScale takes the native path.
  bHasScriptImplementation =
      QD_DynamicSpawning::ClassImplementsEvent(GetClass(), UQD_BudgetScaler::StaticClass(), "ReceiveOnGetScale");
}

float UQD_BudgetScaler::EvaluateScale(const FQD_BudgetScaleContext& Context) const {
  return bHasScriptImplementation ? ReceiveOnGetScale(Context) : GetScale(Context);
}

void UQD_SpawnCondition::PostInitProperties() {
  Super::PostInitProperties();
  bHasScriptImplementation = QD_DynamicSpawning::ClassImplementsEvent(GetClass(), UQD_SpawnCondition::StaticClass(),
                                                                      "ReceiveOnEvaluateCondition");
}

bool UQD_SpawnCondition::EvaluateCondition(const FQD_SpawnConditionEvaluationContext& Context) const {
  return bHasScriptImplementation ? ReceiveOnEvaluateCondition(Context) : EvaluateConditionNative(Context);
}

bool UQD_SpawnConditionCollection::EvaluateConditionNative(const FQD_SpawnConditionEvaluationContext& Context) const {
  bool bAllPassed = true;
  for (const TObjectPtr<UQD_SpawnCondition>& Condition : SpawnConditions) {
    if (!IsValid(Condition.Get())) continue;
    // The call stands left of && on purpose: swapped, a first failure would short-circuit and the
    // later conditions would not run. Going through EvaluateCondition lets script events and
    // nested collections take part. An empty list passes.
    bAllPassed = Condition->EvaluateCondition(Context) && bAllPassed;
  }
  return bAllPassed;
}

bool UQD_SpatialSpawnResolverSubsystem::ShouldCreateSubsystem(UObject* Outer) const {
  return QD_DynamicSpawning::IsServerGameWorld(Outer);
}

void UQD_SpatialSpawnResolverSubsystem::OnWorldBeginPlay(UWorld& InWorld) {
  Super::OnWorldBeginPlay(InWorld);
  for (UClass* Class : QD_DynamicSpawning::GetInstantiableDerivedClasses(UQD_SpawnPointResolver::StaticClass())) {
    Class->GetDefaultObject(true);
    auto* Resolver = NewObject<UQD_SpawnPointResolver>(this, Class);
    if (!Resolver) continue;
    // The tag is read from the new instance, so a class must set it among its defaults. When two
    // classes share a tag, the one listed later replaces the earlier.
    ResolversByTag[Resolver->ProviderTag] = Resolver;
  }
}

UQD_SpawnPointResolver* UQD_SpatialSpawnResolverSubsystem::FindResolver(const FGameplayTag& ProviderTag) const {
  // Uses find because operator[] would insert an entry for an unknown tag. Before begin play the
  // map is empty and every tag gives null.
  const auto Found = ResolversByTag.find(ProviderTag);
  return Found != ResolversByTag.end() ? Found->second.Get() : nullptr;
}

UQD_ActorSpawnHandler* UQD_SpawnActorHandlerWorldSubsystem::GetOrCreateHandler(
    const UQD_ActorArchetypeSettings* ArchetypeSettings) {
  UClass* HandlerClass = ArchetypeSettings ? ArchetypeSettings->SpawnHandler.Get() : nullptr;
  if (!HandlerClass || !HandlerClass->IsChildOf(UQD_ActorSpawnHandler::StaticClass()) ||
      !HandlerClass->CanBeInstantiated()) {
    UE_LOG(LogQD_SpawnActorHandlerWorldSubsystem, Warning, "Archetype %s names no usable spawn handler class.",
           ArchetypeSettings ? *ArchetypeSettings->GetClass()->GetName() : "None");
    return nullptr;
  }
  const UObject* Defaults = HandlerClass->GetDefaultObject(true);
  // Archetypes naming the same class share one default object and hence one handler. An entry that
  // is no longer valid falls through and is replaced under the same key.
  if (const auto Found = ActorSpawnHandlers.find(Defaults); Found != ActorSpawnHandlers.end() && IsValid(Found->second)) {
    return Found->second;
  }
  auto* Handler = NewObject<UQD_ActorSpawnHandler>(this, HandlerClass);
  HandlerObjects.push_back(Handler);
  ActorSpawnHandlers[Defaults] = Handler;
  return Handler;
}
