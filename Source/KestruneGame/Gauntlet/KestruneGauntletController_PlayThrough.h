#pragma once
// The scripted play-through: a host with client worlds of its own process plays the default
// world through, then a second host loads what the first saved. The program hosts and saves;
// this controller runs the named steps, each of which acts as players do and checks the game
// through its public queries on the server and on every client. A step that does not hold
// within its time is logged with its name and reason, and the run then fails; the remaining
// steps still run, so one run names every step that failed.

#include <functional>

#include "KestruneGame/Gauntlet/KestruneGauntletControllerBase.h"

class AActor;
class AQD_DruvelCharacter;
class APlayerController;

// What the first host's world held when it saved, for the second host to find again.
struct FQD_PlayThroughRecord {
  struct FPlayer {
    FString Name;
    TArray<TPair<FString, int32>> Pack;
  };
  // A piece the players built: what it is and where it stands (its id is the world's to give).
  struct FStructure {
    FString AssetId;
    FVector Location = FVector::ZeroVector;
  };
  TArray<FPlayer> Players;
  TArray<FStructure> BuiltStructures;
  // The resource nodes the players used up, by name.
  TArray<FString> DepletedNodes;
  int32 Structures = 0;
  TArray<FString> ActiveQuests;
  TArray<FString> CompletedQuests;
  double FogRevealed = -1.0;
  TArray<FString> Identities;
  // Found-Druvel markers on the server's map.
  int32 FoundMarkers = 0;
  // "<step>: <reason>" of every step that did not hold, in both hosts.
  TArray<FString> Failures;
  bool bRecorded = false;
};

enum class EQD_PlayThroughPhase : uint8 {
  // The first host: play, then record what the save will hold.
  Play,
  // The second host, on the save: find it all again.
  Reload,
};

class UKestruneGauntletController_PlayThrough : public UKestruneGauntletControllerBase {
  QD_CLASS(UKestruneGauntletController_PlayThrough, UKestruneGauntletControllerBase)

 public:
  // Its steps are its own: no settings asset, no test worlds to open.
  void OnInit() override {}
  void OnPreMapChange() override {}
  void OnPostMapChange(UWorld* World) override {}
  void OnStateChange(FName OldState, FName NewState) override {}
  void OnTick(float DeltaTime) override;

  // Starts a phase on a hosted world and the client worlds of this process.
  void BeginPhase(EQD_PlayThroughPhase InPhase, UWorld* InServer, const TArray<UWorld*>& InClients);
  // Every step of the phase has run (the play phase then waits for the program's save).
  bool IsPhaseOver() const { return bPhaseOver; }
  // Ends the run: exit code 0 when no step failed in either host.
  void FinishRun(const FString& ExtraFailure = FString());

  // The record the first host leaves for the second; one per process.
  static FQD_PlayThroughRecord& GetRecord();

 private:
  enum class EStep : uint8 { Waiting, Passed, Failed };
  struct FStepDef {
    const char* Name;
    EStep (UKestruneGauntletController_PlayThrough::*Run)();
    // How long it may wait, in seconds of game time.
    float Seconds = 30.f;
  };

  // The play phase's steps.
  EStep Players();
  EStep Gather();
  EStep Craft();
  EStep Build();
  EStep Creature();
  EStep Quest();
  EStep Dialogue();
  EStep FoundDruvelMarker();
  EStep RecordWorld();
  // The reload phase's steps (Players first again).
  EStep Items();
  EStep Nodes();
  EStep Structures();
  EStep Quests();
  EStep Fog();
  EStep Identities();
  EStep Marker();

  // Why a creature within the creature radius of a player (on the map) is falling; empty when
  // none is.
  FString FallingNearPlayers() const;
  // The player a dialogue scene holds presses on through it.
  void PressOnInDialogue(float DeltaTime);
  EStep Fail(const FString& Reason);
  // Waiting with a reason: the failure's text when the step's time runs out.
  EStep Wait(const FString& Reason);
  void NextStep();

  // The client's player and its Druvel on the server and on the client.
  struct FPlayerPair {
    TWeakObjectPtr<APlayerController> Server;
    TWeakObjectPtr<APlayerController> Client;
    TWeakObjectPtr<UWorld> ClientWorld;
    FString Name;
  };
  AQD_DruvelCharacter* ServerDruvel(const FPlayerPair& Pair) const;
  AQD_DruvelCharacter* ClientDruvel(const FPlayerPair& Pair) const;
  // Every machine of the session: the server first, then the clients.
  TArray<UWorld*> Machines() const;
  // Moves a Druvel on the server and on its client to Location.
  void PlaceDruvel(const FPlayerPair& Pair, const FVector& Location) const;
  // A gather request from the player's own client, as its key sends.
  bool GatherFromClient(const FPlayerPair& Pair) const;

  EQD_PlayThroughPhase Phase = EQD_PlayThroughPhase::Play;
  TWeakObjectPtr<UWorld> Server;
  TArray<TWeakObjectPtr<UWorld>> Clients;
  TArray<FPlayerPair> Pairs;
  TArray<FStepDef> Steps;
  int32 StepIndex = 0;
  int32 Stage = 0;
  float StepTime = 0.f;
  float StageTime = 0.f;
  // Since the last press through a running dialogue scene.
  float DialogueTime = 0.f;
  FString WaitingFor;
  bool bPhaseOver = true;
  bool bStepFailed = false;
  // Per-step scratch: ids of built pieces, creature watch points.
  TArray<int32> BuiltIds;
  TArray<FVector> Watched;
  TArray<TWeakObjectPtr<AActor>> WatchedCreatures;
  // Per machine (server first): a dialogue line played there at some point of the phase, also
  // one that ended before the Dialogue step.
  TArray<bool> SeenDialogueLine;
  bool bAsked = false;
  // Where the searching player stood before it searched, to come back to solid ground.
  TOptional<FVector> SearchStart;
};
