/*
 * Produces console options for one kind of engine value, chosen by Source. Complete passes the
 * class and actor kinds to Scan first, then adds what the remaining kinds can read in a single
 * call; ability activation uses both. Scan keeps a resumable record for each world in Scans, which
 * is mutable because the const Complete advances it. Work moves forward only when Complete is
 * called, and IsRefreshPending tells whether a scan is still under way. Everything offered passes
 * through FCollector, which drops repeats.
 */
#include "KestruneGame/Debug/QD_ConsoleEngineValueProvider.h"

#include "Abilities/AbilitySystemComponent.h"
#include "Core/Config.h"
#include "Core/Threading.h"
#include "Framework/AssetRegistry.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Input/InputCoreTypes.h"
#include "Object/Reflection.h"
#include "Tags/GameplayTagsManager.h"
#include "World/Actor.h"
#include "World/Level.h"
#include "World/LevelStreaming.h"
#include "World/World.h"

QD_IMPLEMENT_ENUM(EQD_ConsoleEngineValueSource, KestruneGame) {
  E.Value("Classes", 0);
  E.Value("ActorNames", 1);
  E.Value("ActorClasses", 2);
  E.Value("AbilityActivation", 3);
  E.Value("ActiveAbilities", 4);
  E.Value("ActiveEffects", 5);
  E.Value("Maps", 6);
  E.Value("StreamingLevels", 7);
  E.Value("Keys", 8);
  E.Value("AxisKeys", 9);
  E.Value("Axes", 10);
  E.Value("CheatScripts", 11);
}
QD_IMPLEMENT_CLASS(UQD_ConsoleEngineValueProvider, KestruneGame) {
  QD_PROPERTY(R, Source, CPF_Edit);
  QD_PROPERTY(R, ClassConstraint, CPF_Edit);
  QD_PROPERTY(R, bConcreteClassesOnly, CPF_Edit);
  QD_PROPERTY(R, bClassNameOnly, CPF_Edit);
}

namespace {
UWorld* WorldOf(const FQD_ConsoleValueContext& Context) {
  const APlayerController* Player = Context.Player.Get();
  return IsValid(Player) && !Player->IsActorBeingDestroyed() ? Player->GetWorld() : nullptr;
}

bool IsLive(const AActor* Actor) { return IsValid(Actor) && !Actor->IsActorBeingDestroyed(); }

// These sources walk a list of classes in Scan; the other scanned sources walk the actors of the
// world's levels.
bool IsClassSource(EQD_ConsoleEngineValueSource Source) {
  return Source == EQD_ConsoleEngineValueSource::Classes || Source == EQD_ConsoleEngineValueSource::AbilityActivation;
}

// Relies on the enum's numbering: values 0 to 3 are the scanned kinds. A new scanned kind with a
// higher number would need this test changed.
bool IsScanSource(EQD_ConsoleEngineValueSource Source) { return static_cast<uint8>(Source) <= 3; }

// Map documents carry no class of their own: every classless document under the maps folder is a world.
bool IsMapAsset(const FAssetData& Data) {
  return Data.AssetClassPath.IsEmpty() && Data.PackagePath.ToString().starts_with("/Game/Maps");
}
}  // namespace

UQD_ConsoleEngineValueProvider::UQD_ConsoleEngineValueProvider() { RefreshSeconds = 1.f; }

void UQD_ConsoleEngineValueProvider::FCollector::Add(const FString& Value, const FString& Detail) {
  // The first spelling and its detail win: after "Rock_1", a later "ROCK_1" is dropped. Empty
  // values are never offered.
  if (Value.IsEmpty() || !Seen.insert(Value.ToLower()).second) return;
  FQD_ConsoleOption Option;
  Option.Value = Value;
  Option.Label = Value;
  Option.Detail = Detail;
  Option.Identity = FName(Value);
  Options.push_back(std::move(Option));
}

void UQD_ConsoleEngineValueProvider::AddClass(FCollector& Out, const UClass* Class, const UClass* Constraint) const {
  if (!IsValid(Class) || !Constraint || !Class->IsChildOf(Constraint)) return;
  // Skips deprecated classes and those already replaced by a newer version, so neither is offered.
  if (Class->HasAnyClassFlags(CLASS_Deprecated | CLASS_NewerVersionExists)) return;
  if (bConcreteClassesOnly && Class->HasAnyClassFlags(CLASS_Abstract)) return;
  // Values are what FCollector compares, so with bClassNameOnly two classes of the same short name
  // in different packages become one option; full paths keep them apart.
  Out.Add(bClassNameOnly ? Class->GetName() : Class->GetPathName(), Class->GetName());
}

void UQD_ConsoleEngineValueProvider::Scan(UWorld* World, UClass* Constraint, FCollector& Out) const {
  // Drops the records of worlds that no longer exist, since nothing else removes them.
  for (auto It = Scans.begin(); It != Scans.end();) It = It->first.IsValid() ? std::next(It) : Scans.erase(It);
  FScan& Record = Scans[TWeakObjectPtr<UWorld>(World)];
  // A world has one record, and the query's parameter class can change the constraint between
  // calls. Starting afresh keeps options gathered for another class from being offered.
  if (Record.Constraint.Get() != Constraint) {
    Record = FScan();
    Record.Constraint = Constraint;
  }
  const bool bClasses = IsClassSource(Source);
  const double Now = FPlatformTime::Seconds();
  // A new scan starts when there is no result yet or the refresh time has passed. Result is left
  // alone, so the previous full list can be served while the new one is being built.
  if (!Record.bScanning && (!Record.Result || (Record.NextRefresh && Now >= *Record.NextRefresh))) {
    Record.LevelIndex = 0;
    Record.Position = 0;
    Record.Pending = FCollector();
    Record.ClassList.clear();
    Record.bScanning = true;
    // The list is fixed at the start so that Position keeps its meaning over several calls; its
    // weak pointers allow for classes that go away in between. The constraint is added separately
    // because the derived classes do not include it.
    if (bClasses && Constraint) {
      TArray<UClass*> Derived;
      GetDerivedClasses(Constraint, Derived, true);
      for (UClass* Class : Derived) Record.ClassList.push_back(Class);
      Record.ClassList.push_back(Constraint);
    }
  }
  // Remembers whether this call did any scanning, so the result is published once, by the call
  // that finishes it. Otherwise every later call would push NextRefresh further away.
  const bool bWasScanning = Record.bScanning;
  const TArray<ULevel*>& Levels = World->GetLevels();
  const double Deadline = Now + SecondsBudget;
  // One step is a class, an actor slot or a move to the next level. If time allows, 2500 classes
  // take three calls: entries 0 to 1023, 1024 to 2047, then 2048 to 2499.
  for (int32 Steps = 0; Record.bScanning && Steps < StepBudget && FPlatformTime::Seconds() <= Deadline; ++Steps) {
    if (bClasses) {
      if (Record.Position < 0 || Record.Position >= Num(Record.ClassList)) {
        Record.bScanning = false;
        break;
      }
      AddClass(Record.Pending, Record.ClassList[static_cast<std::size_t>(Record.Position++)].Get(), Constraint);
      continue;
    }
    if (Record.LevelIndex < 0 || Record.LevelIndex >= Num(Levels)) {
      Record.bScanning = false;
      break;
    }
    const ULevel* Level = Levels[static_cast<std::size_t>(Record.LevelIndex)];
    // Bounds are tested at each step because levels and actors can change between calls. A null or
    // used-up level costs one step and resets Position for the next one.
    if (!Level || Record.Position < 0 || Record.Position >= Num(Level->Actors)) {
      Record.Position = 0;
      ++Record.LevelIndex;
      continue;
    }
    const AActor* Actor = Level->Actors[static_cast<std::size_t>(Record.Position++)].Get();
    if (!IsLive(Actor) || (Constraint && !Actor->GetClass()->IsChildOf(Constraint))) continue;
    if (Source == EQD_ConsoleEngineValueSource::ActorNames) {
      Record.Pending.Add(Actor->GetName(), Actor->GetClass()->GetName());
    } else {
      // Climbs from the actor's class up to the constraint, so parent classes are offered although
      // no actor may be exactly of that class. Parents shared by many actors are added once.
      for (const UClass* Class = Actor->GetClass(); Class && (!Constraint || Class->IsChildOf(Constraint));
           Class = Class->GetSuperClass()) {
        AddClass(Record.Pending, Class, Constraint);
      }
    }
  }
  // A scan at the end of its list finishes in this call, also when the budget ran out exactly there.
  if (Record.bScanning && (bClasses ? Record.Position >= Num(Record.ClassList) : Record.LevelIndex >= Num(Levels))) {
    // With exactly 1024 classes the loop ends on StepBudget with Position at 1024, before it can
    // notice the end of the list.
    Record.bScanning = false;
  }
  if (bWasScanning && !Record.bScanning) {
    Record.Result = Record.Pending.Options;
    Record.ClassList.clear();
    Record.NextRefresh.reset();
    // Counted from the start of this call: finishing in a call begun at 10.0 s with a 1 s refresh
    // allows a new scan from 11.0 s. With RefreshSeconds unset, the result stays until the
    // constraint changes.
    if (RefreshSeconds) Record.NextRefresh = Now + *RefreshSeconds;
  }
  // During a world's first scan the partial list is offered and grows from call to call; later
  // scans stay hidden behind the last full result.
  for (const FQD_ConsoleOption& Option : Record.Result ? *Record.Result : Record.Pending.Options) {
    Out.Add(Option.Value, Option.Detail);
  }
}

TArray<FQD_ConsoleOption> UQD_ConsoleEngineValueProvider::Complete(const FQD_ConsoleValueContext& Query) const {
  UWorld* World = WorldOf(Query);
  if (!World) return {};
  // The parameter's own class takes precedence over the provider's configured one.
  UClass* Constraint = Query.ParameterClass ? Query.ParameterClass : ClassConstraint;
  FCollector Out;
  // Runs before the switch, so scanned options come first, and a granted ability whose name is
  // already among them is not added again.
  if (IsScanSource(Source)) Scan(World, Constraint, Out);
  const APlayerController* Player = Query.Player.Get();
  const APawn* Pawn = Player ? Player->GetPawn() : nullptr;
  switch (Source) {
    case EQD_ConsoleEngineValueSource::AbilityActivation:
    case EQD_ConsoleEngineValueSource::ActiveAbilities:
    case EQD_ConsoleEngineValueSource::ActiveEffects: {
      const UAbilitySystemComponent* Abilities = GetAbilitySystemComponentFromActor(Pawn);
      // Leaves only the switch, so ability activation still returns its scanned classes.
      if (!Abilities) break;
      if (Source == EQD_ConsoleEngineValueSource::ActiveEffects) {
        // The ability layer keeps the applied effect classes without handles, so only the names are offered.
        for (const TSubclassOf<UGameplayEffect>& Effect : Abilities->GetAppliedEffectClasses()) {
          if (const UClass* Class = Effect.Get()) Out.Add(Class->GetName(), "Active effect name");
        }
        break;
      }
      for (const FGameplayAbilitySpec& Spec : Abilities->GetActivatableAbilities()) {
        const UClass* Ability = Spec.Ability.Get();
        if (!Ability || (bConcreteClassesOnly && Ability->HasAnyClassFlags(CLASS_Abstract))) continue;
        if (Source == EQD_ConsoleEngineValueSource::ActiveAbilities) {
          if (!Spec.IsActive()) continue;
          // Names the running instance if there is one, otherwise the ability's default object.
          const UObject* Object = Spec.GetPrimaryInstance() ? static_cast<const UObject*>(Spec.GetPrimaryInstance()) : Spec.GetAbilityDefaults();
          if (Object) Out.Add(Object->GetName(), "Active ability");
          continue;
        }
        Out.Add(Ability->GetName(), "Granted ability");
        for (const FGameplayTag& Tag : Spec.DynamicAbilityTags) {
          // A granted tag also offers its parent tags, so "Ability.Fire.Burst" brings in
          // "Ability.Fire" and "Ability"; a parent shared by several tags appears once.
          for (const FGameplayTag& Parent : UGameplayTagsManager::Get().RequestGameplayTagParents(Tag)) {
            Out.Add(Parent.ToString(), "Granted ability tag");
          }
        }
      }
      break;
    }
    case EQD_ConsoleEngineValueSource::Maps: {
      IAssetRegistry& Registry = IAssetRegistry::Get();
      TArray<FAssetData> Worlds;
      Registry.GetAssetsByClass("/Script/Engine.World", Worlds, false);
      TArray<FAssetData> Documents;
      // The folder must be scanned before it is queried, so that the registry knows its documents.
      // A map found by both queries is offered once, since both use the package name as the value.
      Registry.ScanPathsSynchronous({"/Game/Maps"});
      Registry.GetAssetsByPath(FName("/Game/Maps"), Documents, true);
      for (const FAssetData& Data : Documents) {
        if (IsMapAsset(Data)) Worlds.push_back(Data);
      }
      for (const FAssetData& Data : Worlds) Out.Add(Data.PackageName.ToString(), Data.AssetName.ToString());
      break;
    }
    case EQD_ConsoleEngineValueSource::StreamingLevels:
      // Offered first, and also when the world has no streaming levels.
      Out.Add("All", "All streaming levels");
      for (const ULevelStreaming* Level : World->GetStreamingLevels()) {
        if (IsValid(Level)) Out.Add(Level->GetWorldAssetPackageName(), "Streaming level in this world");
      }
      break;
    case EQD_ConsoleEngineValueSource::Keys: {
      // Keeps the part of a key chord already typed. For "Ctrl+Shift+S" the last plus is at index
      // 10, so the prefix is "Ctrl+Shift+" and each key is offered as a complete chord; without a
      // plus the prefix is empty.
      const std::size_t Plus = Query.Input.rfind('+');
      const FString Prefix = Plus == FString::npos ? FString() : FString(Query.Input.substr(0, Plus + 1));
      for (const FKey& Key : EKeys::GetAllKeys()) {
        if (Key.IsValid()) Out.Add(Prefix + Key.GetFName().ToString(), Key.GetDisplayName());
      }
      break;
    }
    case EQD_ConsoleEngineValueSource::AxisKeys:
    case EQD_ConsoleEngineValueSource::Axes:
      // The input layer has no player input with axis mappings, and no engine input settings.
      break;
    case EQD_ConsoleEngineValueSource::CheatScripts:
      for (const FString& Section : GConfig->GetSectionNames(GGameIni)) {
        if (Section.StartsWith("CheatScript.")) Out.Add(Section, "Game config cheat script");
      }
      break;
    default:
      break;
  }
  return Out.Options;
}

bool UQD_ConsoleEngineValueProvider::IsRefreshPending(const FQD_ConsoleValueContext& Query) const {
  UWorld* World = WorldOf(Query);
  if (!World) return false;
  // Uses find instead of the index operator so that asking does not create a record. The answer is
  // also true while a complete older list is being refreshed.
  const auto It = Scans.find(TWeakObjectPtr<UWorld>(World));
  return It != Scans.end() && It->second.bScanning;
}
