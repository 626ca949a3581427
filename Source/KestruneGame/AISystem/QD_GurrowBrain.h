#pragma once
// The Gurrow's behaviour tree: walk to a wander point over the navigation grid, forage at a free
// smart object within 15 m (the forage bush), rest, and again.
// The wander point lies 4 to 12 m from where the Gurrow stands, in a direction drawn from a
// stream seeded by its place and the world's time, so a seeded world wanders alike every run.

#include "BtContext.h"
#include "BtProvider.h"

class UQD_GurrowWanderPointProvider : public UBtVectorProvider {
  QD_CLASS(UQD_GurrowWanderPointProvider, UBtVectorProvider)
  bool Evaluate(const FBtProviderContext& Inputs, FVector& OutValue) override;
  double MinDistance = 400.0;
  double MaxDistance = 1200.0;
};

class UQD_GurrowBrainFactory : public UBtDefinitionFactory {
  QD_CLASS(UQD_GurrowBrainFactory, UBtDefinitionFactory)
  UBtDefinition* Build() override;
};
