/*
 * Reads notifies and section timing from animation assets without changing them. Bad input gives
 * an empty array or an unset optional, so callers can tell a missing section from a real value of
 * 0.
 */
#include "KestruneGame/Data/QD_AnimationFunctionLibrary.h"

#include "Core/IntroSort.h"
#include "Framework/AssetManager.h"
#include "Framework/StaticMeshComponent.h"
#include "KestruneGame/Data/KestruneTagAssetUserData.h"
#include "KestruneGame/Data/KestruneAssetUserDataBlueprintFunctionLibrary.h"
#include "KestruneGame/Data/QD_ActorFunctionLibrary.h"
#include "KestruneGame/Data/QD_AssetManagerFunctionLibrary.h"
#include "KestruneGame/Data/QD_AssetUserDataFunctionLibrary.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "Physics/CollisionTypes.h"
#include "World/Actor.h"
#include "World/SceneComponent.h"

QD_IMPLEMENT_CLASS(UQD_AnimationFunctionLibrary, KestruneGame) {
  R.ClassFlags(CLASS_Abstract);
  QD_FUNCTION(R, GetAnimNotifies,
             FUNC_Native | FUNC_Static | FUNC_BlueprintCallable | FUNC_BlueprintPure, {"Animation"});
}

// ---- Animation ----

TArray<FAnimNotifyEvent> UQD_AnimationFunctionLibrary::GetAnimNotifies(UAnimSequenceBase* Animation) {
  // The result is returned by value, so a caller may edit its array without touching the
  // animation's own notifies.
  if (!IsValid(Animation)) return {};
  return Animation->Notifies;
}

TOptional<float> UQD_AnimationFunctionLibrary::GetMontageSectionLength(const UAnimMontage* Montage,
                                                                      FName MontageSectionName) {
  // A missing montage is folded into INDEX_NONE, so the one test below covers both it and an
  // unknown section name.
  const int32 Index = IsValid(Montage) ? Montage->GetSectionIndex(MontageSectionName) : INDEX_NONE;
  if (Index == INDEX_NONE) return {};
  return Montage->GetSectionLength(Index);
}

TOptional<float> UQD_AnimationFunctionLibrary::GetMontageSectionStartTime(const UAnimMontage* Montage,
                                                                         FName MontageSectionName) {
  const int32 Index = IsValid(Montage) ? Montage->GetSectionIndex(MontageSectionName) : INDEX_NONE;
  if (Index == INDEX_NONE) return {};
  // The index came from this same montage just above and is not INDEX_NONE, which is what makes
  // the unchecked subscript valid.
  return Montage->CompositeSections[size_t(Index)].StartTime;
}
