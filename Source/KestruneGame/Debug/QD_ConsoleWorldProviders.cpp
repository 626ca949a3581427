/*
 * Supplies completions and previews for actor classes, players and pawn attributes, all read from
 * the world of the context's player. Each BuildPreview calls OpenPreview, stops if that returns
 * false, adds its rows and ends with ClosePreview. Players and attributes are read afresh on each
 * call, while the actor class list comes from a scan that keeps its position per world between
 * calls. The helpers in the namespace are shared with the location provider.
 */
#include "KestruneGame/Debug/QD_ConsoleWorldProviders.h"

#include "Abilities/AbilitySystemComponent.h"
#include "Core/Threading.h"
#include "Framework/GameStateBase.h"
#include "Framework/Pawn.h"
#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Object/Reflection.h"
#include "World/Actor.h"
#include "World/Level.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleActorClassProvider, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_ConsolePlayerProvider, KestruneGame) {}
QD_IMPLEMENT_CLASS(UQD_ConsoleAttributeProvider, KestruneGame) {}

namespace QD_ConsoleProviders {
namespace {
// Gives null when the player is gone or being destroyed. The previews rely on this: once
// OpenPreview returns true they use the world and the player without testing them again.
UWorld* WorldOf(const FQD_ConsoleValueContext& Context) {
  const APlayerController* Player = Context.Player.Get();
  return IsValid(Player) && !Player->IsActorBeingDestroyed() ? Player->GetWorld() : nullptr;
}

bool IsLive(const AActor* Actor) { return IsValid(Actor) && !Actor->IsActorBeingDestroyed(); }

// A player state's pawn: the pawn of the controller that owns the state.
const APawn* PawnOf(const APlayerState* State) {
  const auto* Owner = Cast<APlayerController>(State->GetOwner());
  return Owner ? Owner->GetPawn() : nullptr;
}
}  // namespace

// Sets the status before testing the world, so a failed opening carries the same note. A caller
// must return on false, because the single row explaining the failure is already in place.
bool OpenPreview(UQD_ConsolePreviewProvider& Provider, const FQD_ConsoleValueContext& Context) {
  Provider.bComplete = true;
  Provider.Status = "Authored data and local world snapshot; server visibility may differ.";
  if (WorldOf(Context)) return true;
  Provider.Add("World unavailable", "No preview context", 0);
  return false;
}

void ClosePreview(UQD_ConsolePreviewProvider& Provider, const FString& Name) {
  // The empty test comes first. If the partial-preview row were added before it, a search that ran
  // out without a match would no longer report that nothing was found.
  if (Provider.Rows.empty()) Provider.Add(Name, "No matching target visible in this local world.", 0);
  if (Provider.bLimited) Provider.Add("Partial preview", "Scan budget reached; more matches may exist.", 0);
}

FString PositionText(const FVector& Position, const APlayerController* Player) {
  FString Away;
  if (const APawn* Pawn = Player ? Player->GetPawn() : nullptr) {
    // Positions are in centimetres, so a distance of 1250 reads as "12.5 m away". Without a pawn
    // the suffix stays empty.
    Away = FString::Printf(" | %.1f m away", FVector::Dist(Pawn->GetActorLocation(), Position) * 0.01);
  }
  return FString::Printf("X %.0f | Y %.0f | Z %.0f cm%s", Position.X, Position.Y, Position.Z, *Away);
}

FQD_ConsoleOption MakeOption(const FString& Value, const FString& Label, const FString& Detail) {
  FQD_ConsoleOption Option;
  Option.Value = Value;
  // An empty label shows the value instead, so an option has blank text only when both are empty.
  Option.Label = Label.IsEmpty() ? Value : Label;
  Option.Detail = Detail;
  Option.Identity = FName(Value);
  return Option;
}
}  // namespace QD_ConsoleProviders

using namespace QD_ConsoleProviders;
using QD_ConsoleProviders::WorldOf;

// ---- Actor classes ----------------------------------------------------------------------------

UQD_ConsoleActorClassProvider::UQD_ConsoleActorClassProvider() {
  TypeId = "ActorClass";
  Title = "ACTORCLASS PREVIEW";
  // Also the wait between a finished scan and the next one in Complete.
  RefreshSeconds = 1.f;
}

// Advances the world's scan by a limited amount and returns what is known so far, so a full list
// can take several calls. The method is const, and the progress lives in the mutable Scans map.
TArray<FQD_ConsoleOption> UQD_ConsoleActorClassProvider::Complete(const FQD_ConsoleValueContext& Query) const {
  TArray<FQD_ConsoleOption> Options;
  UWorld* World = WorldOf(Query);
  if (!World) return Options;
  // Worlds that no longer exist lose their entry here, which keeps the map from growing as worlds
  // come and go.
  for (auto It = Scans.begin(); It != Scans.end();) It = It->first.IsValid() ? std::next(It) : Scans.erase(It);
  FScan& Scan = Scans[TWeakObjectPtr<UWorld>(World)];
  const double Now = FPlatformTime::Seconds();
  // A scan begins when there is no result yet or when the refresh time has passed. With
  // RefreshSeconds unset, NextRefresh stays empty and the first result is kept.
  if (!Scan.bScanning && (!Scan.Result || (Scan.NextRefresh && Now >= *Scan.NextRefresh))) {
    Scan.LevelIndex = 0;
    Scan.ActorIndex = 0;
    Scan.Pending.clear();
    Scan.PendingKeys.clear();
    Scan.bScanning = true;
  }
  const TArray<ULevel*>& Levels = World->GetLevels();
  const double Deadline = Now + ListSecondsBudget;
  // One step handles one actor or moves on one level. A single level of 2500 actors needs 2501
  // steps, so at least three calls at 1024 steps each, and more if the time limit ends a call
  // early.
  for (int32 Steps = 0; Scan.bScanning && Steps < ListActorBudget && FPlatformTime::Seconds() <= Deadline; ++Steps) {
    // Past the last level there is nothing to step through; the block after the loop sees the same
    // index and publishes the result. A world without levels ends here at once with an empty list.
    if (Scan.LevelIndex < 0 || Scan.LevelIndex >= Num(Levels)) break;
    const ULevel* Level = Levels[static_cast<std::size_t>(Scan.LevelIndex)];
    if (Level && Scan.ActorIndex >= 0 && Scan.ActorIndex < Num(Level->Actors)) {
      const AActor* Actor = Level->Actors[static_cast<std::size_t>(Scan.ActorIndex++)].Get();
      if (IsLive(Actor)) {
        const FString Name = Actor->GetClass()->GetName();
        // The key is lower-cased to drop repeats, while the list keeps the spelling of the first
        // actor found.
        if (Scan.PendingKeys.insert(Name.ToLower()).second) Scan.Pending.push_back(Name);
      }
    } else {
      // Reached at the end of a level's actors and for a null level, so both cost one step and
      // restart at actor 0 of the next level.
      Scan.ActorIndex = 0;
      ++Scan.LevelIndex;
    }
  }
  if (Scan.bScanning && Scan.LevelIndex >= Num(Levels)) {
    Scan.Result = Scan.Pending;
    Scan.bScanning = false;
    Scan.NextRefresh.reset();
    if (RefreshSeconds) Scan.NextRefresh = Now + *RefreshSeconds;
  }
  // During a rescan the previous full result is still shown, so the list does not shrink and
  // regrow. Only the first scan shows its partial list.
  for (const FString& Name : Scan.Result ? *Scan.Result : Scan.Pending) {
    Options.push_back(MakeOption(Name, Name, "ActorClass:" + Name));
  }
  return Options;
}

bool UQD_ConsoleActorClassProvider::IsRefreshPending(const FQD_ConsoleValueContext& Query) const {
  const UWorld* World = WorldOf(Query);
  if (!World) return false;
  // Uses find rather than the index operator, so asking about a world does not create a scan for
  // it.
  const auto It = Scans.find(TWeakObjectPtr<UWorld>(const_cast<UWorld*>(World)));
  return It != Scans.end() && It->second.bScanning;
}

void UQD_ConsoleActorClassProvider::BuildPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option,
                                                 UObject*) {
  const FString Name = Option.Value;
  if (!OpenPreview(*this, Context)) return;
  UClass* Class = FindClassByName(FName(Name));
  // Blueprint classes carry a "_C" suffix, so a typed "BP_Door" is tried again as "BP_Door_C".
  if (!Class && Name.StartsWith("BP_")) Class = FindClassByName(FName(Name + "_C"));
  if (Class && Class->IsChildOf(AActor::StaticClass())) {
    const APlayerController* Player = Context.Player.Get();
    const APawn* Pawn = Player ? Player->GetPawn() : nullptr;
    const double Deadline = FPlatformTime::Seconds() + PreviewSecondsBudget;
    int32 Visited = 0;
    int32 Matches = 0;
    const AActor* Nearest = nullptr;
    double NearestDistance = 0.0;
    for (const ULevel* Level : WorldOf(Context)->GetLevels()) {
      // After a limit is hit, the remaining levels are passed over without visiting their actors.
      if (!Level || bLimited) continue;
      for (const TObjectPtr<AActor>& Entry : Level->Actors) {
        if (Visited >= PreviewActorBudget || Matches >= PreviewMatchBudget || FPlatformTime::Seconds() > Deadline) {
          bLimited = true;
          break;
        }
        ++Visited;
        const AActor* Actor = Entry.Get();
        if (!IsLive(Actor) || !Actor->GetClass()->IsChildOf(Class)) continue;
        ++Matches;
        // Squared distance is enough to compare. Without a pawn it is 0 for each match, so the
        // first match stays the nearest.
        const double Distance = Pawn ? FVector::DistSquared(Pawn->GetActorLocation(), Actor->GetActorLocation()) : 0.0;
        if (!Nearest || Distance < NearestDistance) {
          Nearest = Actor;
          NearestDistance = Distance;
        }
      }
    }
    // A cut-off count is marked as a lower bound, as in "12+ inspected instances including
    // subclasses".
    Add(Class->GetName(), FString::Printf("%d%s instances including subclasses", Matches, bLimited ? "+ inspected" : ""), 0);
    if (Nearest) {
      Add(bLimited ? "Nearest inspected" : "Nearest",
          Nearest->GetName() + " | " + PositionText(Nearest->GetActorLocation(), Player), 0);
    }
    Add("Random teleport", "Chooses from matching instances. Previewing does not consume a random roll.", 0);
  }
  ClosePreview(*this, Name);
}

// ---- Players ----------------------------------------------------------------------------------

UQD_ConsolePlayerProvider::UQD_ConsolePlayerProvider() {
  TypeId = "Player";
  Title = "PLAYER PREVIEW";
  RefreshSeconds = 1.f;
}

TArray<FQD_ConsoleOption> UQD_ConsolePlayerProvider::Complete(const FQD_ConsoleValueContext& Query) const {
  TArray<FQD_ConsoleOption> Options;
  const UWorld* World = WorldOf(Query);
  const AGameStateBase* GameState = World ? World->GetGameState() : nullptr;
  if (!GameState) return Options;
  for (const TObjectPtr<APlayerState>& Entry : GameState->PlayerArray) {
    if (const APlayerState* State = Entry.Get()) {
      const FString Name = State->GetPlayerName();
      Options.push_back(MakeOption(Name, Name, "Player:" + Name));
    }
  }
  return Options;
}

void UQD_ConsolePlayerProvider::BuildPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option,
                                             UObject*) {
  const FString Name = Option.Value;
  if (!OpenPreview(*this, Context)) return;
  const APlayerController* Player = Context.Player.Get();
  const AGameStateBase* GameState = WorldOf(Context)->GetGameState();
  // The conditional yields a temporary copy of the player list, or an empty one without a game
  // state, and the loop keeps it alive until it ends.
  for (const TObjectPtr<APlayerState>& Entry : GameState ? GameState->PlayerArray : TArray<TObjectPtr<APlayerState>>()) {
    const APlayerState* State = Entry.Get();
    if (!IsLive(State) || !QD::Ascii::Equals(State->GetPlayerName(), Name)) continue;
    Add(State->GetPlayerName(), Player && Player->GetPlayerState() == State ? "You" : "Other player", 0);
    const APawn* Pawn = PawnOf(State);
    const bool bPawn = IsLive(Pawn);
    Add("Pawn", bPawn ? Pawn->GetClass()->GetName() : FString("No pawn visible locally"), 0);
    if (bPawn) Add("Position", PositionText(Pawn->GetActorLocation(), Player), 0);
    Add("Matching", "TeleportTo ignores case.", 0);
    // Only the first player with the name is described, even if others share it.
    break;
  }
  ClosePreview(*this, Name);
}

// ---- Attributes -------------------------------------------------------------------------------

namespace {
const UAbilitySystemComponent* PawnAbilities(const FQD_ConsoleValueContext& Context) {
  const APlayerController* Player = Context.Player.Get();
  // The world test comes first because it also proves that Player is not null before its pawn is
  // read.
  return WorldOf(Context) ? GetAbilitySystemComponentFromActor(Player->GetPawn()) : nullptr;
}

// Accepts the attribute struct itself and structs derived from it, which is what makes the typed
// read in BuildPreview valid.
bool IsAttributeProperty(const FProperty* Property) {
  const auto* Struct = CastField<FStructProperty>(const_cast<FProperty*>(Property));
  return Struct && Struct->Struct && Struct->Struct->IsChildOf(FGameplayAttributeData::StaticStruct());
}
}  // namespace

UQD_ConsoleAttributeProvider::UQD_ConsoleAttributeProvider() {
  TypeId = "Attribute";
  Title = "ATTRIBUTE PREVIEW";
  RefreshSeconds = 1.f;
}

// Two attribute sets with a property of the same name give two options with the same value; the
// preview describes the first set that matches.
TArray<FQD_ConsoleOption> UQD_ConsoleAttributeProvider::Complete(const FQD_ConsoleValueContext& Query) const {
  TArray<FQD_ConsoleOption> Options;
  const UAbilitySystemComponent* Abilities = PawnAbilities(Query);
  if (!Abilities) return Options;
  for (const TObjectPtr<UAttributeSet>& Set : Abilities->GetSpawnedAttributes()) {
    if (!Set.Get()) continue;
    for (const FProperty* Property : Set->GetClass()->GetAllProperties()) {
      if (!IsAttributeProperty(Property)) continue;
      const FString Name = Property->GetName();
      Options.push_back(MakeOption(Name, Name, "Attribute:" + Name));
    }
  }
  return Options;
}

void UQD_ConsoleAttributeProvider::BuildPreview(const FQD_ConsoleValueContext& Context, const FQD_ConsoleOption& Option,
                                                UObject*) {
  const FString Name = Option.Value;
  if (!OpenPreview(*this, Context)) return;
  const UAbilitySystemComponent* Abilities = PawnAbilities(Context);
  for (const TObjectPtr<UAttributeSet>& Set : Abilities ? Abilities->GetSpawnedAttributes() : TArray<TObjectPtr<UAttributeSet>>()) {
    UAttributeSet* Raw = Set.Get();
    if (!Raw) continue;
    const FProperty* Found = nullptr;
    for (const FProperty* Property : Raw->GetClass()->GetAllProperties()) {
      if (QD::Ascii::Equals(Property->GetName(), Name)) {
        Found = Property;
        break;
      }
    }
    // A property with the right name but another type does not end the search; the next attribute
    // set is tried.
    if (!Found || !IsAttributeProperty(Found)) continue;
    const auto* Data = Found->ContainerPtrToValuePtr<FGameplayAttributeData>(Raw);
    Add(Name, Raw->GetClass()->GetName(), 0);
    // Reads the live set, so the current value includes active modifiers: a base of 100 raised to
    // 120 shows "120 / 100".
    Add("Current / base", FString::Printf("%g / %g", Data->GetCurrentValue(), Data->GetBaseValue()), 0);
    Add("Operation",
        "SetAttribute applies an override; AddAttribute applies an additive modifier. The first matching attribute set is used.",
        0);
    break;
  }
  ClosePreview(*this, Name);
}
