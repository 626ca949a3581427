/*
 * Answers two queries about a resource actor, the gameplay tags it owns and the box that bounds
 * it, and lets a script class take part in both. Whether a script supplies the box is settled once
 * in PostInitProperties, and the const query afterwards only reads that flag.
 */
#include "KestruneGame/ResourceSpawners/KestruneResourceSpawnerActor.h"

#include "Object/Reflection.h"
#include "World/PrimitiveComponent.h"

QD_IMPLEMENT_CLASS(AKestruneResourceSpawnerActor, KestruneGame) {
  QD_PROPERTY(R, OwnedAssetTags, CPF_Edit | CPF_BlueprintVisible);
  QD_FUNCTION(R, ReceiveGetComponentBoundingBox, FUNC_Native | FUNC_Event | FUNC_BlueprintEvent | FUNC_Const,
              {"bNonColliding", "bIncludeFromChildActors"});
}

AKestruneResourceSpawnerActor::AKestruneResourceSpawnerActor() {
  SetReplicates(true);
  PrimaryActorTick.bCanEverTick = false;
}

void AKestruneResourceSpawnerActor::PostInitProperties() {
  Super::PostInitProperties();
  // A script class that registers its own ReceiveGetComponentBoundingBox answers the query.
  const UFunction* Event = GetClass()->FindFunctionByName(FName("ReceiveGetComponentBoundingBox"));
  // The lookup also finds the event this class registers itself, so a hit alone proves nothing;
  // the function has to belong to another class.
  bScriptBoundingBox = IsValid(Event) && Event->GetOuterUClass() != AKestruneResourceSpawnerActor::StaticClass();
}

void AKestruneResourceSpawnerActor::GetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const {
  OnGetOwnedGameplayTags(TagContainer);
  for (const FGameplayTag& Tag : OwnedAssetTags.GetGameplayTagArray()) {
    // HasTag also matches parents: with A.B already held, an owned A is skipped, but with only A
    // held, A.B is still added.
    if (!TagContainer.HasTag(Tag)) TagContainer.AddTag(Tag);
  }
}

FBox AKestruneResourceSpawnerActor::GetComponentsBoundingBox(bool bNonColliding, bool bIncludeFromChildActors) const {
  if (bScriptBoundingBox) return ReceiveGetComponentBoundingBox(bNonColliding, bIncludeFromChildActors);
  // Components carry no extent of their own here: the box spans their registered locations.
  FBox Box(ForceInit);
  TArray<UPrimitiveComponent*> Primitives;
  GetComponents(Primitives, bIncludeFromChildActors);
  for (const UPrimitiveComponent* Primitive : Primitives) {
    if (!IsValid(Primitive) || !Primitive->IsRegistered()) continue;
    if (!bNonColliding && !Primitive->IsCollisionEnabled()) continue;
    // The first point turns the empty box into a valid one of zero size and later points stretch
    // it; with no point the result stays invalid.
    Box += Primitive->GetComponentLocation();
  }
  return Box;
}
