/*
 * Keeps the objects that supply debug-menu entries and announces changes to the list through
 * OnProvidersChanged. Registering and pruning share one liveness test, so an object that pruning
 * would drop cannot be added in the first place. Neither registering nor unregistering prunes: an
 * entry whose object dies stays listed until PruneProviders is called.
 */
#include "KestruneGame/Debug/QD_DebugMenuSubsystem.h"

#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/ActorComponent.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_STRUCT(FQD_DebugMenuButtonData, KestruneGame) {
  QD_PROPERTY(R, ButtonId, CPF_BlueprintVisible);
  QD_PROPERTY(R, Label, CPF_BlueprintVisible);
}
QD_IMPLEMENT_STRUCT(FQD_DebugMenuData, KestruneGame) {
  QD_PROPERTY(R, Title, CPF_BlueprintVisible);
  QD_PROPERTY(R, Buttons, CPF_BlueprintVisible);
}
QD_IMPLEMENT_CLASS(UQD_DebugMenuProviderInterface, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_DebugMenuSubsystem, KestruneGame) {}

namespace {
bool IsLiveProvider(const TScriptInterface<IQD_DebugMenuProviderInterface>& Provider) {
  const UObject* Object = Provider.GetObject();
  if (!IsValid(Object) || !Provider.GetInterface()) return false;
  if (const auto* Actor = Cast<AActor>(Object); Actor && Actor->IsActorBeingDestroyed()) return false;
  // A component counts as dying as soon as its owning actor does, even while the component itself
  // is still valid. One without an owner passes.
  if (const auto* Component = Cast<UActorComponent>(Object)) {
    const AActor* Owner = Component->GetOwner();
    if (Owner && Owner->IsActorBeingDestroyed()) return false;
  }
  return true;
}
}  // namespace

UQD_DebugMenuSubsystem* UQD_DebugMenuSubsystem::Get(const UObject* WorldContextObject) {
  const UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  // Null when the context object is invalid or has no world, so callers must test the result.
  return World ? UGameInstance::GetSubsystem<UQD_DebugMenuSubsystem>(World->GetGameInstance()) : nullptr;
}

void UQD_DebugMenuSubsystem::RegisterProvider(TScriptInterface<IQD_DebugMenuProviderInterface> Provider) {
  if (!IsLiveProvider(Provider)) return;
  for (const auto& Known : Providers) {
    if (Known == Provider) return;
  }
  Providers.push_back(Provider);
  OnProvidersChanged.Broadcast();
}

void UQD_DebugMenuSubsystem::UnregisterProvider(TScriptInterface<IQD_DebugMenuProviderInterface> Provider) {
  for (auto It = Providers.begin(); It != Providers.end(); ++It) {
    // Entries whose object is gone are never matched here and are left for PruneProviders.
    // Registration keeps entries unique, so removing the first match is enough.
    if (It->GetObject() && *It == Provider) {
      Providers.erase(It);
      OnProvidersChanged.Broadcast();
      return;
    }
  }
}

void UQD_DebugMenuSubsystem::PruneProviders() {
  for (auto It = Providers.begin(); It != Providers.end();) {
    if (IsLiveProvider(*It)) {
      ++It;
      continue;
    }
    It = Providers.erase(It);
    OnProvidersChanged.Broadcast();
  }
}
