#include "BtRuntimeSubsystem.h"

#include <algorithm>

#include "BtContext.h"
#include "BtDefinition.h"
#include "BtInstance.h"
#include "Core/Threading.h"
#include "Object/Reflection.h"
#include "QD_BtComponent.h"
#include "World/Engine.h"
#include "World/World.h"

UBtRuntimeSubsystem* UBtRuntimeSubsystem::Get() {
  return GEngine ? GEngine->GetEngineSubsystem<UBtRuntimeSubsystem>() : nullptr;
}

void UBtRuntimeSubsystem::Deinitialize() {
  Definitions.clear();
  Components.clear();
  Retired.clear();
}

UBtDefinition* UBtRuntimeSubsystem::GetDefinition(UClass* FactoryClass, FString& OutError) {
  if (!FactoryClass || !FactoryClass->IsChildOf(UBtDefinitionFactory::StaticClass()) ||
      !QDBehaviorTree::IsConcreteClass(FactoryClass)) {
    OutError = "A concrete definition factory is required.";
    return nullptr;
  }
  auto It = Definitions.find(FactoryClass);
  if (It != Definitions.end() && It->second) return It->second;
  if (BuildingFactories.count(FactoryClass)) {
    OutError = "Recursive definition factory invocation.";
    return nullptr;
  }
  BuildingFactories.insert(FactoryClass);
  UBtDefinition* Result = static_cast<UBtDefinitionFactory*>(FactoryClass->GetDefaultObject())->Build();
  BuildingFactories.erase(FactoryClass);
  if (!Result || !IsValid(Result)) {
    OutError = "Definition factory returned null.";
    return nullptr;
  }
  if (!Result->IsCompiled()) {
    OutError = Result->GetLastError();
    return nullptr;
  }
  Definitions[FactoryClass] = Result;
  return Result;
}

void UBtRuntimeSubsystem::InvalidateDefinitions() {
  Definitions.clear();
  const TArray<TWeakObjectPtr<UQD_BtComponent>> Live = Components;
  for (const TWeakObjectPtr<UQD_BtComponent>& Weak : Live) {
    if (UQD_BtComponent* Component = Weak.Get()) Component->RebuildDefinition();
  }
}

void UBtRuntimeSubsystem::RegisterComponent(UQD_BtComponent* Component) {
  for (const TWeakObjectPtr<UQD_BtComponent>& Weak : Components) {
    if (Weak.Get() == Component) return;
  }
  Components.push_back(Component);
}

void UBtRuntimeSubsystem::UnregisterComponent(UQD_BtComponent* Component) {
  Components.erase(std::remove_if(Components.begin(), Components.end(),
                                  [Component](const TWeakObjectPtr<UQD_BtComponent>& W) { return W.Get() == Component; }),
                   Components.end());
}

void UBtRuntimeSubsystem::Retire(UBtInstance* Instance) {
  if (Instance) Retired.push_back(Instance);
}

bool UBtRuntimeSubsystem::HasBusyRetiredInstanceFor(const UObject* Owner) const {
  for (const TObjectPtr<UBtInstance>& Entry : Retired) {
    UBtInstance* Instance = Entry.Get();
    if (!Instance) continue;
    UBtContext* Context = Instance->GetContext();
    if (!Context || Context->Owner.Get() != Owner) continue;
    if (Instance->HasActiveWork() || Instance->IsTicking() || Instance->IsInitializing()) return true;
  }
  return false;
}

bool UBtRuntimeSubsystem::IsTickable() const { return !HasAnyFlags(RF_ClassDefaultObject) && !Retired.empty(); }

void UBtRuntimeSubsystem::Tick(float DeltaTime) {
  if (bTickingRetired || !IsInGameThread()) return;
  bTickingRetired = true;
  for (int32 Index = Num(Retired) - 1; Index >= 0; --Index) {
    if (Index >= Num(Retired)) continue;
    UBtInstance* Instance = Retired[Index].Get();
    if (!Instance) {
      Retired.erase(Retired.begin() + Index);
      continue;
    }
    if (Instance->IsTicking() || Instance->IsInitializing()) continue;
    UBtContext* Context = Instance->GetContext();
    UWorld* World = Context ? Context->GetWorld() : nullptr;
    double Elapsed = World ? (World->IsPaused() ? 0.0 : static_cast<double>(World->GetDeltaSeconds()))
                           : std::max(0.0, static_cast<double>(DeltaTime));
    Instance->Tick(Elapsed);
    // A cancellation that timed out will never be acknowledged: give its work up.
    if (Instance->HasTimedOutCancellation()) Instance->AbandonTimedOutWork();
    if (Instance->HasActiveWork()) continue;
    Instance->Reset();
    Retired.erase(Retired.begin() + Index);
  }
  Components.erase(std::remove_if(Components.begin(), Components.end(),
                                  [](const TWeakObjectPtr<UQD_BtComponent>& W) { return !W.Get(); }),
                   Components.end());
  bTickingRetired = false;
}

QD_IMPLEMENT_CLASS(UBtRuntimeSubsystem, QDBehaviorTree) {
  R.Property("Definitions", &UBtRuntimeSubsystem::Definitions);
  R.Property("Retired", &UBtRuntimeSubsystem::Retired);
  R.Property("Components", &UBtRuntimeSubsystem::Components);
  R.Function("InvalidateDefinitions", &UBtRuntimeSubsystem::InvalidateDefinitions);
  R.Function("GetPendingCleanupCount", &UBtRuntimeSubsystem::GetPendingCleanupCount);
}
