/*
 * Owns one activator logic object per world and drives it from the engine's subsystem callbacks.
 * PostInitialize creates and starts the logic, Tick turns console settings and refresh requests
 * into calls on it, and Deinitialize shuts it down.
 */
#include "MeshBlendActivatorSubsystem.h"

#include "MeshBlendProcessor.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UMeshBlendActivatorSubsystem, MeshBlend) {
  QD_PROPERTY(R, MeshBlendActivatorLogic, CPF_Transient);
  QD_PROPERTY(R, CachedCVarMeshBlendEnable, CPF_Transient);
  QD_FUNCTION(R, RefreshActor, FUNC_Native | FUNC_BlueprintCallable,
             {"Actor", "bSoftReset"});
}

QD_IMPLEMENT_CLASS(AMeshBlendActivator, MeshBlend) {}

void UMeshBlendActivatorSubsystem::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(MeshBlendActivatorLogic);
}

UMeshBlendActivatorSubsystem* UMeshBlendActivatorSubsystem::GetInstance(const UObject* WorldContextObject) {
  UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  // Callers must expect null, both for a bad context object and for a world without this
  // subsystem.
  return World ? World->GetSubsystem<UMeshBlendActivatorSubsystem>() : nullptr;
}

void UMeshBlendActivatorSubsystem::RefreshActor(AActor* Actor, bool bSoftReset) {
  if (MeshBlendActivatorLogic) MeshBlendActivatorLogic->RefreshActor(Actor, bSoftReset);
}

void UMeshBlendActivatorSubsystem::PostInitialize() {
  Super::PostInitialize();
  MeshBlendActivatorLogic = NewObject<UMeshBlendActivatorLogic>(this);
  MeshBlendActivatorLogic->ProcessBudget = MeshBlend::GetProcessBudgetSetting();
  MeshBlendActivatorLogic->IsBlendingEnabled = MeshBlend::IsEnabledSetting();
  // Cached so that the first Tick sees no change and starts no needless refresh.
  CachedCVarMeshBlendEnable = MeshBlend::IsEnabledSetting();
  // Without a world the logic stays uninitialized, and its own Tick then does nothing.
  if (UWorld* World = GetWorld()) MeshBlendActivatorLogic->Initialize(World);
}

void UMeshBlendActivatorSubsystem::Deinitialize() {
  if (MeshBlendActivatorLogic) MeshBlendActivatorLogic->Deinitialize();
  Super::Deinitialize();
}

void UMeshBlendActivatorSubsystem::Tick(float DeltaTime) {
  UWorld* World = GetWorld();
  if (!World || !MeshBlendActivatorLogic) return;
  const bool bEnabled = MeshBlend::IsEnabledSetting();
  // Acts only on a change of the setting, so Disable runs once and not on every tick while it is
  // off.
  if (bEnabled != CachedCVarMeshBlendEnable) {
    CachedCVarMeshBlendEnable = bEnabled;
    if (bEnabled) bPendingFullRefresh = true;
    else MeshBlendActivatorLogic->Disable();
  }
  // A refresh requested while disabled keeps its flag and is carried out after blending is enabled
  // again.
  if (!CachedCVarMeshBlendEnable) return;
  if (bPendingFullRefresh) {
    // Cleared first, so that a request made during the refresh isn't lost.
    bPendingFullRefresh = false;
    MeshBlendActivatorLogic->RefreshAll(World, true);
  }
  MeshBlendActivatorLogic->ProcessBudget = MeshBlend::GetProcessBudgetSetting();
  MeshBlendActivatorLogic->Tick(World);
}
