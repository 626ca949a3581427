/*
 * Reacts to two world notifications to switch runtime PCG components off and on with their level.
 * Initialize binds both handlers and Deinitialize unbinds them. The handlers share one list of
 * weak pointers: the removal handler adds what it switched off, and the added handler takes
 * entries out as it switches them back on. Holding them weakly lets a component be destroyed while
 * its level is away.
 */
#include "KestruneGame/PCG/QD_PCGLevelRemovalSubsystem.h"

#include "Core/Logging.h"
#include "KestruneGame/Core/KestruneConsoleVariables.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Object/Reflection.h"
#include "PCG/PCGComponent.h"
#include "World/Actor.h"
#include "World/Level.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_PCGLevelRemovalSubsystem, KestruneGame) {}

void UQD_PCGLevelRemovalSubsystem::Initialize(FSubsystemCollectionBase& Collection) {
  Super::Initialize(Collection);
  // Before the level's actors end play, so the scheduler sees the flags before they go.
  RemovalHandle = FWorldDelegates::PreLevelRemovedFromWorld.AddUObject(this, &UQD_PCGLevelRemovalSubsystem::OnLevelRemovedFromWorld);
  AddedHandle = FWorldDelegates::LevelAddedToWorld.AddUObject(this, &UQD_PCGLevelRemovalSubsystem::OnLevelAddedToWorld);
}

// Unbinding keeps later notifications from reaching this object. The list is dropped without
// switching its components back on.
void UQD_PCGLevelRemovalSubsystem::Deinitialize() {
  FWorldDelegates::PreLevelRemovedFromWorld.Remove(RemovalHandle);
  FWorldDelegates::LevelAddedToWorld.Remove(AddedHandle);
  RemovalHandle.Reset();
  AddedHandle.Reset();
  DeactivatedComponents.clear();
  Super::Deinitialize();
}

// Limits the subsystem to running games, including play in the editor, so components in a plain
// editor world are left alone.
bool UQD_PCGLevelRemovalSubsystem::DoesSupportWorldType(EWorldType::Type WorldType) const {
  return WorldType == EWorldType::Game || WorldType == EWorldType::PIE;
}

void UQD_PCGLevelRemovalSubsystem::OnLevelRemovedFromWorld(ULevel* Level, UWorld* World) {
  // A none level (the whole map going) and the persistent level are not streaming out.
  if (World != GetWorld() || !Level || Level == World->PersistentLevel.Get()) return;
  // Read only at removal. Components switched off earlier still come back if the variable is set
  // to 0 in the meantime.
  if (KestruneConsoleVariables::CVarks_PCG_DeactivateOnLevelRemoval.GetValueOnGameThread() == 0) return;
  // Drops entries whose component is gone, so the list does not grow with levels that never
  // return.
  std::erase_if(DeactivatedComponents, [](const TWeakObjectPtr<UPCGComponent>& Component) { return !Component.IsValid(); });
  int32 Deactivated = 0;
  for (AActor* Actor : Level->GetLiveActors()) {
    TArray<UPCGComponent*> Components;
    Actor->GetComponents(Components);
    for (UPCGComponent* Component : Components) {
      // Skipping inactive components also prevents duplicates: one already switched off here is
      // not recorded again on a second notice.
      if (!Component->bActivated || Component->GenerationTrigger != EPCGComponentGenerationTrigger::GenerateAtRuntime) continue;
      Component->bActivated = false;
      DeactivatedComponents.emplace_back(Component);
      ++Deactivated;
    }
  }
  if (Deactivated == 0) return;
  const FString PackageName = Level->GetOutermost() ? Level->GetOutermost()->GetName() : FString();
  const std::size_t Slash = PackageName.rfind('/');
  // "/Game/Maps/Cave" is logged as "Cave"; a name without a slash is logged whole.
  const FString ShortName = Slash == FString::npos ? PackageName : FString(PackageName.substr(Slash + 1));
  UE_LOG(LogKestrune, Log, "PCG level removal: deactivated %d runtime PCG component(s) in %s", Deactivated, *ShortName);
}

void UQD_PCGLevelRemovalSubsystem::OnLevelAddedToWorld(ULevel* Level, UWorld* World) {
  if (World != GetWorld() || !Level) return;
  // From the last entry to the first; a removal moves the last entry into the freed place.
  for (int32 Index = Num(DeactivatedComponents) - 1; Index >= 0; --Index) {
    auto& Entry = DeactivatedComponents[static_cast<std::size_t>(Index)];
    UPCGComponent* Component = Entry.Get();
    // An entry whose component no longer exists skips this block and is removed below, whichever
    // level was added.
    if (Component) {
      const AActor* Owner = Component->GetOwner();
      // Components of other levels, or without an owner, stay on the list and stay off.
      if (!Owner || Owner->GetLevel() != Level) continue;
      Component->bActivated = true;
    }
    // With entries A, B, C, removing B moves C into its place. C was already looked at on the way
    // down, so nothing is missed.
    Entry = std::move(DeactivatedComponents.back());
    DeactivatedComponents.pop_back();
  }
}
