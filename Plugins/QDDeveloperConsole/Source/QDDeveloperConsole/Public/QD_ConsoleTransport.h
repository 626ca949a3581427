#pragma once
// The console's network channel on a player controller: command lines from the owning client
// to the server, and their output back. The server runs a line only for the controller that
// owns the component, and only when that controller has a cheat manager on the server.

#include "Core/Guid.h"
#include "Object/Delegates.h"
#include "QD_ConsoleExecution.h"
#include "QD_ConsoleState.h"
#include "QD_ConsoleTypes.h"
#include "World/ActorComponent.h"

class APlayerController;

DECLARE_MULTICAST_DELEGATE_ThreeParams(FQD_OnConsoleClientOutput, const FString& /*Id*/,
                                       const TArray<FQD_ConsoleOutputMessage>& /*Output*/, const FString& /*State*/);

class UQD_ConsoleTransport : public UActorComponent {
  QD_CLASS(UQD_ConsoleTransport, UActorComponent)

  UQD_ConsoleTransport();
  void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

  // Owning client -> server: run the resolved line for the owner; Id names the issuing record.
  void ServerRun(FString Id, FString Command);
  // Server -> owning client: one batch of a command's output, or its state.
  void ClientOutput(FString Id, TArray<FQD_ConsoleOutputMessage> Output, FString State);
  // The remote state query's messages; received without effect.
  void ServerState(FGuid Request, uint32 Categories);
  void ServerEndState(FGuid Request);
  // Server -> owning client: the answer to a state request; received without effect.
  void ClientState(FGuid Request, TArray<FQD_ConsoleStateEntry> Entries, int32 Omitted, bool bAvailable,
                   bool bUnchanged);
  // State answers received (nothing acts on them; tests read the count).
  int32 GetStateAnswersReceived() const { return StateAnswersReceived; }

  // The owner as a player controller, or null.
  APlayerController* GetOwningController() const;
  // The sink of an execution context whose output belongs to the record Id.
  FQD_ConsoleOutputSink MakeSink(const FString& Id);

  // Raised on the owning client for every batch it receives (after it is logged).
  FQD_OnConsoleClientOutput OnClientOutput;

 private:
  TOptional<FGuid> StateRequest;
  int32 StateAnswersReceived = 0;
  // A refused request is logged for the first one only: a client may send them at any rate.
  bool bLoggedRefusal = false;
};
