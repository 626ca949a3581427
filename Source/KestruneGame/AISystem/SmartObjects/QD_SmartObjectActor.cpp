/*
 * Sets up an actor rooted in a smart object component, and a state tree with one timed state that
 * succeeds once enough tick time has added up.
 */
#include "KestruneGame/AISystem/SmartObjects/QD_SmartObjectActor.h"

#include "KestruneGame/AISystem/SmartObjects/QD_SmartObjectComponent.h"
#include "KestruneGame/AISystem/SmartObjects/Tasks/QD_ActivityDefinitionContext.h"
#include "Object/Reflection.h"

QD_IMPLEMENT_CLASS(AQD_SmartObjectActor, KestruneGame) { QD_PROPERTY(R, SmartObject, CPF_Edit | CPF_InstancedReference); }
QD_IMPLEMENT_CLASS(UQD_ForageActivityStateTree, KestruneGame) {}

AQD_SmartObjectActor::AQD_SmartObjectActor() {
  bReplicates = true;
  SmartObject = CreateDefaultSubobject<UQD_SmartObjectComponent>(FName("SmartObject"));
  // The contexts travel as sub-objects of the component, so the component replicates.
  SmartObject->SetIsReplicatedByDefault(true);
  SetRootComponent(SmartObject);
}

EStateTreeRunStatus FQD_StateTree_Forage::Tick(FStateTreeExecutionContext&, float DeltaTime) {
  Elapsed += DeltaTime;
  // Time is checked per tick, so the end can overshoot: with 4 seconds and ticks of 1.5, the third
  // tick succeeds at 4.5.
  return Elapsed >= ForageSeconds ? EStateTreeRunStatus::Succeeded : EStateTreeRunStatus::Running;
}

UQD_ForageActivityStateTree::UQD_ForageActivityStateTree() {
  Schema = CreateDefaultSubobject<UQD_ActivityStateTreeSchema>(FName("Schema"));
  const int32 Forage = AddState(FName("Forage"));
  AddTask(Forage, std::make_shared<FQD_StateTree_Forage>());
  // Compiled last, once the schema, state and task are in place.
  Compile();
}
