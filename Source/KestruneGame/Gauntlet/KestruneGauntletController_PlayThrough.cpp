/*
 * Drives a hosted world and its client worlds through a scripted play session, one step at a time,
 * and later checks a reloaded session against what the first one saved. BeginPhase picks the list
 * of steps, OnTick runs the current one each tick until it passes, fails or runs out of time, and
 * NextStep clears the state it leaves behind. Steps reach the players through Pairs, which the
 * Players step must fill first, and keep Stage, StageTime and Watched as scratch memory between
 * ticks. RecordWorld copies the final state into the one record that the reload steps compare
 * with. A failed step is noted there and the run goes on, except that a failed Players step ends
 * the phase.
 */
#include "KestruneGame/Gauntlet/KestruneGauntletController_PlayThrough.h"

#include <algorithm>
#include <cmath>

#include "Framework/PlayerController.h"
#include "Framework/PlayerState.h"
#include "Components/QD_MapManager.h"
#include "Framework/AIController.h"
#include "Framework/CharacterMovementComponent.h"
#include "KestruneGame/AISystem/QD_CreatureCharacter.h"
#include "KestruneGame/AISystem/QD_NavigationFunctionLibrary.h"
#include "KestruneGame/Character/QD_DruvelCharacter.h"
#include "KestruneGame/Construction/QD_StructureGridActor.h"
#include "KestruneGame/Core/KestruneLogChannels.h"
#include "KestruneGame/Crafting/QD_CraftingLibrary.h"
#include "KestruneGame/Crafting/QD_CraftingRecipe.h"
#include "KestruneGame/Dialogue/QD_DialogueInstance.h"
#include "KestruneGame/Dialogue/QD_PlayerDialogueComponent.h"
#include "KestruneGame/GAS/KestruneAbilitySystemComponent.h"
#include "KestruneGame/GAS/QD_GatherAbility.h"
#include "KestruneGame/Gauntlet/QD_PlayThroughQueries.h"
#include "KestruneGame/Inventory/QD_DefaultItemDefinitions.h"
#include "KestruneGame/Inventory/QD_InventoryComponent.h"
#include "KestruneGame/ResourceSpawners/QD_ResourceNode.h"
#include "Object/DataAssetLoader.h"
#include "Object/Reflection.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneGauntletController_PlayThrough, KestruneGame) {}

namespace {
const FString GatherQuest = "Quest.Default.GatherResources";
const FString CraftQuest = "Quest.Default.CraftTool";
const FString FindQuest = "Quest.Default.FindLostDruvel";
const char* const StoneAxeRecipe = "/Game/Crafting/Recipes/CR_StoneAxe.CR_StoneAxe";
const FPrimaryAssetId FloorPiece("StructureDefinition", "SD_WoodFloor");
// A creature counts as near a player within 50 m, and as walking once it moved 1 m and stands
// on the navigation grid.
constexpr double CreatureRadius = 5000.0;
// How much further than the nodes' distance of replication the last player saves its place,
// and from how high above them it drops there onto whatever ground lies below.
constexpr double FarFromNodes = 10000.0;
constexpr double FallHeight = 5000.0;
constexpr double WalkDistance = 100.0;

// The hint circle of a lost Druvel's search area (the last quest's HintRadius), and the spacing
// of a search over it: within the reach of the quest's 15 m trigger from every point between.
constexpr double SearchHintRadius = 6000.0;
// On a square grid the point furthest from its neighbours is the middle of a cell, 1000 * sqrt(2),
// about 1414 units, from each corner. That is under the trigger's 1500; a spacing above roughly
// 2100 would leave gaps in which the search could miss it.
constexpr double SearchSpacing = 2000.0;

// Holds only for a creature with an AI controller, in a walking mode, whose feet meet the grid.
// The mode is tested first so that one falling past the grid is not taken for one that walks on
// it.
bool IsOnNavigation(AQD_CreatureCharacter* Creature) {
  auto* Controller = Cast<AAIController>(Creature->GetController());
  const UCharacterMovementComponent* Movement = Creature->GetCharacterMovement();
  if (!Controller || !Movement || (Movement->MovementMode != MOVE_Walking && Movement->MovementMode != MOVE_NavWalking)) {
    return false;
  }
  // The grid lies at the feet, half the capsule below the actor's place.
  FVector Projected;
  // The point given is the actor's centre, so the vertical extent of 250 has to exceed half the
  // capsule, while 100 sideways keeps the hit close to the creature.
  return UQD_NavigationFunctionLibrary::ProjectPointToNavigation(Controller, Creature->GetActorLocation(), Projected, nullptr,
                                                                 FVector(100.0, 100.0, 250.0));
}

// Turns pack contents into text for messages: entries of 3 Stone and 2 Wood give "Stone x3, Wood
// x2". An empty pack gives "nothing", so a message never trails off.
FString Describe(const TArray<TPair<FString, int32>>& Contents) {
  FString Text;
  for (const auto& [Name, Count] : Contents) Text += FString::Printf("%s%s x%d", Text.IsEmpty() ? "" : ", ", *Name, Count);
  return Text.IsEmpty() ? FString("nothing") : Text;
}

FString Join(const TArray<FString>& Names) {
  FString Text;
  for (const FString& Name : Names) Text += (Text.IsEmpty() ? "" : ", ") + Name;
  return Text.IsEmpty() ? FString("none") : Text;
}

// Undepleted nodes that give the item, by name, so each player takes its own.
TArray<AQD_ResourceNode*> NodesOf(UWorld* World, const UClass* Item) {
  TArray<AQD_ResourceNode*> Nodes;
  for (AQD_ResourceNode* Node : TActorRange<AQD_ResourceNode>(World)) {
    if (!IsValid(Node) || Node->GetIsDestroyed()) continue;
    const TArray<FQD_ItemInformation> Yield = Node->GetYield();
    // One matching line in the yield is enough; the amount is not looked at, nor what else the
    // node gives.
    if (std::any_of(Yield.begin(), Yield.end(), [Item](const FQD_ItemInformation& Line) { return Line.ItemDefinition.Get() == Item; })) {
      Nodes.push_back(Node);
    }
  }
  // The iterator's order is nothing to rely on. Sorted by name, the node at a given index stays
  // the same for a player for as long as the set of undepleted nodes does.
  std::sort(Nodes.begin(), Nodes.end(), [](const AQD_ResourceNode* A, const AQD_ResourceNode* B) { return A->GetName() < B->GetName(); });
  return Nodes;
}

// Looks for the id on every grid of that world. A null world counts as not having the structure,
// so a client that has gone away keeps Build waiting until its time is up.
bool HasStructure(UWorld* World, int32 Id) {
  if (!World) return false;
  for (AQD_StructureGridActor* Grid : TActorRange<AQD_StructureGridActor>(World)) {
    FStructureRecord Record;
    if (IsValid(Grid) && Grid->FindStructureRecord(FStructureId(Id), Record)) return true;
  }
  return false;
}

// Finds a saved piece again by its asset and its place, without using ids. The tolerance of under
// one unit absorbs rounding in a saved position but still tells neighbouring pieces apart.
bool HasBuiltPiece(UWorld* World, const FQD_PlayThroughRecord::FStructure& Built) {
  for (AQD_StructureGridActor* Grid : TActorRange<AQD_StructureGridActor>(World)) {
    if (!IsValid(Grid) || !QD_PlayThroughQueries::IsPlayerGrid(Grid)) continue;
    for (const FStructureRecord& Record : Grid->GetStructureRecords()) {
      if (Record.AssetId.ToString() == Built.AssetId && FVector::Dist(Record.Transform.GetLocation(), Built.Location) < 1.0) return true;
    }
  }
  return false;
}

// The false asks for no error when the tag is undefined; the result is then an invalid tag, which
// FoundDruvelMarker tests for before using it.
FGameplayTag FoundDruvelPin() { return FGameplayTag::RequestGameplayTag(FName("UI.Map.Pin.FoundDruvel"), false); }

// A dialogue that started and has not finished.
AQD_DialogueInstance* RunningDialogue(UWorld* World) {
  if (!World) return nullptr;
  for (AQD_DialogueInstance* Dialogue : TActorRange<AQD_DialogueInstance>(World)) {
    if (IsValid(Dialogue) && Dialogue->HasStarted() && !Dialogue->GetState().bFinished) return Dialogue;
  }
  return nullptr;
}

AQD_StructureGridActor* PrimaryGrid(UWorld* World) {
  for (AQD_StructureGridActor* Grid : TActorRange<AQD_StructureGridActor>(World)) {
    if (IsValid(Grid) && Grid->bIsPrimaryGridActor) return Grid;
  }
  return nullptr;
}
}  // namespace

// A function-local static, so the record outlives each controller and world. That is how the
// reload phase can read what the play phase of the same process wrote.
FQD_PlayThroughRecord& UKestruneGauntletController_PlayThrough::GetRecord() {
  static FQD_PlayThroughRecord Record;
  return Record;
}

// Must run before OnTick has anything to do, and again for each phase: it resets all progress, and
// leaves Pairs empty for the Players step to fill from the new worlds.
void UKestruneGauntletController_PlayThrough::BeginPhase(EQD_PlayThroughPhase InPhase, UWorld* InServer,
                                                         const TArray<UWorld*>& InClients) {
  Phase = InPhase;
  Server = InServer;
  Clients.clear();
  for (UWorld* Client : InClients) Clients.push_back(Client);
  Pairs.clear();
  using C = UKestruneGauntletController_PlayThrough;
  // The order of the play steps matters. Craft spends what Gather put in the packs, Quest expects
  // the outcome of both, the search in FoundDruvelMarker can itself set off the scene that
  // Dialogue waits for, and RecordWorld comes last to save the result of them all. Entries without
  // a number take FStepDef's default time limit.
  if (Phase == EQD_PlayThroughPhase::Play) {
    // Drops the failures and the recorded state of an earlier run. The reload branch must not do
    // this, as it would erase what its steps compare with.
    GetRecord() = FQD_PlayThroughRecord();
    // A creature, a dialogue line and the marker follow from what the players did, soon.
    Steps = {{"Players", &C::Players, 60.f},
             {"Gather", &C::Gather},
             {"Craft", &C::Craft},
             {"Build", &C::Build},
             // Room for a loaded machine's navigation workers; a creature left falling fails on its own check.
             {"Creature", &C::Creature, 30.f},
             {"Quest", &C::Quest, 10.f},
             {"FoundDruvelMarker", &C::FoundDruvelMarker, 20.f},
             {"Dialogue", &C::Dialogue, 30.f},
             {"Record", &C::RecordWorld}};
  } else {
    // After Players these steps only read the worlds and the record, so one that fails leaves
    // nothing behind that would upset the next.
    Steps = {{"Players", &C::Players, 60.f}, {"Items", &C::Items}, {"Nodes", &C::Nodes},
             {"Structures", &C::Structures}, {"Quests", &C::Quests}, {"Fog", &C::Fog},
             {"Identities", &C::Identities}, {"Marker", &C::Marker}};
  }
  StepIndex = 0;
  Stage = 0;
  StepTime = StageTime = 0.f;
  WaitingFor.Empty();
  // One flag for each machine in the order of Machines(): index 0 is the server, index 1 the first
  // client. With two clients there are three flags.
  SeenDialogueLine.assign(Clients.size() + 1, false);
  bPhaseOver = false;
  UE_LOG(LogQDGauntlet, Display, "Play-through: %s phase with %d client worlds.",
         Phase == EQD_PlayThroughPhase::Play ? "play" : "reload", Num(Clients));
}

void UKestruneGauntletController_PlayThrough::OnTick(float DeltaTime) {
  if (bPhaseOver || StepIndex >= Num(Steps)) return;
  const TArray<UWorld*> Worlds = Machines();
  // Sampled on every tick of every step, since a line may come and go long before the Dialogue
  // step asks about it. Once set, a flag stays set for the phase.
  for (int32 Index = 0; Index < Num(Worlds) && Index < Num(SeenDialogueLine); ++Index) {
    if (!SeenDialogueLine[Index] && QD_PlayThroughQueries::HasDialogueLine(Worlds[Index])) SeenDialogueLine[Index] = true;
  }
  // Said as each step begins, so that a run that ends within a step (a crash, a time limit)
  // still tells which.
  if (StepTime == 0.f) UE_LOG(LogQDGauntlet, Display, "Play-through: step %s begins.", Steps[StepIndex].Name);
  StepTime += DeltaTime;
  StageTime += DeltaTime;
  PressOnInDialogue(DeltaTime);
  const FStepDef& Step = Steps[StepIndex];
  // Every step after the first acts through the players' Druvels on the server.
  EStep Result = EStep::Waiting;
  const auto NoDruvel = std::find_if(Pairs.begin(), Pairs.end(), [this](const FPlayerPair& Pair) { return !ServerDruvel(Pair); });
  // The steps use ServerDruvel's result without testing it, so this check is what keeps them from
  // a null pointer. The first step is exempt because it builds Pairs itself. A player without a
  // Druvel only holds the step up, and the time limit still applies.
  if (StepIndex > 0 && NoDruvel != Pairs.end()) {
    WaitingFor = FString::Printf("player '%s' has no Druvel on the server", *NoDruvel->Name);
  } else {
    Result = (this->*Step.Run)();
  }
  // Judged after the step has run, so a step that passes on the very tick its time runs out still
  // passes. With a limit of 10 seconds, a StepTime of exactly 10 waits on and the first tick
  // beyond it fails, with the last reason the step gave in the message.
  if (Result == EStep::Waiting && StepTime > Step.Seconds) {
    Result = EStep::Failed;
    WaitingFor = FString::Printf("%s (after %.0f seconds)", WaitingFor.IsEmpty() ? "did not finish" : *WaitingFor, Step.Seconds);
  }
  if (Result == EStep::Waiting) return;
  if (Result == EStep::Passed) {
    UE_LOG(LogQDGauntlet, Display, "Play-through step %s: passed after %.1f seconds.", Step.Name, StepTime);
  } else {
    const FString Failure = FString::Printf("%s: %s", Step.Name, *WaitingFor);
    UE_LOG(LogQDGauntlet, Error, "Play-through step %s", *Failure);
    // Noted rather than ending the run, so that one run can report several broken steps. FinishRun
    // derives its verdict from this list.
    GetRecord().Failures.push_back(Failure);
    // Without its players nothing else of the phase can run.
    if (StepIndex == 0) {
      bPhaseOver = true;
      return;
    }
  }
  NextStep();
}

// Called on each tick whatever the step, because a scene can start during any of them and keeps
// hold of its speakers until it is advanced to its end.
void UKestruneGauntletController_PlayThrough::PressOnInDialogue(float DeltaTime) {
  // A scene holds its speakers' pawns whenever it plays (a player standing where Lumi hides
  // finds her during any step): the one in the scene presses on once a second, as its key does.
  if (!RunningDialogue(Server.Get())) {
    DialogueTime = 0.f;
    return;
  }
  DialogueTime += DeltaTime;
  if (DialogueTime < 1.f) return;
  DialogueTime = 0.f;
  for (const FPlayerPair& Pair : Pairs) {
    APlayerController* Mine = Pair.Client.Get();
    auto* Listener = Mine ? Mine->FindComponentByClass<UQD_PlayerDialogueComponent>() : nullptr;
    const AQD_DialogueInstance* Seen = RunningDialogue(Pair.ClientWorld.Get());
    // The revision comes from the client's own copy of the dialogue, not from the server's, so the
    // request says which line that player had in front of it. Clients that do not take part, or do
    // not have the dialogue yet, send nothing.
    if (Listener && Seen && Listener->IsDialogueParticipant()) Listener->AdvanceDialogue(0, Seen->GetState().Revision);
  }
}

// Everything a step keeps between ticks is cleared here. Watched in particular means something
// different in each step (counts, expected packs, positions, search points), so leftovers would be
// misread by the next. Pairs is kept, as it serves the whole phase.
void UKestruneGauntletController_PlayThrough::NextStep() {
  ++StepIndex;
  Stage = 0;
  StepTime = StageTime = 0.f;
  WaitingFor.Empty();
  BuiltIds.clear();
  Watched.clear();
  WatchedCreatures.clear();
  bAsked = false;
  // A search that found nothing still brings its player back.
  if (SearchStart && !Pairs.empty()) PlaceDruvel(Pairs[0], *SearchStart);
  SearchStart.reset();
  // From here on OnTick returns at once, until BeginPhase starts another phase.
  if (StepIndex >= Num(Steps)) bPhaseOver = true;
}

// Ends the whole run, not just a phase. ExtraFailure lets the caller add a failure that no step
// reported; an empty string adds none.
void UKestruneGauntletController_PlayThrough::FinishRun(const FString& ExtraFailure) {
  FQD_PlayThroughRecord& Record = GetRecord();
  if (!ExtraFailure.IsEmpty()) {
    UE_LOG(LogQDGauntlet, Error, "Play-through step %s", *ExtraFailure);
    Record.Failures.push_back(ExtraFailure);
  }
  bPhaseOver = true;
  // The record collects failures from both phases, so the result is 0 only if neither left one.
  // Otherwise it is -1, with all the reasons joined into the message.
  if (Record.Failures.empty()) {
    EndTestWith(0, "Every step of the play-through held");
  } else {
    EndTestWith(-1, FString::Printf("TestFailed: %d steps failed: %s", Num(Record.Failures), *Join(Record.Failures)));
  }
}

// Leaves the reason in WaitingFor, where OnTick picks it up for the log and the record. Meant for
// what more time cannot mend, as the step is not run again.
UKestruneGauntletController_PlayThrough::EStep UKestruneGauntletController_PlayThrough::Fail(const FString& Reason) {
  WaitingFor = Reason;
  return EStep::Failed;
}

// Leaves the reason in the same place, but the step runs again on the next tick. The text is
// reported only if the time runs out, so it should say what was still lacking.
UKestruneGauntletController_PlayThrough::EStep UKestruneGauntletController_PlayThrough::Wait(const FString& Reason) {
  WaitingFor = Reason;
  return EStep::Waiting;
}

namespace {
// The player's Druvel: the one it possesses, or, while a dialogue scene holds the player, the
// one the scene gives back at its end.
AQD_DruvelCharacter* HeldDruvel(APlayerController* Player) {
  if (AQD_DruvelCharacter* Possessed = QD_PlayThroughQueries::GetDruvel(Player)) return Possessed;
  const auto* Dialogue = IsValid(Player) ? Player->FindComponentByClass<UQD_PlayerDialogueComponent>() : nullptr;
  // Null if the player has no dialogue component or the component holds no Druvel; callers take
  // that as having none.
  return Dialogue ? Cast<AQD_DruvelCharacter>(Dialogue->GetBoundPawn()) : nullptr;
}
}  // namespace

AQD_DruvelCharacter* UKestruneGauntletController_PlayThrough::ServerDruvel(const FPlayerPair& Pair) const {
  return HeldDruvel(Pair.Server.Get());
}

// Prefers the Druvel the client possesses. Null is a normal answer here, for instance before the
// server's copy has arrived, and the callers turn it into a wait or a failure.
AQD_DruvelCharacter* UKestruneGauntletController_PlayThrough::ClientDruvel(const FPlayerPair& Pair) const {
  if (AQD_DruvelCharacter* Possessed = QD_PlayThroughQueries::GetDruvel(Pair.Client.Get())) return Possessed;
  // Held by a dialogue scene, the player's Druvel is the client's copy of the server's, which
  // the server sends under its own name.
  const AQD_DruvelCharacter* OnServer = ServerDruvel(Pair);
  if (!OnServer || !Pair.ClientWorld.Get()) return nullptr;
  for (AQD_DruvelCharacter* Druvel : TActorRange<AQD_DruvelCharacter>(Pair.ClientWorld.Get())) {
    if (IsValid(Druvel) && Druvel->GetFName() == OnServer->GetFName()) return Druvel;
  }
  return nullptr;
}

// The server comes first, then the clients in the order they were given; the steps that index the
// result depend on that. Worlds that are gone are left out, which moves later clients up by one.
TArray<UWorld*> UKestruneGauntletController_PlayThrough::Machines() const {
  TArray<UWorld*> Worlds;
  if (UWorld* World = Server.Get()) Worlds.push_back(World);
  for (const TWeakObjectPtr<UWorld>& Client : Clients) {
    if (UWorld* World = Client.Get()) Worlds.push_back(World);
  }
  return Worlds;
}

// Moves whichever of the two copies exists and passes over a missing one. Placing only the
// server's would let the client's next movement pull the Druvel back to where it stood.
void UKestruneGauntletController_PlayThrough::PlaceDruvel(const FPlayerPair& Pair, const FVector& Location) const {
  // The owning client moves its Druvel, so both ends are placed.
  if (AQD_DruvelCharacter* Druvel = ServerDruvel(Pair)) Druvel->SetActorLocation(Location);
  if (AQD_DruvelCharacter* Druvel = ClientDruvel(Pair)) Druvel->SetActorLocation(Location);
}

// Activates the ability on the client's own component, so that the request takes a player's route
// to the server. True says only that it was started; whether anything was gathered shows in the
// server's pack, which Gather reads.
bool UKestruneGauntletController_PlayThrough::GatherFromClient(const FPlayerPair& Pair) const {
  AQD_DruvelCharacter* Druvel = ClientDruvel(Pair);
  UKestruneAbilitySystemComponent* ASC = Druvel ? Druvel->GetKestruneAbilitySystemComponent() : nullptr;
  return ASC && ASC->TryActivateAbilityByClass(UQD_GatherAbility::StaticClass());
}

// ---- Steps ------------------------------------------------------------------------------------

UKestruneGauntletController_PlayThrough::EStep UKestruneGauntletController_PlayThrough::Players() {
  UWorld* ServerWorld = Server.Get();
  if (!ServerWorld) return Fail("the hosted world is gone");
  if (Clients.empty()) return Fail("no client world joined (run the play-through with --clients)");
  // Built anew on each try: a Wait further down leaves the list half filled, and the next tick
  // must not add the same players again.
  Pairs.clear();
  const TArray<APlayerController*> ServerPlayers = QD_PlayThroughQueries::GetPlayers(ServerWorld);
  for (int32 Index = 0; Index < Num(Clients); ++Index) {
    UWorld* ClientWorld = Clients[Index].Get();
    if (!ClientWorld) return Fail(FString::Printf("client world %d is gone", Index + 1));
    APlayerController* Local = nullptr;
    for (APlayerController* Controller : QD_PlayThroughQueries::GetPlayers(ClientWorld)) {
      if (Controller->IsLocalController()) Local = Controller;
    }
    if (!Local || !QD_PlayThroughQueries::GetDruvel(Local)) {
      return Wait(FString::Printf("client %d has no Druvel of its own", Index + 1));
    }
    const FString Name = Local->GetPlayerState()->GetPlayerName();
    APlayerController* Remote = nullptr;
    for (APlayerController* Controller : ServerPlayers) {
      // The two controllers are separate objects in separate worlds, so the player id, which both
      // player states carry, is what joins them. The name is kept as well, because the reload
      // phase finds its players by it.
      if (Controller->GetPlayerState()->GetPlayerId() == Local->GetPlayerState()->GetPlayerId()) Remote = Controller;
    }
    if (!Remote || !QD_PlayThroughQueries::GetDruvel(Remote)) {
      return Wait(FString::Printf("the server has no Druvel for player '%s'", *Name));
    }
    Pairs.push_back({Remote, Local, ClientWorld, Name});
  }
  // The later steps compare quest state on each machine, so none may begin until all of them have
  // it loaded.
  for (UWorld* World : Machines()) {
    if (!QD_PlayThroughQueries::AreQuestsReady(World)) return Wait("the quests are not loaded on every machine");
  }
  return EStep::Passed;
}

// Works through five stages: 0 places the players at stone and 1 waits for it, 2 and 3 do the same
// for wood, and 4 compares the clients' packs with the server's.
UKestruneGauntletController_PlayThrough::EStep UKestruneGauntletController_PlayThrough::Gather() {
  UWorld* ServerWorld = Server.Get();
  // Stone first, then wood, each player at a node of its own; then the owners see the items.
  const UClass* Kinds[] = {UID_Stone::StaticClass(), UID_Wood::StaticClass()};
  if (Stage == 0 || Stage == 2) {
    // Integer division pairs the stages with the kinds: 0 and 1 give index 0, stone; 2 and 3 give
    // index 1, wood.
    const UClass* Kind = Kinds[Stage / 2];
    const TArray<AQD_ResourceNode*> Nodes = NodesOf(ServerWorld, Kind);
    // Each player needs a node to itself, so two nodes for three players is a failure at once;
    // waiting is not expected to bring more.
    if (Num(Nodes) < Num(Pairs)) {
      return Fail(FString::Printf("%d resource nodes of %s for %d players", Num(Nodes), *Kind->GetName(), Num(Pairs)));
    }
    Watched.clear();
    for (int32 Index = 0; Index < Num(Pairs); ++Index) {
      // Beside the node, above the ground it stands on, to land there.
      PlaceDruvel(Pairs[Index], Nodes[Index]->GetActorLocation() + FVector(150.0, 0.0, 150.0));
      // Only X is used: the number of the item in the pack before gathering, against which the
      // next stage looks for a gain.
      Watched.push_back(FVector(double(QD_Crafting::CountItems(ServerDruvel(Pairs[Index])->Pack.Get(), Kind)), 0.0, 0.0));
    }
    ++Stage;
    StageTime = 0.f;
    return Wait("placing the Druvels at the nodes");
  }
  if (Stage == 1 || Stage == 3) {
    const UClass* Kind = Kinds[Stage / 2];
    // The client asks once its placement has reached the server.
    if (StageTime > 0.1f && !bAsked) {
      for (const FPlayerPair& Pair : Pairs) {
        if (!GatherFromClient(Pair)) return Fail(FString::Printf("player '%s' could not ask to gather", *Pair.Name));
      }
      bAsked = true;
    }
    for (int32 Index = 0; Index < Num(Pairs); ++Index) {
      const int32 Have = QD_Crafting::CountItems(ServerDruvel(Pairs[Index])->Pack.Get(), Kind);
      // Any gain counts, since the amount a node yields is not this step's concern. With 4 stone
      // before, 4 still waits and 5 is enough.
      if (Have <= int32(Watched[Index].X)) {
        // A request lost on its way (a Druvel still moving to the node) is asked again.
        if (StageTime > 2.f) --Stage;
        return Wait(FString::Printf("player '%s' gathered no %s through the ability", *Pairs[Index].Name, *Kind->GetName()));
      }
    }
    // Lets the next kind send its own request; left set, the wood stage would wait for a gain that
    // nobody had asked for.
    bAsked = false;
    ++Stage;
    return EStep::Waiting;
  }
  // The server's count is the truth here and the client's has to catch up with it, so a difference
  // is waited out rather than failed.
  for (const FPlayerPair& Pair : Pairs) {
    for (const UClass* Kind : Kinds) {
      const int32 OnServer = QD_Crafting::CountItems(ServerDruvel(Pair)->Pack.Get(), Kind);
      const AQD_DruvelCharacter* Mine = ClientDruvel(Pair);
      if (!Mine || QD_Crafting::CountItems(Mine->Pack.Get(), Kind) != OnServer) {
        return Wait(FString::Printf("the gathered %s did not reach player '%s'", *Kind->GetName(), *Pair.Name));
      }
    }
  }
  return EStep::Passed;
}

// Crafts on the server in stage 0 and works out what each pack must hold afterwards. From then on
// it compares, first the server's pack and then the client's copy of it.
UKestruneGauntletController_PlayThrough::EStep UKestruneGauntletController_PlayThrough::Craft() {
  // What a pack holds of the recipe's items: stone, wood, axes.
  const auto Holding = [](const AQD_DruvelCharacter* Druvel) {
    const UQD_InventoryComponent* Pack = Druvel ? Druvel->Pack.Get() : nullptr;
    return FVector(double(QD_Crafting::CountItems(Pack, UID_Stone::StaticClass())), double(QD_Crafting::CountItems(Pack, UID_Wood::StaticClass())),
                   double(QD_Crafting::CountItems(Pack, UID_StoneAxe::StaticClass())));
  };
  if (Stage == 0) {
    auto* Recipe = Cast<UQD_CraftingRecipe>(FDataAssetLoader::LoadAsset(StoneAxeRecipe));
    if (!Recipe) return Fail("the stone axe's recipe does not load");
    // Watched now holds the expected stone, wood and axes for each player. A pack of 5 stone, 4
    // wood and no axe, (5, 4, 0), must become (2, 2, 1).
    Watched.clear();
    for (const FPlayerPair& Pair : Pairs) {
      AQD_DruvelCharacter* Druvel = ServerDruvel(Pair);
      const FVector Before = Holding(Druvel);
      if (!Druvel || !QD_Crafting::CraftRecipe(Druvel->Pack.Get(), Recipe, Pair.Server->GetPlayerState())) {
        return Fail(FString::Printf("player '%s' could not craft the stone axe from %s", *Pair.Name,
                                    *Describe(QD_PlayThroughQueries::GetPackContents(Druvel))));
      }
      // The recipe takes three stone and two wood for one axe.
      Watched.push_back(Before + FVector(-3.0, -2.0, 1.0));
    }
    // Keeps the recipe from being crafted again on the ticks that wait for the clients, which
    // would spend the items a second time.
    ++Stage;
  }
  for (int32 Index = 0; Index < Num(Pairs); ++Index) {
    const FPlayerPair& Pair = Pairs[Index];
    const FVector OnServer = Holding(ServerDruvel(Pair));
    // Crafting has already changed the server's pack by now, so a difference is an error and not a
    // delay. The counts are whole numbers, which doubles hold exactly, so they can be compared
    // without a tolerance.
    if (OnServer != Watched[Index]) {
      return Fail(FString::Printf("player '%s' holds stone, wood and axes %s after crafting, should %s", *Pair.Name,
                                  *OnServer.ToString(), *Watched[Index].ToString()));
    }
    const AQD_DruvelCharacter* Mine = ClientDruvel(Pair);
    if (Holding(Mine) != OnServer) {
      return Wait(FString::Printf("player '%s' does not see the crafted stone axe and the spent stone and wood in its pack (%s)", *Pair.Name,
                                  Mine ? *FString::Printf("its client shows %s", *Holding(Mine).ToString()) : "its client has no Druvel"));
    }
  }
  return EStep::Passed;
}

// Adds one floor record for each player on the server, then waits until both the server and that
// player's client hold the id it got.
UKestruneGauntletController_PlayThrough::EStep UKestruneGauntletController_PlayThrough::Build() {
  if (Stage == 0) {
    AQD_StructureGridActor* Grid = PrimaryGrid(Server.Get());
    if (!Grid) return Fail("the world has no primary structure grid");
    for (const FPlayerPair& Pair : Pairs) {
      // Three metres to the side of the player, so that the piece is not laid where it stands.
      const FVector At = ServerDruvel(Pair)->GetActorLocation() + FVector(0.0, 300.0, 0.0);
      const FStructureId Id = Grid->AddStructureRecord(FloorPiece, FTransform(FQuat::Identity, At, FVector::OneVector), {}, {},
                                                       true, false, FStructureId(), {});
      if (!Id.IsValid()) return Fail(FString::Printf("player '%s' could not place a floor piece", *Pair.Name));
      // Kept in the order of Pairs; the check below takes the id at a player's index as that
      // player's piece.
      BuiltIds.push_back(Id.Id);
    }
    ++Stage;
  }
  for (int32 Index = 0; Index < Num(Pairs); ++Index) {
    UWorld* ClientWorld = Pairs[Index].ClientWorld.Get();
    if (!HasStructure(Server.Get(), BuiltIds[Index]) || !HasStructure(ClientWorld, BuiltIds[Index])) {
      return Wait(FString::Printf("player '%s' does not see its floor piece %d", *Pairs[Index].Name, BuiltIds[Index]));
    }
  }
  return EStep::Passed;
}

// WatchedCreatures and Watched are parallel lists: the creature at an index was first seen at the
// position at the same index. Entries are only added during the step, never removed, so a creature
// that dies leaves a null reference and the rest stay aligned.
UKestruneGauntletController_PlayThrough::EStep UKestruneGauntletController_PlayThrough::Creature() {
  UWorld* ServerWorld = Server.Get();
  // Every creature near a player is watched from its first sighting; the step holds once, for
  // each player, one of them has walked on the navigation grid.
  for (const FPlayerPair& Pair : Pairs) {
    const FVector Near = ServerDruvel(Pair)->GetActorLocation();
    for (AQD_CreatureCharacter* Creature : TActorRange<AQD_CreatureCharacter>(ServerWorld)) {
      if (!IsValid(Creature) || Creature->IsActorBeingDestroyed() || Creature->IsPlayerControlled() ||
          FVector::Dist(Creature->GetActorLocation(), Near) > CreatureRadius) {
        continue;
      }
      const TWeakObjectPtr<AActor> Key(Creature);
      // A creature near two players, or seen again on a later tick, keeps its first position.
      // Adding it anew would restart its distance from zero each time.
      if (std::find(WatchedCreatures.begin(), WatchedCreatures.end(), Key) != WatchedCreatures.end()) continue;
      WatchedCreatures.push_back(Key);
      Watched.push_back(Creature->GetActorLocation());
    }
  }
  for (const FPlayerPair& Pair : Pairs) {
    const FVector Near = ServerDruvel(Pair)->GetActorLocation();
    int32 NumNear = 0;
    int32 NumMoved = 0;
    bool bWalked = false;
    // Goes through all the watched creatures, not just those first seen beside this player, so one
    // creature can count for two players who stand close together. The loop ends at the first that
    // has walked.
    for (int32 Index = 0; Index < Num(WatchedCreatures) && !bWalked; ++Index) {
      auto* Creature = Cast<AQD_CreatureCharacter>(WatchedCreatures[Index].Get());
      if (!IsValid(Creature) || Creature->IsActorBeingDestroyed()) continue;
      const FVector At = Creature->GetActorLocation();
      if (FVector::Dist(At, Near) > CreatureRadius) continue;
      ++NumNear;
      // Measures the straight line from the first sighting, not the path covered. A creature that
      // has moved 80 along X and 60 along Y stands exactly 100 units off and counts; one that
      // circles back to its start does not.
      const bool bMoved = FVector::Dist(At, Watched[Index]) >= WalkDistance;
      NumMoved += bMoved;
      bWalked = bMoved && IsOnNavigation(Creature);
    }
    const bool bNear = NumNear > 0;
    if (!bNear) {
      // Tells a world without creatures from one whose creatures are merely elsewhere, so the
      // message points to the right cause.
      if (QD_PlayThroughQueries::CountCreatures(ServerWorld) == 0) return Wait("not available: no creature lives in the world");
      return Wait(FString::Printf("no creature came within %.0f m of player '%s'", CreatureRadius / 100.0, *Pair.Name));
    }
    if (!bWalked) {
      return Wait(FString::Printf("no creature near player '%s' walked %.0f m on the navigation grid (%d near, %d moved off the grid)",
                                  *Pair.Name, WalkDistance / 100.0, NumNear, NumMoved));
    }
  }
  // Looked at only once each player has its walking creature. One still dropping to the ground
  // holds the step up until it lands, and one that never lands makes it time out.
  const FString Falling = FallingNearPlayers();
  return Falling.IsEmpty() ? EStep::Passed : Wait(Falling);
}

// Returns a description of the first falling creature it finds near a player, or an empty string
// if there is none. Both Creature and RecordWorld wait for the empty string.
FString UKestruneGauntletController_PlayThrough::FallingNearPlayers() const {
  // One spawned in the air lands; one spawned under the ground falls for ever (it is near on the
  // map, as it may be far below by now).
  for (const FPlayerPair& Pair : Pairs) {
    const AQD_DruvelCharacter* Druvel = ServerDruvel(Pair);
    if (!Druvel) continue;
    for (AQD_CreatureCharacter* Creature : TActorRange<AQD_CreatureCharacter>(Server.Get())) {
      const UCharacterMovementComponent* Movement = IsValid(Creature) ? Creature->GetCharacterMovement() : nullptr;
      // The distance leaves out height: a creature that has dropped 200 m straight down is still
      // near on the map, while a distance in three dimensions would lose it beyond 50 m.
      if (Movement && Movement->MovementMode == MOVE_Falling &&
          FVector::Dist2D(Creature->GetActorLocation(), Druvel->GetActorLocation()) <= CreatureRadius) {
        return FString::Printf("the creature %s near player '%s' is falling at %s", *Creature->GetName(), *Pair.Name,
                               *Creature->GetActorLocation().ToString());
      }
    }
  }
  return FString();
}

// Completes nothing itself: it waits for what the players gathered and crafted to show up as
// finished quests on the server and on each client.
UKestruneGauntletController_PlayThrough::EStep UKestruneGauntletController_PlayThrough::Quest() {
  for (UWorld* World : Machines()) {
    const FString Where = World == Server.Get() ? FString("the server") : FString("a client");
    if (!QD_PlayThroughQueries::IsQuestCompleted(World, GatherQuest) || !QD_PlayThroughQueries::IsQuestCompleted(World, CraftQuest)) {
      return Wait(FString::Printf("on %s the gather and craft quests are not completed (completed: %s)", *Where,
                                  *Join(QD_PlayThroughQueries::GetCompletedQuests(World))));
    }
    // A player already standing where the lost Druvel hides finishes the next quest as it starts.
    if (!QD_PlayThroughQueries::IsQuestActive(World, FindQuest) && !QD_PlayThroughQueries::IsQuestCompleted(World, FindQuest)) {
      return Wait(FString::Printf("on %s the next quest %s has not started (active: %s)", *Where, *FindQuest,
                                  *Join(QD_PlayThroughQueries::GetActiveQuests(World))));
    }
  }
  return EStep::Passed;
}

// Passes when each machine has shown a line at some time in the phase, no scene is running any
// more and the players have their Druvels back.
UKestruneGauntletController_PlayThrough::EStep UKestruneGauntletController_PlayThrough::Dialogue() {
  // With a world gone, Machines() is shorter and its indices no longer fit the flags, so a flag
  // could be credited to the wrong client. A differing count therefore fails at once.
  if (Num(Machines()) != Num(SeenDialogueLine)) return Fail("a machine of the session is gone");
  for (int32 Index = 0; Index < Num(SeenDialogueLine); ++Index) {
    if (!SeenDialogueLine[Index]) {
      return Wait(Index > 0 ? FString::Printf("client %d heard no dialogue line", Index)
                            : FString("not available: no dialogue of the quest chain has started"));
    }
  }
  // The players listen to the end (PressOnInDialogue), then play on with their Druvels.
  if (RunningDialogue(Server.Get())) return Wait("the dialogue scene did not end");
  // Asks for the possessed Druvel on purpose. ServerDruvel also accepts one that the dialogue
  // component still holds, which would hide a player that never got it back.
  for (const FPlayerPair& Pair : Pairs) {
    if (!QD_PlayThroughQueries::GetDruvel(Pair.Server.Get())) {
      return Wait(FString::Printf("player '%s' did not get its Druvel back after the dialogue", *Pair.Name));
    }
  }
  return EStep::Passed;
}

// Until the server has the marker, each tick moves the first player to the next search point;
// after that the step waits for the marker on all the other machines. If the marker is there from
// the start, no search takes place.
UKestruneGauntletController_PlayThrough::EStep UKestruneGauntletController_PlayThrough::FoundDruvelMarker() {
  const FGameplayTag Pin = FoundDruvelPin();
  if (!Pin.IsValid()) return Fail("not available: the marker category UI.Map.Pin.FoundDruvel is not defined");
  // The first player searches the hint circles of the map's lost-Druvel search areas one after
  // the other, as a player walks a circle: over a grid whose points lie closer together than the
  // hidden trigger's reach, one point a frame, nearest the circle's centre first.
  if (!QD_PlayThroughQueries::HasMapMarker(Server.Get(), Pin)) {
    const FGameplayTag SearchPin = FGameplayTag::RequestGameplayTag(FName("UI.Map.Pin.LostDruvelSearchArea"), false);
    const TArray<FVector> Areas = QD_PlayThroughQueries::GetMapMarkerLocations(Server.Get(), SearchPin);
    // Gives up on searching only while no route has been planned. Search areas may disappear from
    // the map later on without stopping a search under way.
    if (Areas.empty() && Watched.empty()) {
      return Wait(UQD_MapManager::FindArchetypeByTag(Pin)
                      ? FString("not available: the map shows no search area of a lost Druvel to search")
                      : FString("not available: no search area of a lost Druvel and no marker archetype of UI.Map.Pin.FoundDruvel"));
    }
    // Plans the route once, from the areas known at this moment, and remembers where the player
    // stood so that it can be put back. The points of one area all come before those of the next.
    if (Watched.empty()) {
      SearchStart = ServerDruvel(Pairs[0])->GetActorLocation();
      for (const FVector& Centre : Areas) {
        TArray<FVector> Points;
        // The number of grid cells to go each way, not the phase's list of steps. (6000 + 2000) /
        // 2000 gives 4, so X and Y run from -4 to 4.
        const int32 Steps = int32(std::ceil((SearchHintRadius + SearchSpacing) / SearchSpacing));
        for (int32 X = -Steps; X <= Steps; ++X) {
          for (int32 Y = -Steps; Y <= Steps; ++Y) {
            const FVector Offset(X * SearchSpacing, Y * SearchSpacing, 0.0);
            // Cuts the square down to a circle that reaches one spacing beyond the hint, so that
            // the rim is covered too. (4, 0) lies at 8000 and stays, (4, 1) at about 8246 is
            // dropped; 49 of the 81 points remain. Each is raised by 150 to put the player above
            // the centre's height.
            if (Offset.Size() <= SearchHintRadius + SearchSpacing) Points.push_back(Centre + Offset + FVector(0.0, 0.0, 150.0));
          }
        }
        // Points at equal distance keep the order of the grid, so the route is the same for the
        // same area each time.
        std::stable_sort(Points.begin(), Points.end(),
                         [&](const FVector& A, const FVector& B) { return FVector::DistSquared(A, Centre) < FVector::DistSquared(B, Centre); });
        Watched.insert(Watched.end(), Points.begin(), Points.end());
      }
    }
    // Stage is the index of the next point. When the points run out the player stays at the last
    // one, and the step keeps waiting for the marker until its time is up.
    if (Stage < Num(Watched)) PlaceDruvel(Pairs[0], Watched[Stage++]);
    return Wait(FString::Printf("player '%s' searched %d areas and found no lost Druvel (%s)", *Pairs[0].Name, Num(Areas),
                                QD_PlayThroughQueries::IsQuestCompleted(Server.Get(), FindQuest)
                                    ? "the search ended; Lumi's avatar is not in the world"
                                    : "the search goes on"));
  }
  // Found: the searcher goes back where it stood (a search point may lie in the air or the hill).
  if (SearchStart) {
    PlaceDruvel(Pairs[0], *SearchStart);
    SearchStart.reset();
  }
  for (UWorld* World : Machines()) {
    if (!QD_PlayThroughQueries::HasMapMarker(World, Pin)) {
      return Wait(World == Server.Get() ? FString("the server's map has no found-Druvel marker")
                                        : FString("a client's map has no found-Druvel marker"));
    }
  }
  return EStep::Passed;
}

// Moves one player far off, waits for it to stand, and then copies the server's state into the
// record. Its place has to be settled before the copy, because the reload phase counts on it
// coming back there.
UKestruneGauntletController_PlayThrough::EStep UKestruneGauntletController_PlayThrough::RecordWorld() {
  UWorld* ServerWorld = Server.Get();
  FQD_PlayThroughRecord& Record = GetRecord();
  // The creatures that came to the players since the Creature step stand too.
  if (Stage == 0) {
    // Checked only before the first drop, as Stage is no longer 0 afterwards.
    const FString Falling = FallingNearPlayers();
    if (!Falling.IsEmpty()) return Wait(Falling);
  }
  // The last player walks off far from the used-up nodes first, so that the second host starts
  // it where the server sends nothing of them by distance: its client then shows what the
  // server sends regardless, not what it saw of them nearby.
  // It drops east of them, else (a slope it slides down, a place it cannot stand) north, west,
  // south, until it stands.
  const FPlayerPair& Walker = Pairs.back();
  constexpr int32 Directions = 4;
  // The first drop is made at once, and each further one after more than 3 seconds without
  // standing. Stage counts the drops made and is raised after Offsets is read, so the index stays
  // within 0 to 3. After the fourth there is no other direction, and the step waits on that one.
  if (Stage < Directions && (Stage == 0 || StageTime > 3.f)) {
    const AQD_ResourceNode* Used = nullptr;
    for (AQD_ResourceNode* Node : TActorRange<AQD_ResourceNode>(ServerWorld)) {
      if (IsValid(Node) && Node->GetIsDestroyed()) Used = Node;
    }
    if (!Used) return Fail("the players used up no resource node");
    // The cull distance is stored squared, hence the root. A stored 225000000 gives 15000, and
    // with the margin of 10000 the player lands 25000 units away.
    const double Reach = std::sqrt(double(Used->NetCullDistanceSquared)) + FarFromNodes;
    const FVector Offsets[Directions] = {{Reach, 0.0, 0.0}, {0.0, Reach, 0.0}, {-Reach, 0.0, 0.0}, {0.0, -Reach, 0.0}};
    PlaceDruvel(Walker, Used->GetActorLocation() + Offsets[Stage] + FVector(0.0, 0.0, FallHeight));
    ++Stage;
    StageTime = 0.f;
  }
  if (Stage <= Directions) {
    const UCharacterMovementComponent* Movement = ServerDruvel(Walker)->GetCharacterMovement();
    // Right after the move the Druvel may still be in the walking mode of the place it left, so
    // the first half second proves nothing. Later, walking means that it has found ground.
    if (StageTime < 0.5f || !Movement || Movement->MovementMode != MOVE_Walking) {
      return Wait(FString::Printf("player '%s' did not come to stand far from the used-up nodes (last at %s)", *Walker.Name,
                                  *ServerDruvel(Walker)->GetActorLocation().ToString()));
    }
    // One past the last direction, so that neither the drop nor the wait above applies any more.
    Stage = Directions + 1;
  }
  Record.Players.clear();
  for (const FPlayerPair& Pair : Pairs) {
    Record.Players.push_back({Pair.Name, QD_PlayThroughQueries::GetPackContents(ServerDruvel(Pair))});
  }
  Record.BuiltStructures.clear();
  for (AQD_StructureGridActor* Grid : TActorRange<AQD_StructureGridActor>(ServerWorld)) {
    // Leaves out grids made from a template and those that are not a player's, so the list holds
    // what was built during play. Record.Structures below is the query's count for the world and
    // may be larger.
    if (!IsValid(Grid) || Grid->HasTemplate() || !QD_PlayThroughQueries::IsPlayerGrid(Grid)) continue;
    for (const FStructureRecord& Structure : Grid->GetStructureRecords()) {
      Record.BuiltStructures.push_back({Structure.AssetId.ToString(), Structure.Transform.GetLocation()});
    }
  }
  Record.DepletedNodes.clear();
  for (AQD_ResourceNode* Node : TActorRange<AQD_ResourceNode>(ServerWorld)) {
    // Nodes are saved by name, since pointers mean nothing in the reloaded world; the Nodes step
    // looks them up by the same name.
    if (IsValid(Node) && Node->GetIsDestroyed()) Record.DepletedNodes.push_back(Node->GetName());
  }
  Record.Structures = QD_PlayThroughQueries::CountStructures(ServerWorld);
  Record.ActiveQuests = QD_PlayThroughQueries::GetActiveQuests(ServerWorld);
  Record.CompletedQuests = QD_PlayThroughQueries::GetCompletedQuests(ServerWorld);
  Record.FogRevealed = QD_PlayThroughQueries::GetFogRevealed(ServerWorld);
  Record.Identities = QD_PlayThroughQueries::GetCreatureIdentities(ServerWorld);
  Record.FoundMarkers = Num(QD_PlayThroughQueries::GetMapMarkerLocations(ServerWorld, FoundDruvelPin()));
  // Set last, after all the fields are filled. If the step fails earlier it stays false, and Items
  // reports that there is nothing to compare.
  Record.bRecorded = true;
  for (const FQD_PlayThroughRecord::FPlayer& Player : Record.Players) {
    UE_LOG(LogQDGauntlet, Display, "Play-through: player '%s' saves %s.", *Player.Name, *Describe(Player.Pack));
  }
  UE_LOG(LogQDGauntlet, Display, "Play-through: the world saves %d structures (%d built), quests active %s, completed %s, fog %.2f, %d creature identities.",
         Record.Structures, Num(Record.BuiltStructures), *Join(Record.ActiveQuests), *Join(Record.CompletedQuests),
         Record.FogRevealed, Num(Record.Identities));
  return EStep::Passed;
}

// Goes by the saved players, not by those present: each one must be back and hold the same pack on
// the server and on its own client.
UKestruneGauntletController_PlayThrough::EStep UKestruneGauntletController_PlayThrough::Items() {
  const FQD_PlayThroughRecord& Record = GetRecord();
  if (!Record.bRecorded) return Fail("the first host recorded nothing to compare");
  for (const FQD_PlayThroughRecord::FPlayer& Player : Record.Players) {
    // Matched by name, the one thing the record keeps of a player's identity. Pairs is already
    // complete when this runs, so a missing name is a failure and not a wait.
    const auto Pair = std::find_if(Pairs.begin(), Pairs.end(), [&](const FPlayerPair& P) { return P.Name == Player.Name; });
    if (Pair == Pairs.end()) return Fail(FString::Printf("player '%s' did not come back", *Player.Name));
    const TArray<TPair<FString, int32>> OnServer = QD_PlayThroughQueries::GetPackContents(ServerDruvel(*Pair));
    // The lists are compared entry by entry, so names, counts and order must all agree. The server
    // is tested before the client to show whether the items were not restored or merely have not
    // arrived.
    if (OnServer != Player.Pack) {
      return Wait(FString::Printf("player '%s' holds %s, saved %s", *Player.Name, *Describe(OnServer), *Describe(Player.Pack)));
    }
    if (QD_PlayThroughQueries::GetPackContents(ClientDruvel(*Pair)) != Player.Pack) {
      return Wait(FString::Printf("player '%s' does not see its saved items", *Player.Name));
    }
  }
  return EStep::Passed;
}

// First makes sure that at least one player stands out of range of a used-up node, as the check of
// the clients would prove little otherwise. Then each saved node has to exist and be used up on
// every machine.
UKestruneGauntletController_PlayThrough::EStep UKestruneGauntletController_PlayThrough::Nodes() {
  const FQD_PlayThroughRecord& Record = GetRecord();
  if (Record.DepletedNodes.empty()) return Fail("the first host saved no used-up resource node to find");
  const TArray<UWorld*> Worlds = Machines();
  // The player that saved far from the nodes is still there: what its client shows of them came
  // from the server whatever the distance.
  bool bAnyFar = false;
  for (AQD_ResourceNode* Node : TActorRange<AQD_ResourceNode>(Server.Get())) {
    if (!IsValid(Node) || !Node->GetIsDestroyed()) continue;
    for (const FPlayerPair& Pair : Pairs) {
      const AQD_DruvelCharacter* Druvel = ServerDruvel(Pair);
      // Both sides are squared, which spares a root. With a stored 225000000, a player 16000 units
      // away gives 256000000 and counts as far.
      bAnyFar |= Druvel && FVector::DistSquared(Druvel->GetActorLocation(), Node->GetActorLocation()) > double(Node->NetCullDistanceSquared);
    }
  }
  if (!bAnyFar) return Fail("no player came back far from the used-up nodes, so no client shows what the server sends of them by distance");
  for (int32 Index = 0; Index < Num(Worlds); ++Index) {
    for (const FString& Name : Record.DepletedNodes) {
      const AQD_ResourceNode* Found = nullptr;
      for (AQD_ResourceNode* Node : TActorRange<AQD_ResourceNode>(Worlds[Index])) {
        if (IsValid(Node) && Node->GetName() == Name) Found = Node;
      }
      // A node passes only if it exists and is used up. One that is missing is as wrong as one
      // that is whole again, and the messages below tell the two apart.
      if (Found && Found->GetIsDestroyed()) continue;
      // Index 0 is the server. A fault there means that the saved state was not restored, while
      // one further on means that a client was not told of it.
      if (Index == 0) return Wait(FString::Printf("on the server the used-up node %s is %s", *Name, Found ? "whole again" : "gone"));
      // How far the client's own player stands from it says whether the server had to send it.
      const auto Pair = std::find_if(Pairs.begin(), Pairs.end(), [&](const FPlayerPair& P) { return P.ClientWorld.Get() == Worlds[Index]; });
      const AQD_DruvelCharacter* Mine = Pair != Pairs.end() ? ClientDruvel(*Pair) : nullptr;
      const FString Distance = Found && Mine ? FString::Printf(", %.0f m from its player", FVector::Dist(Found->GetActorLocation(), Mine->GetActorLocation()) / 100.0)
                                             : FString();
      return Wait(FString::Printf("on client %d the used-up node %s is %s%s", Index, *Name, Found ? "whole" : "missing", *Distance));
    }
  }
  return EStep::Passed;
}

// Looks only at the server: each saved piece has to be found again, and then the total has to
// match.
UKestruneGauntletController_PlayThrough::EStep UKestruneGauntletController_PlayThrough::Structures() {
  const FQD_PlayThroughRecord& Record = GetRecord();
  UWorld* ServerWorld = Server.Get();
  for (const FQD_PlayThroughRecord::FStructure& Built : Record.BuiltStructures) {
    if (!HasBuiltPiece(ServerWorld, Built)) {
      return Wait(FString::Printf("the built piece %s at %s is not back", *Built.AssetId, *Built.Location.ToString()));
    }
  }
  if (Record.BuiltStructures.empty()) return Fail("the first host saved no built piece to find");
  // The search above cannot see a piece that came back twice, nor a lost structure that was not on
  // the saved list. The total shows both: 40 saved and 41 now means one too many.
  const int32 Now = QD_PlayThroughQueries::CountStructures(ServerWorld);
  if (Now != Record.Structures) return Wait(FString::Printf("the world holds %d structures, saved %d", Now, Record.Structures));
  return EStep::Passed;
}

UKestruneGauntletController_PlayThrough::EStep UKestruneGauntletController_PlayThrough::Quests() {
  const FQD_PlayThroughRecord& Record = GetRecord();
  if (Record.ActiveQuests.empty() && Record.CompletedQuests.empty()) return Fail("the first host saved no quest state to find");
  for (UWorld* World : Machines()) {
    const TArray<FString> Active = QD_PlayThroughQueries::GetActiveQuests(World);
    const TArray<FString> Completed = QD_PlayThroughQueries::GetCompletedQuests(World);
    // Exact comparison in both directions: a quest that is missing, extra or listed in another
    // order counts as a difference. It waits, since quests may still be loading or on their way to
    // a client.
    if (Active != Record.ActiveQuests || Completed != Record.CompletedQuests) {
      return Wait(FString::Printf("%s has quests active %s, completed %s; saved active %s, completed %s",
                                  World == Server.Get() ? "the server" : "a client", *Join(Active), *Join(Completed),
                                  *Join(Record.ActiveQuests), *Join(Record.CompletedQuests)));
    }
  }
  return EStep::Passed;
}

UKestruneGauntletController_PlayThrough::EStep UKestruneGauntletController_PlayThrough::Fog() {
  const FQD_PlayThroughRecord& Record = GetRecord();
  // Written as a negation so that a value that is not a number ends up here as well as zero and
  // negative ones.
  if (!(Record.FogRevealed > 0.0)) return Fail("not available: the first host's fog revealed nothing to find");
  // The players reveal more as they play on, so the saved share is the least.
  const double Now = QD_PlayThroughQueries::GetFogRevealed(Server.Get());
  // The small margin keeps rounding in the saved number from looking like lost fog. With 0.25
  // saved, 0.25 and 0.26 pass and 0.24 waits.
  if (Now + 1e-9 < Record.FogRevealed) {
    return Wait(FString::Printf("the fog has revealed %.4f of the map, saved %.4f", std::max(Now, 0.0), Record.FogRevealed));
  }
  return EStep::Passed;
}

UKestruneGauntletController_PlayThrough::EStep UKestruneGauntletController_PlayThrough::Identities() {
  const FQD_PlayThroughRecord& Record = GetRecord();
  if (Record.Identities.empty()) return Fail("not available: the world held no creature identities to save");
  // Each saved identity is back exactly once, on the server and on every client.
  for (UWorld* World : Machines()) {
    const TArray<FString> Now = QD_PlayThroughQueries::GetCreatureIdentities(World);
    const FString Where = World == Server.Get() ? FString("the server") : FString("a client");
    for (const FString& Name : Record.Identities) {
      // Only saved names are counted, so a creature that has appeared since does no harm. None may
      // still be on its way and is waited for; two or more fails at once, as that identity was
      // brought back twice.
      const auto Count = std::count(Now.begin(), Now.end(), Name);
      if (Count == 0) return Wait(FString::Printf("on %s the creature identity %s is not back", *Where, *Name));
      if (Count > 1) return Fail(FString::Printf("on %s the creature identity %s is held %d times", *Where, *Name, int32(Count)));
    }
  }
  return EStep::Passed;
}

UKestruneGauntletController_PlayThrough::EStep UKestruneGauntletController_PlayThrough::Marker() {
  const FQD_PlayThroughRecord& Record = GetRecord();
  if (Record.FoundMarkers == 0) return Fail("the first host saved no found-Druvel marker to find");
  // The saved marker comes back once; the found Druvel is not marked again on load.
  for (UWorld* World : Machines()) {
    const int32 Now = Num(QD_PlayThroughQueries::GetMapMarkerLocations(World, FoundDruvelPin()));
    // Too few and too many are both waited out, so a duplicate marker shows up as a timeout with
    // the two counts in the message.
    if (Now != Record.FoundMarkers) {
      return Wait(FString::Printf("%s's map has %d found-Druvel markers, saved %d", World == Server.Get() ? "the server" : "a client",
                                  Now, Record.FoundMarkers));
    }
  }
  return EStep::Passed;
}
