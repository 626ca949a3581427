/*
 * Exposes pawn queries and actions to scripts as static functions that first narrow the pawn with
 * LiveAs. When that yields null, queries answer a neutral value and actions do nothing. The class
 * asked for differs: the head offset needs the game's character base, feet and local control need
 * an ACharacter, and restart and teleport take any pawn.
 */
#include "KestruneGame/FunctionLibraries/QD_PawnScriptMixinLibrary.h"

#include "Framework/Character.h"
#include "Framework/Pawn.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Foliage/QD_InteractableFoliageStaticMeshComponent.h"
#include "KestruneGame/FunctionLibraries/KestruneActorFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ActorComponentScriptMixinLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_ActorScriptMixinLibrary.h"
#include "KestruneGame/Character/QD_CharacterFunctionLibrary.h"
#include "KestruneGame/FunctionLibraries/QD_StaticMeshMixinLibrary.h"
#include "KestruneGame/FunctionLibraries/ScriptMixinLibrariesHelpers.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "Object/Reflection.h"
#include "Physics/BodySetup.h"
#include "Physics/ShapeComponent.h"

using namespace ScriptMixinLibraries;

QD_IMPLEMENT_CLASS(UQD_PawnScriptMixinLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, GetCharacterHeadOffset, Pure, {"Pawn"});
  QD_FUNCTION(R, GetFeetTransform, Pure, {"Pawn"});
  QD_FUNCTION(R, IsLocalPlayerController, Pure, {"Pawn"});
  QD_FUNCTION(R, PawnClientRestart, Callable, {"Pawn"});
  QD_FUNCTION(R, TryTeleportTo, Callable, {"Pawn", "InDestination", "InRotation", "IsATest", "NoCheck"});
}

// ---- Pawns ----

FVector UQD_PawnScriptMixinLibrary::GetCharacterHeadOffset(const APawn* Pawn) {
  const auto* Character = LiveAs<const AQD_CharacterBase>(Pawn);
  // Callers cannot tell this fallback from a real offset of zero.
  return Character ? Character->GetCharacterHeadOffset() : FVector::ZeroVector;
}

FTransform UQD_PawnScriptMixinLibrary::GetFeetTransform(const APawn* Pawn) {
  const auto* Character = LiveAs<const ACharacter>(Pawn);
  // Identity means the world origin with no rotation and unit scale, so check the pawn first where
  // that position would matter.
  return Character ? UQD_CharacterFunctionLibrary::GetFeetTransform(Character) : FTransform::Identity;
}

bool UQD_PawnScriptMixinLibrary::IsLocalPlayerController(const APawn* Pawn) {
  // Takes a pawn, not a controller, and one that is not an ACharacter answers false whoever
  // controls it.
  const auto* Character = LiveAs<const ACharacter>(Pawn);
  return Character && UQD_CharacterFunctionLibrary::IsLocallyControlled(Character);
}

void UQD_PawnScriptMixinLibrary::PawnClientRestart(APawn* Pawn) {
  if (APawn* Live = LiveAs<APawn>(Pawn)) Live->PawnClientRestart();
}

bool UQD_PawnScriptMixinLibrary::TryTeleportTo(APawn* Pawn, const FVector& InDestination, const FRotator& InRotation,
                                               bool IsATest, bool NoCheck) {
  APawn* Live = LiveAs<APawn>(Pawn);
  // False covers both a pawn turned away here and a teleport that did not succeed.
  return Live && Live->TeleportTo(InDestination, InRotation, IsATest, NoCheck);
}
