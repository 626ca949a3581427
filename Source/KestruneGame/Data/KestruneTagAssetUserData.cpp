#include "KestruneGame/Data/KestruneTagAssetUserData.h"

#include "Core/IntroSort.h"
#include "Framework/AssetManager.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/FunctionLibraries/KestruneAssetUserDataBlueprintFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ActorFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_AnimationFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_AssetManagerFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_AssetUserDataFunctionLibrary.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/CollisionTypes.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"

QD_IMPLEMENT_CLASS(UKestruneTagAssetUserData, KestruneGame) {
  R.Property("Tags", &UKestruneTagAssetUserData::Tags, CPF_Edit | CPF_BlueprintVisible);
}
