/*
 * Registers the interaction types for reflection, lists the two actors a slot's tree must be
 * given, and finds the objects a tree asks for by class, starting from one actor.
 */
#include "AI/GameplayInteraction.h"

#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/World.h"
#include "World/WorldSubsystem.h"

QD_IMPLEMENT_STRUCT(FGameplayInteractionAbortContext, QDAI) {}
QD_IMPLEMENT_STRUCT(FGameplayInteractionSlotUserData, QDAI) { QD_PROPERTY(R, UserActor); }
QD_IMPLEMENT_CLASS(UGameplayInteractionStateTreeSchema, QDAI) {}

UGameplayInteractionStateTreeSchema::UGameplayInteractionStateTreeSchema() {
  ContextActorClass = AActor::StaticClass();
  SmartObjectActorClass = AActor::StaticClass();
  ContextDataDescs.push_back({FName("Actor"), AActor::StaticClass(), EStateTreeExternalDataRequirement::Required});
  ContextDataDescs.push_back({FName("SmartObjectActor"), AActor::StaticClass(), EStateTreeExternalDataRequirement::Required});
}

bool CollectInteractionExternalData(const AActor* Actor, const TArray<FStateTreeExternalDataDesc>& Descs,
                                    TArray<UObject*>& OutData) {
  UWorld* World = Actor ? Actor->GetWorld() : nullptr;
  // OutData lines up with Descs by index: an entry that can't be resolved stays null, and a null
  // Actor leaves them all null. The result is true either way, so callers have to look at the
  // entries.
  OutData.assign(Descs.size(), nullptr);
  for (int32 I = 0; I < Num(Descs); ++I) {
    UClass* Class = Descs[I].Struct;
    if (!Class || !Actor) continue;
    if (Class->IsChildOf(UWorldSubsystem::StaticClass())) {
      OutData[I] = World ? World->GetSubsystemBase(Class) : nullptr;
    } else if (Actor->IsA(Class)) {
      OutData[I] = const_cast<AActor*>(Actor);
    } else if (Class->IsChildOf(UActorComponent::StaticClass())) {
      OutData[I] = Actor->FindComponentByClass(Class);
    }
  }
  return true;
}
