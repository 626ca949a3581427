/*
 * Lists a heat source in its world's registry while it is in play, so that the field can find it.
 * The registry holds only a weak pointer and does not keep the source alive; the source in turn
 * reports its own sphere and curve to the garbage collector. Nothing here computes heat.
 */
#include "QD_HeatSourceComponent.h"

#include "Framework/CurveFloat.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Physics/ShapeComponent.h"
#include "QD_HeatFieldSubsystem.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_HeatSourceComponent, QDHeatField) {
  QD_PROPERTY(R, bHeatEnabled, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, Strength, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, Radius, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, SourceSphere, CPF_BlueprintVisible);
  QD_PROPERTY(R, IntensityCurve, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, bLinearIntensity, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, InnerRadiusFraction, CPF_Edit | CPF_BlueprintVisible);
  QD_FUNCTION(R, GetHeatStrength, FUNC_Native | FUNC_BlueprintCallable, {});
}

void UQD_HeatSourceComponent::AddReferencedObjects(FReferenceCollector& Collector) {
  Super::AddReferencedObjects(Collector);
  Collector.AddReferencedObject(SourceSphere);
  Collector.AddReferencedObject(IntensityCurve);
}

void UQD_HeatSourceComponent::BeginPlay() {
  Super::BeginPlay();
  UWorld* World = GetWorld();
  if (!World || World->GetNetMode() == NM_DedicatedServer) return;
  // A world without the registry has no field to feed.
  auto* Subsystem = World->GetSubsystem<UQD_HeatFieldSubsystem>();
  if (!Subsystem) return;
  const TWeakObjectPtr<UQD_HeatSourceComponent> Self(this);
  // The check keeps a source from being listed, and so counted, twice if BeginPlay runs again.
  if (!Contains(Subsystem->Sources, Self)) Subsystem->Sources.push_back(Self);
}

void UQD_HeatSourceComponent::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  if (UWorld* World = GetWorld()) {
    if (auto* Subsystem = World->GetSubsystem<UQD_HeatFieldSubsystem>()) {
      const TWeakObjectPtr<UQD_HeatSourceComponent> Self(this);
      // Erasing does nothing for a source that was never listed, so the early returns in BeginPlay
      // need no flag to match them here.
      std::erase(Subsystem->Sources, Self);
    }
  }
  Super::EndPlay(EndPlayReason);
}
