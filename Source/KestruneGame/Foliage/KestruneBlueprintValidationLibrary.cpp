/*
 * Tells content whether a mesh's simple collision is large enough to use. It resolves the mesh to
 * its body setup, then leaves the size test to the physics query; the two early failures are
 * logged.
 */
#include "KestruneGame/Foliage/KestruneBlueprintValidationLibrary.h"

#include <bit>
#include <cmath>

#include "Core/Hash.h"
#include "Core/Math/Matrix.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Foliage/QD_FoliageStaticMeshActorSettings.h"
#include "KestruneGame/Foliage/QD_StaticMeshActorSettings.h"
#include "KestruneGame/Foliage/MeshAndTraceLibrariesHelpers.h"
#include "KestruneGame/Foliage/QD_PhysTraceFunctionLibrary.h"
#include "KestruneGame/Foliage/QD_StaticMeshFunctionLibrary.h"
#include "Object/Reflection.h"
#include "Physics/BodySetup.h"
#include "Physics/CollisionQueries.h"
#include "Physics/ShapeComponent.h"
#include "World/World.h"

using namespace MeshAndTraceLibraries;

QD_IMPLEMENT_CLASS(UKestruneBlueprintValidationLibrary, KestruneGame) {
  // The class only holds static functions, so it is marked abstract and not meant to be
  // instantiated.
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, CheckCollisionBounds, Pure,
             {"MeshToValidate"});
}

// ---- Validation ----

bool UKestruneBlueprintValidationLibrary::CheckCollisionBounds(const UStaticMesh* MeshToValidate) {
  if (!IsLive(MeshToValidate)) {
    UE_LOG(LogKestrune, Error, "Invalid mesh supplied to %s", "UKestruneBlueprintValidationLibrary::CheckCollisionBounds");
    return false;
  }
  // BodySetupOf returns null for a missing setup and for one that is no longer valid, so one test
  // handles both.
  const UBodySetup* Setup = BodySetupOf(MeshToValidate);
  if (!Setup) {
    UE_LOG(LogKestrune, Error, "%s  BodySetup is invalid", MeshToValidate->GetName().c_str());
    return false;
  }
  // A false result from the size test is not logged, unlike the failures above.
  return QD::Physics::HasUsableCollisionBounds(Setup->AggGeom, 1e-4f);
}
