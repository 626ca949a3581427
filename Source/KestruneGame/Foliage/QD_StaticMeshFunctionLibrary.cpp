/*
 * Carries settings stored on a static mesh over to the component that shows it, and answers
 * questions about the mesh's collision and focus settings. ApplyStaticMeshActorSettings is the
 * main path: it sets the collision profile, then writes material values into numbered custom
 * primitive data slots and the rest into component fields. The mesh may hold general settings,
 * foliage settings, both or neither, and each case is handled. The collision queries read the
 * default body in the mesh's body setup through GetBodyInstance.
 */
#include "KestruneGame/Foliage/QD_StaticMeshFunctionLibrary.h"

#include <bit>
#include <cmath>

#include "Core/Hash.h"
#include "Core/Math/Matrix.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Foliage/QD_FoliageStaticMeshActorSettings.h"
#include "KestruneGame/Foliage/QD_StaticMeshActorSettings.h"
#include "KestruneGame/Foliage/KestruneBlueprintValidationLibrary.h"
#include "KestruneGame/Foliage/MeshAndTraceLibrariesHelpers.h"
#include "KestruneGame/Foliage/QD_PhysTraceFunctionLibrary.h"
#include "Object/Reflection.h"
#include "Physics/BodySetup.h"
#include "Physics/CollisionQueries.h"
#include "Physics/ShapeComponent.h"
#include "World/World.h"

using namespace MeshAndTraceLibraries;

QD_IMPLEMENT_CLASS(UQD_StaticMeshFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, ApplyStaticMeshActorSettings, Callable,
             {"StaticMesh", "StaticMeshComponent", "ApplyCollisionProfile"});
  QD_FUNCTION(R, CopyBodyInstanceToComponent, Callable,
             {"TargetMeshComponent", "SourceBodyInstance"});
  QD_FUNCTION(R, GetAllowInteractionFocus, Pure, {"StaticMesh"});
  QD_FUNCTION(R, GetAssetPhysicalMaterial, Pure, {"Mesh"});
  QD_FUNCTION(R, GetBodyInstance, Callable, {"StaticMesh", "OutBodyInstance"});
  QD_FUNCTION(R, GetCollisionProfileName, Pure, {"StaticMesh"});
  QD_FUNCTION(R, GetGenerateMeshDistanceField, Pure, {"StaticMesh"});
  QD_FUNCTION(R, IsUsingCustomCollisionProfile, Pure, {"StaticMesh"});
}

// ---- Static mesh settings ----

float UQD_StaticMeshFunctionLibrary::SenescenceFromName(FName MeshName) {
  // The name's text hash stands in for an interned-name hash, which differs between runs.
  uint32 Seed = FCrc::Strihash_DEPRECATED(MeshName.ToString());
  // Unsigned arithmetic wraps, as this generator step needs. The result is at least 0 and below 1,
  // and the same mesh name gives the same value each time.
  Seed = Seed * 196314165u + 907633515u;
  return std::bit_cast<float>((Seed >> 9) | 0x3F800000u) - 1.0f;
}

void UQD_StaticMeshFunctionLibrary::ApplyStaticMeshActorSettings(UStaticMesh* StaticMesh,
                                                                 UStaticMeshComponent* StaticMeshComponent,
                                                                 bool ApplyCollisionProfile) {
  if (!IsLive(StaticMesh) || !IsLive(StaticMeshComponent)) {
    UE_LOG(LogStaticMeshFunctionLibrary, Warning,
           "Invalid Static Mesh or Static Mesh Component in UQD_StaticMeshFunctionLibrary::ApplyStaticMeshActorSettings");
    return;
  }
  UStaticMeshComponent* C = StaticMeshComponent;
  // A mesh without a body setup logs a warning and yields NAME_None, which is then set as the
  // profile.
  if (ApplyCollisionProfile) C->SetCollisionProfileName(GetCollisionProfileName(StaticMesh), true);

  const auto* S = Cast<UQD_StaticMeshActorSettings>(
      StaticMesh->GetAssetUserDataOfClass(UQD_StaticMeshActorSettings::StaticClass()));
  const auto* F = Cast<UQD_FoliageStaticMeshActorSettings>(
      StaticMesh->GetAssetUserDataOfClass(UQD_FoliageStaticMeshActorSettings::StaticClass()));

  // Game worlds change the run-time values only; elsewhere the stored defaults are edited.
  const UWorld* World = C->GetWorld();
  // A component without a world counts as not running, so its defaults are written.
  const bool bRunTime = World && World->IsGameWorld();
  auto Float = [&](int32 Index, float Value) {
    bRunTime ? C->SetCustomPrimitiveDataFloat(Index, Value) : C->SetDefaultCustomPrimitiveDataFloat(Index, Value);
  };
  // A colour takes four slots from its index: 1 covers 1 to 4 and 5 covers 5 to 8, which is why
  // the next float goes to 9. Keep this in mind when adding a slot.
  auto Colour = [&](int32 Index, const FLinearColor& Value) {
    bRunTime ? C->SetCustomPrimitiveDataVector4(Index, Value) : C->SetDefaultCustomPrimitiveDataVector4(Index, Value);
  };

  if (F) {
    float Senescence = F->Senescence;
    // A stored value within 1e-8 of zero counts as unset, so a mesh cannot ask for exactly zero;
    // it gets the value derived from its name.
    if (std::abs(Senescence) <= 1e-8f) Senescence = SenescenceFromName(StaticMesh->GetFName());
    Colour(1, F->StemTint);
    Colour(5, F->StemGroundTint);
    Float(9, F->StremGroundTintHeight);
    Float(10, Senescence);
    // The general settings own the frost slots when both kinds exist, so the foliage values are
    // used only without them.
    if (!S) {
      Float(14, F->FrostTileX);
      Float(15, F->FrostTileY);
      Float(19, F->FrostLocalValue);
    }
    Float(28, F->EffectorPushMaxAngle);
  }
  if (S) {
    C->SetCastShadow(S->IsShadowCasting);
    C->WorldPositionOffsetDisableDistance = static_cast<int32>(S->WorldPositionOffsetDisableDistance);
    // Only the lowest bit counts: 1 and 3 turn sorting on, 0 and 2 turn it off.
    C->bSortTriangles = (S->SortTriangles & 1) != 0;
    Float(14, S->FrostTileX);
    Float(15, S->FrostTileY);
    Float(19, S->FrostLocalValue);
    Colour(20, S->ColorTintDark);
    Colour(24, S->ColorTintLight);
    Float(11, S->HighlightIntensity);
    // Cull distances exist only on instanced components, and fractions are cut off on conversion.
    if (auto* Instanced = Cast<UInstancedStaticMeshComponent>(C)) {
      Instanced->InstanceStartCullDistance = static_cast<int32>(S->InstanceStartCullDistance);
      Instanced->InstanceEndCullDistance = static_cast<int32>(S->InstanceEndCullDistance);
    }
    C->LDMaxDrawDistance = S->DrawDistance;
    // Slot 34 is written only when the option is on. When it is off the slot keeps its earlier
    // value, and the next line stops offset evaluation.
    if (S->UseWorldPositionSettingsOnCPD) Float(34, S->WorldPositionOffsetDisableDistance);
    C->SetEvaluateWorldPositionOffset(S->UseWorldPositionSettingsOnCPD);
  }
  // Stands outside both blocks because it comes from the mesh itself and applies even without
  // settings.
  C->bAffectDistanceFieldLighting = StaticMesh->bGenerateMeshDistanceField;
}

void UQD_StaticMeshFunctionLibrary::CopyBodyInstanceToComponent(UStaticMeshComponent* TargetMeshComponent,
                                                                const FBodyInstance& SourceBodyInstance) {
  if (!IsLive(TargetMeshComponent)) {
    UE_LOG(LogStaticMeshFunctionLibrary, Warning,
           "CopyBodyInstancePropertiesToMeshComponent: TargetMeshComponent is NULL!");
    return;
  }
  TargetMeshComponent->BodyInstance.CopyBodyInstancePropertiesFrom(SourceBodyInstance);
}

bool UQD_StaticMeshFunctionLibrary::GetAllowInteractionFocus(const UStaticMesh* StaticMesh) {
  const auto* S = IsLive(StaticMesh) ? Cast<UQD_StaticMeshActorSettings>(StaticMesh->GetAssetUserDataOfClass(
                                           UQD_StaticMeshActorSettings::StaticClass()))
                                     : nullptr;
  // Focus is allowed unless settings forbid it, so a dead mesh or one without settings gives true.
  return S ? S->AllowInteractionFocus : true;
}

// Unlike GetBodyInstance, a missing body setup gives null here without a warning.
UPhysicalMaterial* UQD_StaticMeshFunctionLibrary::GetAssetPhysicalMaterial(const UStaticMesh* Mesh) {
  const UBodySetup* Setup = BodySetupOf(Mesh);
  return Setup ? Setup->PhysMaterial.Get() : nullptr;
}

// On failure OutBodyInstance is left untouched, so callers must check the result before reading
// it.
bool UQD_StaticMeshFunctionLibrary::GetBodyInstance(const UStaticMesh* StaticMesh, FBodyInstance& OutBodyInstance) {
  const UBodySetup* Setup = BodySetupOf(StaticMesh);
  if (!Setup) {
    UE_LOG(LogStaticMeshFunctionLibrary, Warning, "%s", BodySetupWarning);
    return false;
  }
  OutBodyInstance = Setup->DefaultInstance;
  return true;
}

FName UQD_StaticMeshFunctionLibrary::GetCollisionProfileName(const UStaticMesh* StaticMesh) {
  FBodyInstance Body;
  return GetBodyInstance(StaticMesh, Body) ? Body.GetCollisionProfileName() : NAME_None;
}

bool UQD_StaticMeshFunctionLibrary::GetGenerateMeshDistanceField(const UStaticMesh* StaticMesh) {
  if (!IsLive(StaticMesh)) {
    UE_LOG(LogStaticMeshFunctionLibrary, Warning,
           "Invalid Static Mesh in UQD_StaticMeshFunctionLibrary::GetGenerateMeshDistanceField");
    return false;
  }
  return StaticMesh->bGenerateMeshDistanceField;
}

bool UQD_StaticMeshFunctionLibrary::IsUsingCustomCollisionProfile(const UStaticMesh* StaticMesh) {
  FBodyInstance Body;
  // The order matters: without a body setup, Body is only a default object and its profile must
  // not be compared. Such a mesh gives false.
  return GetBodyInstance(StaticMesh, Body) && Body.GetCollisionProfileName() == GetCustomCollisionProfileName();
}

// Either kind of settings is enough. The foliage component asks this before it reserves custom
// data floats, and a dead mesh gives false with no warning.
bool UQD_StaticMeshFunctionLibrary::HasStaticMeshActorSettings(const UStaticMesh* StaticMesh) {
  return IsLive(StaticMesh) && (StaticMesh->GetAssetUserDataOfClass(UQD_StaticMeshActorSettings::StaticClass()) ||
                                StaticMesh->GetAssetUserDataOfClass(UQD_FoliageStaticMeshActorSettings::StaticClass()));
}
