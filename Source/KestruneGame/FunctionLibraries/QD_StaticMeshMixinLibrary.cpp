/*
 * Lets scripts ask a static mesh to create its body setup; the mesh does the work and its result
 * is passed on as it stands.
 */
#include "KestruneGame/FunctionLibraries/QD_StaticMeshMixinLibrary.h"

#include "Framework/Character.h"
#include "Framework/Pawn.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Foliage/QD_InteractableFoliageStaticMeshComponent.h"
#include "KestruneGame/FunctionLibraries/KestruneActorFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ActorComponentScriptMixinLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ActorScriptMixinLibrary.h"
#include "KestruneGame/Character/QD_CharacterFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_PawnScriptMixinLibrary.h"
#include "KestruneGame/FunctionLibraries/ScriptMixinLibrariesHelpers.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Object/Reflection.h"
#include "Physics/BodySetup.h"
#include "Physics/ShapeComponent.h"

using namespace ScriptMixinLibraries;

QD_IMPLEMENT_CLASS(UQD_StaticMeshMixinLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  // Callable rather than Pure, so creation runs when the script reaches the node, not whenever the
  // result is read.
  QD_FUNCTION(R, CreateBodySetup, Callable, {"Self"});
}

// ---- Static meshes ----

UBodySetup* UQD_StaticMeshMixinLibrary::CreateBodySetup(UStaticMesh* Self) {
  // IsValid rejects a mesh marked for destruction as well as null, and both end in a null result.
  UStaticMesh* Mesh = IsValid(Self) ? Self : nullptr;
  return Mesh ? Mesh->CreateBodySetup() : nullptr;
}
