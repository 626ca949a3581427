// Static mesh settings, reusable traces and collision validation.

#include <bit>
#include <cmath>

#include "Core/Hash.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Core/Math/Matrix.h"
#include "KestruneGame/Foliage/QD_FoliageStaticMeshActorSettings.h"
#include "KestruneGame/Foliage/QD_StaticMeshActorSettings.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/FunctionLibraries/KestruneBlueprintValidationLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_PhysTraceFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_StaticMeshFunctionLibrary.h"
#include "Object/Reflection.h"
#include "Physics/BodySetup.h"
#include "Physics/CollisionQueries.h"
#include "Physics/ShapeComponent.h"
#include "World/World.h"

namespace {
const EFunctionFlags Callable = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable;
const EFunctionFlags Pure = FUNC_Native | FUNC_Static | FUNC_BlueprintCallable | FUNC_BlueprintPure;

// A component that is being destroyed can still be a valid object, so it gets a second test.
// Objects that are not components pass on validity alone, and null fails at the first line.
bool IsLive(const UObject* Object) {
  if (!IsValid(Object)) return false;
  const auto* Component = Cast<UActorComponent>(Object);
  return !Component || !Component->IsBeingDestroyed();
}

// Logged by GetBodyInstance, and therefore also when GetCollisionProfileName or
// IsUsingCustomCollisionProfile is asked about a mesh without a usable body setup.
const char* const BodySetupWarning = "Invalid Static Mesh or Body Setup in UQD_StaticMeshFunctionLibrary::GetBodyInstance";

// Folds a missing mesh, a dying mesh and a missing body setup into one null result and logs
// nothing; callers decide whether that deserves a message.
UBodySetup* BodySetupOf(const UStaticMesh* Mesh) {
  UBodySetup* Setup = IsLive(Mesh) ? Mesh->GetBodySetup() : nullptr;
  return IsLive(Setup) ? Setup : nullptr;
}

// Folds negative values and values from ECC_MAX upwards into ECC_MAX, so the queries below never
// receive a channel outside the enumeration's range.
ECollisionChannel UsableChannel(int32 Channel) {
  return Channel >= 0 && Channel < int32(ECC_MAX) ? static_cast<ECollisionChannel>(Channel) : ECC_MAX;
}

// With an invalid context the tracer is still returned, but with a null world. The functions below
// test for that world, so such a tracer can be passed around and simply finds nothing.
FQD_PhysTracer TracerInWorldOf(const UObject* WorldContextObject) {
  FQD_PhysTracer Tracer;
  Tracer.World = IsValid(WorldContextObject) ? WorldContextObject->GetWorld() : nullptr;
  return Tracer;
}
}  // namespace

QD_IMPLEMENT_STRUCT(FQD_PhysTracer, KestruneGame) {}
QD_IMPLEMENT_STRUCT(FQD_HitResult, KestruneGame) {}
QD_IMPLEMENT_STRUCT(FQD_OverlapResult, KestruneGame) {}

QD_IMPLEMENT_CLASS(UQD_StaticMeshFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  using L = UQD_StaticMeshFunctionLibrary;
  R.Function("ApplyStaticMeshActorSettings", &L::ApplyStaticMeshActorSettings, Callable,
             {"StaticMesh", "StaticMeshComponent", "ApplyCollisionProfile"});
  R.Function("CopyBodyInstanceToComponent", &L::CopyBodyInstanceToComponent, Callable,
             {"TargetMeshComponent", "SourceBodyInstance"});
  R.Function("GetAllowInteractionFocus", &L::GetAllowInteractionFocus, Pure, {"StaticMesh"});
  R.Function("GetAssetPhysicalMaterial", &L::GetAssetPhysicalMaterial, Pure, {"Mesh"});
  R.Function("GetBodyInstance", &L::GetBodyInstance, Callable, {"StaticMesh", "OutBodyInstance"});
  R.Function("GetCollisionProfileName", &L::GetCollisionProfileName, Pure, {"StaticMesh"});
  R.Function("GetGenerateMeshDistanceField", &L::GetGenerateMeshDistanceField, Pure, {"StaticMesh"});
  R.Function("IsUsingCustomCollisionProfile", &L::IsUsingCustomCollisionProfile, Pure, {"StaticMesh"});
}
QD_IMPLEMENT_CLASS(UQD_PhysTraceFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  using L = UQD_PhysTraceFunctionLibrary;
  R.Function("CreateTraceForCollisionProfile", &L::CreateTraceForCollisionProfile, Pure,
             {"WorldContextObject", "CollisionProfile"});
  R.Function("CreateTracerForCollisionChannel", &L::CreateTracerForCollisionChannel, Pure,
             {"WorldContextObject", "CollisionChannel"});
  R.Function("CreateTracerForTraceType", &L::CreateTracerForTraceType, Pure, {"WorldContextObject", "TraceType"});
  R.Function("CreateTracerForPrimitive", &L::CreateTracerForPrimitive, Pure, {"PrimitiveComponent"});
  R.Function("IgnoreActor", &L::IgnoreActor, Callable, {"Tracer", "ActorToIgnore"});
  R.Function("IgnoreComponent", &L::IgnoreComponent, Callable, {"Tracer", "ComponentToIgnore"});
  R.Function("SetToLine", &L::SetToLine, Callable, {"Tracer"});
  R.Function("SetToBox", &L::SetToBox, Callable, {"Tracer", "Extents"});
  R.Function("SetToSphere", &L::SetToSphere, Callable, {"Tracer", "Radius"});
  R.Function("SetToCapsule", &L::SetToCapsule, Callable, {"Tracer", "HalfHeight", "Radius"});
  R.Function("SetRotation", &L::SetRotation, Callable, {"Tracer", "Rotation"});
  R.Function("SetRotationFromFacingDirection", &L::SetRotationFromFacingDirection, Callable,
             {"Tracer", "FacingDirection", "UpDirection"});
  R.Function("Trace", &L::Trace, Callable, {"Tracer", "From", "To"});
  R.Function("TraceDelta", &L::TraceDelta, Callable, {"Tracer", "From", "Delta"});
  R.Function("Overlap", &L::Overlap, Callable, {"Tracer", "Location"});
}
QD_IMPLEMENT_CLASS(UFO_OverlapResultFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  R.Function("HasBlocks", &UFO_OverlapResultFunctionLibrary::HasBlocks, Pure, {"Overlaps"});
}
QD_IMPLEMENT_CLASS(UKestruneBlueprintValidationLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  R.Function("CheckCollisionBounds", &UKestruneBlueprintValidationLibrary::CheckCollisionBounds, Pure,
             {"MeshToValidate"});
}

// ---- Static mesh settings ----

float UQD_StaticMeshFunctionLibrary::SenescenceFromName(FName MeshName) {
  // The name's text hash stands in for an interned-name hash, which differs between runs.
  uint32 Seed = FCrc::Strihash_DEPRECATED(MeshName.ToString());
  // Unsigned arithmetic wraps at 32 bits, which is intended here: the multiply and add only
  // scatter the hash so that similar names end up far apart.
  Seed = Seed * 196314165u + 907633515u;
  // Puts the upper 23 bits into the mantissa of a float whose exponent is that of 1.0, which gives
  // a value in [1, 2), then subtracts one for [0, 1). If the shifted seed is 0x400000, the bits
  // are 0x3FC00000, which is 1.5, and the result is 0.5.
  return std::bit_cast<float>((Seed >> 9) | 0x3F800000u) - 1.0f;
}

// Carries the settings stored on a mesh asset over to a component that shows it. The collision
// profile is optional, the two kinds of settings objects are each applied if the mesh has them,
// and the distance field flag is copied in every case that passes the first check. Custom
// primitive data is addressed by fixed slot numbers, so these must stay in step with the materials
// that read them.
void UQD_StaticMeshFunctionLibrary::ApplyStaticMeshActorSettings(UStaticMesh* StaticMesh,
                                                                 UStaticMeshComponent* StaticMeshComponent,
                                                                 bool ApplyCollisionProfile) {
  if (!IsLive(StaticMesh) || !IsLive(StaticMeshComponent)) {
    UE_LOG(LogStaticMeshFunctionLibrary, Warning,
           "Invalid Static Mesh or Static Mesh Component in UQD_StaticMeshFunctionLibrary::ApplyStaticMeshActorSettings");
    return;
  }
  UStaticMeshComponent* C = StaticMeshComponent;
  if (ApplyCollisionProfile) C->SetCollisionProfileName(GetCollisionProfileName(StaticMesh), true);

  // Either lookup may give null, and a mesh may carry both objects; the blocks below are therefore
  // independent, not alternatives.
  const auto* S = Cast<UQD_StaticMeshActorSettings>(
      StaticMesh->GetAssetUserDataOfClass(UQD_StaticMeshActorSettings::StaticClass()));
  const auto* F = Cast<UQD_FoliageStaticMeshActorSettings>(
      StaticMesh->GetAssetUserDataOfClass(UQD_FoliageStaticMeshActorSettings::StaticClass()));

  // Game worlds change the run-time values only; elsewhere the stored defaults are edited.
  const UWorld* World = C->GetWorld();
  // A component without a world counts as not running, so its stored defaults are edited.
  const bool bRunTime = World && World->IsGameWorld();
  auto Float = [&](int32 Index, float Value) {
    bRunTime ? C->SetCustomPrimitiveDataFloat(Index, Value) : C->SetDefaultCustomPrimitiveDataFloat(Index, Value);
  };
  // A colour fills four consecutive slots starting at Index, so the next free slot is Index + 4.
  auto Colour = [&](int32 Index, const FLinearColor& Value) {
    bRunTime ? C->SetCustomPrimitiveDataVector4(Index, Value) : C->SetDefaultCustomPrimitiveDataVector4(Index, Value);
  };

  if (F) {
    float Senescence = F->Senescence;
    // A stored senescence of practically zero means "not set" and is replaced by a value derived
    // from the mesh name. The same name gives the same value each time, so components sharing a
    // mesh agree. An exact zero can therefore not be requested through the settings.
    if (std::abs(Senescence) <= 1e-8f) Senescence = SenescenceFromName(StaticMesh->GetFName());
    // The stem values lie back to back: the tint takes slots 1 to 4, the ground tint 5 to 8, the
    // tint height 9 and the senescence 10.
    Colour(1, F->StemTint);
    Colour(5, F->StemGroundTint);
    Float(9, F->StremGroundTintHeight);
    Float(10, Senescence);
    // Slots 14, 15 and 19 belong to both kinds of settings. When the general settings exist their
    // frost values win, and the block below writes them.
    if (!S) {
      Float(14, F->FrostTileX);
      Float(15, F->FrostTileY);
      Float(19, F->FrostLocalValue);
    }
    Float(28, F->EffectorPushMaxAngle);
  }
  if (S) {
    C->SetCastShadow(S->IsShadowCasting);
    // The cast drops the fraction, so 1500.9 becomes 1500 here, while slot 34 below receives the
    // unrounded value.
    C->WorldPositionOffsetDisableDistance = static_cast<int32>(S->WorldPositionOffsetDisableDistance);
    // Only the lowest bit counts: 1 and 3 turn sorting on, 0 and 2 leave it off.
    C->bSortTriangles = (S->SortTriangles & 1) != 0;
    Float(14, S->FrostTileX);
    Float(15, S->FrostTileY);
    Float(19, S->FrostLocalValue);
    // The dark tint covers slots 20 to 23 and the light tint 24 to 27, ending just before slot 28,
    // which the foliage block uses.
    Colour(20, S->ColorTintDark);
    Colour(24, S->ColorTintLight);
    Float(11, S->HighlightIntensity);
    // Cull distances exist per instance set, so a plain static mesh component skips them. They are
    // cut to whole units like the distance above.
    if (auto* Instanced = Cast<UInstancedStaticMeshComponent>(C)) {
      Instanced->InstanceStartCullDistance = static_cast<int32>(S->InstanceStartCullDistance);
      Instanced->InstanceEndCullDistance = static_cast<int32>(S->InstanceEndCullDistance);
    }
    C->LDMaxDrawDistance = S->DrawDistance;
    // One flag drives both steps: with it off, slot 34 is not written and keeps what it held, and
    // world position offset is switched off on the component.
    if (S->UseWorldPositionSettingsOnCPD) Float(34, S->WorldPositionOffsetDisableDistance);
    C->SetEvaluateWorldPositionOffset(S->UseWorldPositionSettingsOnCPD);
  }
  // Outside both blocks on purpose of scope: the flag comes from the mesh itself and applies even
  // when it carries no settings object.
  C->bAffectDistanceFieldLighting = StaticMesh->bGenerateMeshDistanceField;
}

// Goes through the body instance's own property copy instead of a plain assignment, as the target
// already belongs to a component.
void UQD_StaticMeshFunctionLibrary::CopyBodyInstanceToComponent(UStaticMeshComponent* TargetMeshComponent,
                                                                const FBodyInstance& SourceBodyInstance) {
  if (!IsLive(TargetMeshComponent)) {
    UE_LOG(LogStaticMeshFunctionLibrary, Warning,
           "CopyBodyInstancePropertiesToMeshComponent: TargetMeshComponent is NULL!");
    return;
  }
  TargetMeshComponent->BodyInstance.CopyBodyInstancePropertiesFrom(SourceBodyInstance);
}

// Focus is allowed unless settings say otherwise: an invalid mesh and a mesh without the general
// settings object both answer true. Foliage settings are not consulted.
bool UQD_StaticMeshFunctionLibrary::GetAllowInteractionFocus(const UStaticMesh* StaticMesh) {
  const auto* S = IsLive(StaticMesh) ? Cast<UQD_StaticMeshActorSettings>(StaticMesh->GetAssetUserDataOfClass(
                                           UQD_StaticMeshActorSettings::StaticClass()))
                                     : nullptr;
  return S ? S->AllowInteractionFocus : true;
}

// Stays silent when there is no body setup, unlike GetBodyInstance; null can also mean that the
// setup has no material assigned.
UPhysicalMaterial* UQD_StaticMeshFunctionLibrary::GetAssetPhysicalMaterial(const UStaticMesh* Mesh) {
  const UBodySetup* Setup = BodySetupOf(Mesh);
  return Setup ? Setup->PhysMaterial.Get() : nullptr;
}

// Hands out the body setup's default instance by assignment. On failure it logs, returns false and
// leaves OutBodyInstance as the caller passed it, so the return value must be checked first.
bool UQD_StaticMeshFunctionLibrary::GetBodyInstance(const UStaticMesh* StaticMesh, FBodyInstance& OutBodyInstance) {
  const UBodySetup* Setup = BodySetupOf(StaticMesh);
  if (!Setup) {
    UE_LOG(LogStaticMeshFunctionLibrary, Warning, "%s", BodySetupWarning);
    return false;
  }
  OutBodyInstance = Setup->DefaultInstance;
  return true;
}

// NAME_None means that no body setup could be read, and the warning has then already been logged
// by GetBodyInstance.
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

// A mesh without a readable body setup answers false, so false does not prove that a named profile
// is in use.
bool UQD_StaticMeshFunctionLibrary::IsUsingCustomCollisionProfile(const UStaticMesh* StaticMesh) {
  FBodyInstance Body;
  return GetBodyInstance(StaticMesh, Body) && Body.GetCollisionProfileName() == GetCustomCollisionProfileName();
}

// True for either kind of settings object, the same two that ApplyStaticMeshActorSettings looks
// up, and silent for an invalid mesh.
bool UQD_StaticMeshFunctionLibrary::HasStaticMeshActorSettings(const UStaticMesh* StaticMesh) {
  return IsLive(StaticMesh) && (StaticMesh->GetAssetUserDataOfClass(UQD_StaticMeshActorSettings::StaticClass()) ||
                                StaticMesh->GetAssetUserDataOfClass(UQD_FoliageStaticMeshActorSettings::StaticClass()));
}

// ---- Traces ----

FQD_PhysTracer UQD_PhysTraceFunctionLibrary::CreateTraceForCollisionProfile(const UObject* WorldContextObject,
                                                                           FName CollisionProfile) {
  FQD_PhysTracer Tracer = TracerInWorldOf(WorldContextObject);
  FCollisionProfileTemplate Profile;
  // Channel and responses are taken over together or not at all. Without a world, or with an
  // unknown profile name, both keep the tracer's defaults. The world test comes first, so the
  // profile lookup is skipped for a tracer that could not be used.
  if (Tracer.World.Get() && UCollisionProfile::Get()->GetProfileTemplate(CollisionProfile, Profile)) {
    Tracer.Channel = Profile.ObjectType;
    Tracer.ResponseParams = FCollisionResponseParams(Profile.Responses);
  }
  return Tracer;
}

FQD_PhysTracer UQD_PhysTraceFunctionLibrary::CreateTracerForCollisionChannel(const UObject* WorldContextObject,
                                                                            ECollisionChannel CollisionChannel) {
  FQD_PhysTracer Tracer = TracerInWorldOf(WorldContextObject);
  if (Tracer.World.Get()) Tracer.Channel = CollisionChannel;
  return Tracer;
}

FQD_PhysTracer UQD_PhysTraceFunctionLibrary::CreateTracerForTraceType(const UObject* WorldContextObject,
                                                                     ETraceTypeQuery TraceType) {
  // Only translates the trace type; the world handling is that of the channel version.
  return CreateTracerForCollisionChannel(WorldContextObject, QD::Physics::ConvertToCollisionChannel(TraceType));
}

// Makes a tracer that behaves like the given component: its shape, rotation, object type and
// collision responses. It returns an untouched tracer for a dead component, and one without a
// world for a component that is in none. The values are read once, so later movement of the
// component does not reach the tracer.
FQD_PhysTracer UQD_PhysTraceFunctionLibrary::CreateTracerForPrimitive(const UPrimitiveComponent* PrimitiveComponent) {
  FQD_PhysTracer Tracer;
  if (!IsLive(PrimitiveComponent)) return Tracer;
  Tracer.World = PrimitiveComponent->GetWorld();
  if (!Tracer.World.Get()) return Tracer;
  // Runs before the two lines that follow because they refine the same QueryParams that it is
  // given to fill.
  QD::Physics::InitSweepCollisionParams(PrimitiveComponent, Tracer.QueryParams, Tracer.ResponseParams);
  // A query starting at the component's own position would otherwise report the component itself.
  Tracer.QueryParams.AddIgnoredComponent(PrimitiveComponent);
  Tracer.QueryParams.bTraceComplex = false;
  Tracer.Rotation = PrimitiveComponent->GetComponentTransform().GetRotation();
  Tracer.Shape = QD::Physics::GetCollisionShape(PrimitiveComponent, 0.f);
  // Left at the end of the range, the tracer would hit nothing: trace as the component would.
  Tracer.Channel = QD::Physics::GetCollisionObjectType(PrimitiveComponent);
  return Tracer;
}

void UQD_PhysTraceFunctionLibrary::IgnoreActor(FQD_PhysTracer& Tracer, const AActor* ActorToIgnore) {
  // Null is skipped here, so callers may pass an optional actor without testing it. Without a
  // world there is nothing to collect for, since Trace and Overlap return early.
  if (Tracer.World.Get() && ActorToIgnore) Tracer.QueryParams.AddIgnoredActor(ActorToIgnore);
}

void UQD_PhysTraceFunctionLibrary::IgnoreComponent(FQD_PhysTracer& Tracer, const UPrimitiveComponent* ComponentToIgnore) {
  if (Tracer.World.Get()) Tracer.QueryParams.AddIgnoredComponent(ComponentToIgnore);
}

// A default-constructed shape is the line shape, which sends Trace down its line branch and makes
// Overlap return nothing.
void UQD_PhysTraceFunctionLibrary::SetToLine(FQD_PhysTracer& Tracer) { Tracer.Shape = FCollisionShape(); }

// Extents are half sizes measured from the centre, so (50, 50, 100) gives a box 100 by 100 by 200.
// Each component is rounded to float precision first.
void UQD_PhysTraceFunctionLibrary::SetToBox(FQD_PhysTracer& Tracer, const FVector& Extents) {
  Tracer.Shape = FCollisionShape::MakeBox(
      FVector(float(Extents.X), float(Extents.Y), float(Extents.Z)));
}

void UQD_PhysTraceFunctionLibrary::SetToSphere(FQD_PhysTracer& Tracer, float Radius) {
  Tracer.Shape = FCollisionShape::MakeSphere(Radius);
}

void UQD_PhysTraceFunctionLibrary::SetToCapsule(FQD_PhysTracer& Tracer, float HalfHeight, float Radius) {
  // Each argument goes where its name says, so a tall capsule stays tall.
  Tracer.Shape = FCollisionShape::MakeCapsule(Radius, HalfHeight);
}

void UQD_PhysTraceFunctionLibrary::SetRotation(FQD_PhysTracer& Tracer, const FQuat& Rotation) {
  Tracer.Rotation = Rotation;
}

// The facing direction becomes the X axis exactly, while the up direction only hints at Z and is
// straightened to be perpendicular. Facing (1, 0, 0) with up (1, 0, 1) therefore still gives Z as
// (0, 0, 1).
void UQD_PhysTraceFunctionLibrary::SetRotationFromFacingDirection(FQD_PhysTracer& Tracer,
                                                                  const FVector& FacingDirection,
                                                                  const FVector& UpDirection) {
  Tracer.Rotation = FRotationMatrix::MakeFromXZ(FacingDirection.GetSafeNormal(), UpDirection).ToQuat();
}

// Runs one query with the tracer's settings and leaves the tracer unchanged, so it can be reused
// for further traces. Without a world the default result is returned. The boolean results of the
// queries are not used; the outcome is in Result.Hit.
FQD_HitResult UQD_PhysTraceFunctionLibrary::Trace(const FQD_PhysTracer& Tracer, const FVector& From, const FVector& To) {
  FQD_HitResult Result;
  const UWorld* World = Tracer.World.Get();
  if (!World) return Result;
  const ECollisionChannel Channel = UsableChannel(Tracer.Channel);
  // The line query takes neither shape nor rotation, so SetRotation has no effect until a shape is
  // set.
  if (Tracer.Shape.ShapeType == FCollisionShape::EShape::Line) {
    QD::Physics::LineTraceSingleByChannel(World, Result.Hit, From, To, Channel, Tracer.QueryParams,
                                          Tracer.ResponseParams);
  } else {
    QD::Physics::SweepSingleByChannel(World, Result.Hit, From, To, Tracer.Rotation, Channel, Tracer.Shape,
                                      Tracer.QueryParams, Tracer.ResponseParams);
  }
  return Result;
}

// Delta is an offset, not an end point: from (0, 0, 100) with (0, 0, -200) the trace ends at (0,
// 0, -100).
FQD_HitResult UQD_PhysTraceFunctionLibrary::TraceDelta(const FQD_PhysTracer& Tracer, const FVector& From,
                                                      const FVector& Delta) {
  return Trace(Tracer, From, From + Delta);
}

FQD_OverlapResult UQD_PhysTraceFunctionLibrary::Overlap(const FQD_PhysTracer& Tracer, const FVector& Location) {
  FQD_OverlapResult Result;
  const UWorld* World = Tracer.World.Get();
  // A line has no volume to overlap with, so it gives an empty result just like a missing world.
  if (!World || Tracer.Shape.ShapeType == FCollisionShape::EShape::Line) return Result;
  QD::Physics::OverlapMultiByChannel(World, Result.Overlaps, Location, Tracer.Rotation, UsableChannel(Tracer.Channel),
                                     Tracer.Shape, Tracer.QueryParams, Tracer.ResponseParams);
  return Result;
}

// One blocking entry is enough and ends the search; an empty array gives false, and so does one
// that holds only non-blocking overlaps.
bool UFO_OverlapResultFunctionLibrary::HasBlocks(const TArray<FOverlapResult>& Overlaps) {
  for (const FOverlapResult& Overlap : Overlaps) {
    if (Overlap.bBlockingHit) return true;
  }
  return false;
}

// ---- Validation ----

bool UKestruneBlueprintValidationLibrary::CheckCollisionBounds(const UStaticMesh* MeshToValidate) {
  // Tested separately from the body setup, although BodySetupOf covers both, because the second
  // message needs a mesh whose name can be read.
  if (!IsLive(MeshToValidate)) {
    UE_LOG(LogKestrune, Error, "Invalid mesh supplied to %s", "UKestruneBlueprintValidationLibrary::CheckCollisionBounds");
    return false;
  }
  const UBodySetup* Setup = BodySetupOf(MeshToValidate);
  if (!Setup) {
    UE_LOG(LogKestrune, Error, "%s  BodySetup is invalid", MeshToValidate->GetName().c_str());
    return false;
  }
  // Reached only with a live body setup; the verdict rests on its aggregate geometry, not on the
  // mesh's render data.
  return QD::Physics::HasUsableCollisionBounds(Setup->AggGeom, 1e-4f);
}
