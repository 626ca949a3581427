/*
 * Looks up the user data of a given class on an object through the asset user data interface, and
 * registers both entry points as callable from blueprints. GetAssetUserData does the work and the
 * other function forwards to it.
 */
#include "KestruneGame/Data/QD_AssetUserDataFunctionLibrary.h"

#include "Core/IntroSort.h"
#include "Framework/AssetManager.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Data/KestruneTagAssetUserData.h"
#include "KestruneGame/Data/KestruneAssetUserDataBlueprintFunctionLibrary.h"
#include "KestruneGame/Data/QD_ActorFunctionLibrary.h"
#include "KestruneGame/Data/QD_AnimationFunctionLibrary.h"
#include "KestruneGame/Data/QD_AssetManagerFunctionLibrary.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/CollisionTypes.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"

QD_IMPLEMENT_CLASS(UQD_AssetUserDataFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  const EFunctionFlags Callable = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable;
  QD_FUNCTION(R, GetAssetUserData, Callable, {"Object", "Class"});
  QD_FUNCTION(R, GetAssetUserData_NoTypeEnsure,
             Callable, {"Object", "Class"});
}

// ---- Asset user data ----

UAssetUserData* UQD_AssetUserDataFunctionLibrary::GetAssetUserData(UObject* Object, UClass* Class) {
  // The cast gives null for an object that does not implement the interface, and a null class is
  // refused before the carrier is asked, so each of these cases returns null.
  auto* Carrier = Cast<IInterface_AssetUserData>(Object);
  return Carrier && Class ? Carrier->GetAssetUserDataOfClass(Class) : nullptr;
}

// Kept as a separate name because scripts bind to it through the registration above; a change to
// the lookup reaches both names.
UAssetUserData* UQD_AssetUserDataFunctionLibrary::GetAssetUserData_NoTypeEnsure(UObject* Object, UClass* Class) {
  return GetAssetUserData(Object, Class);
}
