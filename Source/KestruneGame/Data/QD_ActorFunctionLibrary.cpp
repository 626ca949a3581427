/*
 * Sorts a list of actors by how far their root components lie from a reference actor.
 */
#include "KestruneGame/Data/QD_ActorFunctionLibrary.h"

#include "Core/IntroSort.h"
#include "Framework/AssetManager.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Data/KestruneTagAssetUserData.h"
#include "KestruneGame/Data/KestruneAssetUserDataBlueprintFunctionLibrary.h"
#include "KestruneGame/Data/QD_AnimationFunctionLibrary.h"
#include "KestruneGame/Data/QD_AssetManagerFunctionLibrary.h"
#include "KestruneGame/Data/QD_AssetUserDataFunctionLibrary.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/CollisionTypes.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"

QD_IMPLEMENT_CLASS(UQD_ActorFunctionLibrary, KestruneGame) { R.ClassFlags(CLASS_Abstract); }

// ---- Actors ----

void UQD_ActorFunctionLibrary::OrderByDistance(AActor* Actor, TArray<AActor*>& Actors) {
  // Null entries are allowed in the list: like actors without a root, they are placed at the
  // origin and sorted by its distance.
  auto RootLocation = [](const AActor* A) {
    const USceneComponent* Root = A ? A->GetRootComponent() : nullptr;
    return Root ? Root->GetComponentLocation() : FVector::ZeroVector;
  };
  if (!Actor || Actors.size() < 2) return;  // without a reference every distance is 0
  const FVector From = RootLocation(Actor);
  // Squared distances give the same order without a square root: 3 and 4 units compare as 9 and
  // 16. The test must stay a strict less-than, since a sort needs equal items to compare false
  // both ways.
  QD::IntroSort(Actors, [&](const AActor* A, const AActor* B) {
    return FVector::DistSquared(From, RootLocation(A)) < FVector::DistSquared(From, RootLocation(B));
  });
}
