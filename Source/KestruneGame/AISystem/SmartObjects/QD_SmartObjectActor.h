#pragma once
// A placed smart object: an actor whose root is the game's smart-object component, so a map
// document can place one and name its definition ("SmartObject": {"Properties": {...}}). The
// forage tree is the activity of the default world's forage bush: the performer forages for
// ForageSeconds, then the activity succeeds.

#include "AI/StateTree.h"
#include "World/Actor.h"

class UQD_SmartObjectComponent;

class AQD_SmartObjectActor : public AActor {
  QD_CLASS(AQD_SmartObjectActor, AActor)
  AQD_SmartObjectActor();
  TObjectPtr<UQD_SmartObjectComponent> SmartObject;
};

struct FQD_StateTree_Forage : TStateTreeTask<FQD_StateTree_Forage> {
  EStateTreeRunStatus Tick(FStateTreeExecutionContext& Context, float DeltaTime) override;
  float ForageSeconds = 4.f;
  float Elapsed = 0.f;
};

class UQD_ForageActivityStateTree : public UStateTree {
  QD_CLASS(UQD_ForageActivityStateTree, UStateTree)
  UQD_ForageActivityStateTree();
};
