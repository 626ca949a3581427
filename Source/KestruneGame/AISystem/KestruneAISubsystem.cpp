/*
 * Resolves the path follower and navigation classes named in the AI settings, for each game
 * instance. Initialize installs a built-in follower, then requests both loads; each completion
 * callback resolves its path and stores the class if it has the right base. Until then readers see
 * the built-in follower and no navigation class.
 */
#include "KestruneGame/AISystem/KestruneAISubsystem.h"

#include <cmath>

#include "Framework/AssetManager.h"
#include "Framework/StreamableManager.h"
#include "KestruneGame/AISystem/KestruneAISystem.h"
#include "KestruneGame/AISystem/KestruneAITask_MoveTo.h"
#include "KestruneGame/AISystem/KestruneNavigationComponent.h"
#include "KestruneGame/AISystem/KestruneNavigationTypes.h"
#include "KestruneGame/AISystem/KestrunePathFollower.h"
#include "KestruneGame/AISystem/KestruneRuzavNavigation.h"
#include "KestruneGame/Character/CharacterPrimaryDataAsset.h"
#include "KestruneGame/Character/QD_CharacterBase.h"
#include "KestruneGame/Character/QD_CharacterFunctionLibrary.h"
#include "Object/ReferenceCollector.h"
#include "Object/Reflection.h"
#include "Object/UObjectGlobals.h"
#include "World/GameInstance.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneAISubsystem, KestruneGame) {
  QD_PROPERTY(R, PathFollowerClass);
  QD_PROPERTY(R, RuzavNavigationClass);
}

// ---- AI subsystem and move task ----

void UKestruneAISubsystem::OnDefaultPathFollowerLoaded(UClass* LoadedClass) {
  // A null or unrelated class clears the field, including the built-in follower that Initialize
  // put there.
  PathFollowerClass = LoadedClass && LoadedClass->IsChildOf(UKestrunePathFollower::StaticClass()) ? LoadedClass : nullptr;
}

void UKestruneAISubsystem::OnRuzavNavigationLoaded(UClass* LoadedClass) {
  RuzavNavigationClass =
      LoadedClass && LoadedClass->IsChildOf(UKestruneRuzavNavigation::StaticClass()) ? LoadedClass : nullptr;
}

void UKestruneAISubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // Done before the settings are read, so a follower class is set even if there are no settings.
  OnDefaultPathFollowerLoaded(UKestruneDefaultPathFollower::StaticClass());
  const UKestruneAISystem* Settings = UKestruneAISystem::Get();
  if (!Settings) return;
  FStreamableManager& Streamable = UAssetManager::GetStreamableManager();
  const FSoftClassPath Follower = Settings->DefaultPathFollower;
  // The path is captured by value because the callback can run after Initialize has returned. The
  // stored handle keeps the loaded class from being released.
  LoadHandles.push_back(Streamable.RequestAsyncLoad(
      Follower, FStreamableDelegate::CreateWeakLambda(this, [this, Follower] { OnDefaultPathFollowerLoaded(Follower.ResolveClass()); })));
  const FSoftClassPath Navigation = Settings->RuzavNavigation;
  LoadHandles.push_back(Streamable.RequestAsyncLoad(
      Navigation, FStreamableDelegate::CreateWeakLambda(this, [this, Navigation] { OnRuzavNavigationLoaded(Navigation.ResolveClass()); })));
}
