/*
 * Totals what the world's PCG components generated, by output pin label, and formats it with the
 * accumulated generation time as one line. CountGeneratedContent picks the components and passes
 * their outputs and managed level instances to the helpers, which add to one shared set of counts.
 * Describe calls it afresh each time, so the figures reflect the moment of the call.
 */
#include "KestruneGame/PCG/QD_PCGGenerationSummary.h"

#include "KestruneGame/PCG/QD_LevelInstanceStreamingData.h"

#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "PCG/PCGComponent.h"
#include "PCG/PCGData.h"
#include "QD_SpatialPointsWorldSubsystem.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_PCGGenerationTimeSubsystem, KestruneGame) {}

UQD_PCGGenerationTimeSubsystem* UQD_PCGGenerationTimeSubsystem::Get(const UObject* WorldContextObject) {
  UWorld* World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  return World ? World->GetSubsystem<UQD_PCGGenerationTimeSubsystem>() : nullptr;
}

namespace {
int64 CountPoints(const FPCGTaggedData& Tagged) {
  // Data other than points counts as zero.
  if (const auto* Points = Cast<UPCGPointData>(Tagged.Data.Get())) return static_cast<int64>(Points->Points.size());
  return 0;
}

void AddLevelInstances(const UPCGComponent& Component, FQD_GeneratedContentCounts& Counts) {
  Component.ForEachManagedResource([&Counts](UPCGManagedResource* Resource) {
    // Resources of other kinds, and those already marked for destruction, are left out.
    if (const auto* Levels = Cast<UQD_PCGManagedLevelInstances>(Resource); Levels && IsValid(Levels)) {
      Counts.LevelInstances += static_cast<int64>(Levels->Levels.size());
    }
  });
}

void AddOutput(const FPCGDataCollection& Output, FQD_GeneratedContentCounts& Counts) {
  for (const FPCGTaggedData& Tagged : Output.TaggedData) {
    const FString Label = Tagged.Pin.ToString();
    const int64 N = CountPoints(Tagged);
    // The pin label alone decides the kind; points on a pin with another label are not counted.
    if (Label == "Stamps") Counts.MicroBiomeStamps += N;
    else if (Label == "Rivers") Counts.RiverPoints += N;
    else if (Label == "Stream") Counts.StreamPoints += N;
    else if (Label == "Resources") Counts.Resources += N;
    else if (Label == "Trees") Counts.Trees += N;
    else if (Label == "Assemblies") Counts.Assemblies += N;
  }
}
}  // namespace

FQD_GeneratedContentCounts QD_PCGGenerationSummary::CountGeneratedContent(UWorld* World) {
  FQD_GeneratedContentCounts Counts;
  if (!World) return Counts;
  for (UPCGComponent* Component : TObjectRange<UPCGComponent>(false)) {
    // The range covers the objects of every world in the process, hence the world test. Local
    // components are skipped because a runtime-managed owner's are visited below and would
    // otherwise count twice.
    if (Component->IsTemplate() || Component->GetWorld() != World || Component->bIsComponentLocal) continue;
    // For a runtime-managed component the content is read from its local components, not from its
    // own output.
    if (Component->IsManagedByRuntimeGenSystem()) {
      for (const UPCGComponent* Local : Component->GetLocalComponents()) {
        AddOutput(Local->GetGeneratedGraphOutput(), Counts);
        AddLevelInstances(*Local, Counts);
      }
    } else {
      AddOutput(Component->GetGeneratedGraphOutput(), Counts);
      AddLevelInstances(*Component, Counts);
    }
  }
  // Spawn areas come from the spatial points subsystem, not from a pin; without it the count stays
  // 0.
  if (const auto* Points = World->GetSubsystem<UQD_SpatialPointsWorldSubsystem>()) Counts.SpawnAreas = Points->GetNumSpatialPoints();
  return Counts;
}

FString QD_PCGGenerationSummary::Describe(UWorld* World) {
  // A null world is accepted and gives a line of zeros, since Get returns null for it too.
  const FQD_GeneratedContentCounts C = CountGeneratedContent(World);
  const UQD_PCGGenerationTimeSubsystem* Time = UQD_PCGGenerationTimeSubsystem::Get(World);
  // The casts make the arguments match %lld on platforms where int64 is a different type from long
  // long.
  return FString::Printf(
      "Generated content: %lld micro-biome stamps, %lld river points, %lld stream points, %lld resources, %lld trees, %lld "
      "assemblies, %lld spawn areas, %lld level instances; generation wall time %.2f seconds.",
      static_cast<long long>(C.MicroBiomeStamps), static_cast<long long>(C.RiverPoints), static_cast<long long>(C.StreamPoints),
      static_cast<long long>(C.Resources), static_cast<long long>(C.Trees), static_cast<long long>(C.Assemblies),
      static_cast<long long>(C.SpawnAreas), static_cast<long long>(C.LevelInstances), Time ? Time->GetGenerationSeconds() : 0.0);
}
