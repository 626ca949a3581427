/*
 * Registers the two tag containers of the asset user data with reflection, so that both can be
 * edited and reached from blueprints.
 */
#include "KestruneGame/Data/KestruneTagAssetUserData.h"

#include "Core/IntroSort.h"
#include "Framework/AssetManager.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Data/KestruneAssetUserDataBlueprintFunctionLibrary.h"
#include "KestruneGame/Data/QD_ActorFunctionLibrary.h"
#include "KestruneGame/Data/QD_AnimationFunctionLibrary.h"
#include "KestruneGame/Data/QD_AssetManagerFunctionLibrary.h"
#include "KestruneGame/Data/QD_AssetUserDataFunctionLibrary.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/CollisionTypes.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"

QD_IMPLEMENT_CLASS(UKestruneTagAssetUserData, KestruneGame) {
  // These names are the fields' own names, so a field renamed in the header has to be renamed here
  // too.
  QD_PROPERTY(R, Tags, CPF_Edit | CPF_BlueprintVisible);
  QD_PROPERTY(R, BlockingTags, CPF_Edit | CPF_BlueprintVisible);
}
