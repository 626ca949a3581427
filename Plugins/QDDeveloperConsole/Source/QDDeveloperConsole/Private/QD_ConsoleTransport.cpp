/*
 * Carries console commands from a player to the server and brings their output back. ServerRun
 * checks the request and runs the line with a sink from MakeSink; the sink passes the messages to
 * ClientOutput, or straight to the console when the active controller is local. The Id sent with a
 * command travels through unchanged and ties each piece of output to its console record.
 */
#include "QD_ConsoleTransport.h"

#include "Framework/CheatManager.h"
#include "Framework/PlayerController.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "QD_ConsoleSchema.h"
#include "QD_ConsoleSubsystem.h"

QD_IMPLEMENT_CLASS(UQD_ConsoleTransport, QDDeveloperConsole) {
  // Reliable in both directions, since a lost command or output line would not be noticed by
  // either side.
  const EFunctionFlags ToServer = FUNC_Net | FUNC_NetServer | FUNC_NetReliable;
  const EFunctionFlags ToClient = FUNC_Net | FUNC_NetClient | FUNC_NetReliable;
  QD_FUNCTION(R, ServerRun, ToServer, {"Id", "Command"});
  QD_FUNCTION(R, ClientOutput, ToClient, {"Id", "Output", "State"});
  QD_FUNCTION(R, ServerState, ToServer, {"Request", "Categories"});
  QD_FUNCTION(R, ServerEndState, ToServer, {"Request"});
  QD_FUNCTION(R, ClientState, ToClient,
             {"Request", "Entries", "Omitted", "bAvailable", "bUnchanged"});
}

namespace {
// Inclusive limit: an Id of length 64 passes, and one of 65 makes ServerRun return without a
// reply.
constexpr int32 MaxIdLength = 64;
}

UQD_ConsoleTransport::UQD_ConsoleTransport() { SetIsReplicatedByDefault(true); }

void UQD_ConsoleTransport::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  StateRequest.reset();
  Super::EndPlay(EndPlayReason);
}

APlayerController* UQD_ConsoleTransport::GetOwningController() const { return Cast<APlayerController>(GetOwner()); }

void UQD_ConsoleTransport::ServerRun(FString Id, FString Command) {
  QD_RPC(ServerRun, Id, Command);
  // Reaches here only from the owning connection (or on the authority itself); the line runs
  // for this component's own controller and nobody else's.
  APlayerController* Owner = GetOwningController();
  if (!Owner || Id.Len() > MaxIdLength) return;
  // A valid CheatManager on the owning controller is what permits a command here. A line of
  // exactly MaxLineLength still runs.
  if (IsValid(Owner->CheatManager.Get()) && Command.Len() <= QD_ConsoleLimits::MaxLineLength) {
    RunWithContext(Owner, Id, Command, MakeSink(Id));
    return;
  }
  // One warning per component, so repeated requests cannot fill the log. The client still gets its
  // answer below each time.
  if (!bLoggedRefusal) {
    bLoggedRefusal = true;
    UE_LOG(LogTemp, Warning, "Console request from %s refused: cheats are not allowed for this player or the line is too long.",
           *EscapeForLog(Owner->GetName()));
  }
  ClientOutput(Id,
               {FQD_ConsoleOutputMessage{"Server execution is unavailable or the command is too long.",
                                         EQD_ConsoleOutputLevel::Error, FString()}},
               "Unavailable");
}

void UQD_ConsoleTransport::ClientOutput(FString Id, TArray<FQD_ConsoleOutputMessage> Output, FString State) {
  QD_RPC(ClientOutput, Id, Output, State);
  {
    // Received lines are not output of whatever command runs here now.
    FQD_ConsoleExecutionScope NotCaptured(nullptr);
    for (const FQD_ConsoleOutputMessage& Message : Output) {
      const ELogVerbosity::Type Verbosity = VerbosityFromOutputLevel(Message.Level);
      if (!LogTemp.IsSuppressed(Verbosity)) {
        FLogRouter::LogPrintf(LogTemp, Verbosity, "Console [%s]: %s", *State, *Message.Text);
      }
    }
  }
  // The console is optional here: listeners of OnClientOutput are told whether or not one exists.
  if (UQD_ConsoleSubsystem* Console = UQD_ConsoleSubsystem::ForPlayer(GetOwningController())) {
    Console->AppendRecordOutput(Id, Output, State);
  }
  OnClientOutput.Broadcast(Id, Output, State);
}

void UQD_ConsoleTransport::ServerState(FGuid Request, uint32 Categories) { QD_RPC(ServerState, Request, Categories); }

void UQD_ConsoleTransport::ServerEndState(FGuid Request) { QD_RPC(ServerEndState, Request); }

void UQD_ConsoleTransport::ClientState(FGuid Request, TArray<FQD_ConsoleStateEntry> Entries, int32 Omitted,
                                       bool bAvailable, bool bUnchanged) {
  QD_RPC(ClientState, Request, Entries, Omitted, bAvailable, bUnchanged);
  ++StateAnswersReceived;
}

FQD_ConsoleOutputSink UQD_ConsoleTransport::MakeSink(const FString& Id) {
  // A command may answer after this component is gone, so the sink keeps a weak pointer and its
  // own copy of Id. Late output is then dropped.
  TWeakObjectPtr<UQD_ConsoleTransport> WeakThis(this);
  return [WeakThis, Id](const TArray<FQD_ConsoleOutputMessage>& Messages, const FString& State) {
    UQD_ConsoleTransport* Transport = WeakThis.Get();
    if (!Transport) return;
    // The path is chosen at each call rather than when the sink is made, so a change of controller
    // in between is taken into account.
    APlayerController* Active = GetActiveController(Transport->GetOwningController());
    if (!Active || !Active->IsLocalController()) {
      Transport->ClientOutput(Id, Messages, State);
      return;
    }
    // A local player's own command: its console record takes the output directly.
    if (UQD_ConsoleSubsystem* Console = UQD_ConsoleSubsystem::ForPlayer(Active)) {
      Console->AppendRecordOutput(Id, Messages, State);
    }
  };
}
