/*
 * Finds or creates the game's tag user data on an object, going through TagCarrier to the object
 * that really holds it. The hit lookup reduces a hit result to a static mesh and then uses the
 * same getter, so the tags come from the shared mesh asset and not from the component placed in
 * the level.
 */
#include "KestruneGame/Data/KestruneAssetUserDataBlueprintFunctionLibrary.h"

#include "Core/IntroSort.h"
#include "Framework/AssetManager.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Data/KestruneTagAssetUserData.h"
#include "KestruneGame/Data/CharacterAssetAnimationLibrariesHelpers.h"
#include "KestruneGame/Data/QD_ActorFunctionLibrary.h"
#include "KestruneGame/Data/QD_AnimationFunctionLibrary.h"
#include "KestruneGame/Data/QD_AssetManagerFunctionLibrary.h"
#include "KestruneGame/Data/QD_AssetUserDataFunctionLibrary.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/CollisionTypes.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"

using namespace AssetUserDataLibraries;

QD_IMPLEMENT_CLASS(UKestruneAssetUserDataBlueprintFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  const EFunctionFlags Callable = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable;
  QD_FUNCTION(R, GetTagAssetUserData, Callable,
             {"Object"});
  QD_FUNCTION(R, AddTagAssetUserData, Callable,
             {"Object"});
}  // namespace

UKestruneTagAssetUserData* UKestruneAssetUserDataBlueprintFunctionLibrary::GetTagAssetUserData(UObject* Object) {
  return Cast<UKestruneTagAssetUserData>(
      UQD_AssetUserDataFunctionLibrary::GetAssetUserData(TagCarrier(Object), UKestruneTagAssetUserData::StaticClass()));
}

// Calling it again returns the existing data, so a carrier does not collect duplicates this way.
// Null comes back when the target cannot hold asset user data.
UKestruneTagAssetUserData* UKestruneAssetUserDataBlueprintFunctionLibrary::AddTagAssetUserData(UObject* Object) {
  UObject* Target = TagCarrier(Object);
  auto* Carrier = Cast<IInterface_AssetUserData>(Target);
  if (!Carrier) return nullptr;
  if (UKestruneTagAssetUserData* Existing = GetTagAssetUserData(Target)) return Existing;
  // The carrier is the outer, so the data belongs to it and is saved as part of it.
  auto* UserData = NewObject<UKestruneTagAssetUserData>(Target, NAME_None, RF_Public | RF_Transactional);
  Carrier->AddAssetUserData(UserData);
  return UserData;
}

UKestruneTagAssetUserData* UKestruneAssetUserDataBlueprintFunctionLibrary::GetHitTagUserData(const FHitResult& Hit) {
  UStaticMesh* Mesh = nullptr;
  // A hit static mesh component decides alone, even when it has no mesh. Otherwise the actor's
  // first static mesh component is used, which need not be the part that was hit.
  if (auto* Component = Cast<UStaticMeshComponent>(Hit.GetComponent()); IsValid(Component)) {
    Mesh = Component->GetStaticMesh();
  } else if (AActor* Actor = Hit.GetActor()) {
    if (auto* First = Actor->FindComponentByClass<UStaticMeshComponent>()) Mesh = First->GetStaticMesh();
  }
  return Mesh ? GetTagAssetUserData(Mesh) : nullptr;
}
