/*
 * Carries a line of text from the host to every player's log. The server call checks the sender,
 * filters the text and walks the player controllers, calling the client function on each one's own
 * component. That function either runs in place for a local owner or forwards the call to the
 * owning client.
 */
#include "KestruneGame/Player/KestruneMessageComponent.h"

#include "KestruneGame/Core/KestruneLogChannels.h"
#include "Net/RemoteCall.h"
#include "Object/Reflection.h"
#include "KestruneGame/Player/KestrunePlayerController.h"
#include "World/ActorIterator.h"
#include "World/World.h"

QD_IMPLEMENT_CLASS(UKestruneMessageComponent, KestruneGame) {
  QD_FUNCTION(R, Server_SendMessageToAllClients,
             FUNC_Net | FUNC_NetServer | FUNC_NetReliable | FUNC_BlueprintCallable, {"Message"});
  QD_FUNCTION(R, Client_ReceiveMessage, FUNC_Net | FUNC_NetClient | FUNC_NetReliable, {"Message"});
}

namespace {
// Control characters would let a message forge log lines of its own.
FString MakePrintable(const FString& Message) {
  FString Result;
  for (const char Character : Message) {
    const auto Byte = static_cast<unsigned char>(Character);
    // Cut only before a character's first byte, so no UTF-8 sequence is split.
    const bool bContinuation = (Byte & 0xC0) == 0x80;
    // Length is counted in bytes and may run slightly over: a three-byte character starting at
    // offset 511 is kept whole, giving 514 bytes.
    if (Result.Len() >= UKestruneMessageComponent::MaxMessageLength && !bContinuation) break;
    Result += (Byte < 0x20 || Byte == 0x7f) ? ' ' : Character;
  }
  return Result;
}
}  // namespace

UKestruneMessageComponent::UKestruneMessageComponent() { SetIsReplicatedByDefault(true); }

void UKestruneMessageComponent::Server_SendMessageToAllClients(const FString& Message) {
  QD_RPC(Server_SendMessageToAllClients, Message);
  const auto* Sender = GetOwner<APlayerController>();
  // On the server only the host's own controller is local, so this test refuses remote players.
  if (!IsValid(Sender) || !Sender->IsLocalController()) {
    UE_LOG(LogKestrune, Warning, "KestruneMessageComponent: only the host may send messages to all players.");
    return;
  }
  const FString Printable = MakePrintable(Message);
  for (TActorIterator<APlayerController> It(GetWorld()); It; ++It) {
    auto* Controller = Cast<AKestrunePlayerController>(*It);
    // Controllers of another class, or without this component, are passed over.
    auto* Component = Controller ? Controller->FindComponentByClass<UKestruneMessageComponent>() : nullptr;
    if (IsValid(Component)) Component->Client_ReceiveMessage(Printable);
  }
}

void UKestruneMessageComponent::Client_ReceiveMessage(const FString& Message) {
  // The host's own controller hears it here; a remote player's travels to its client.
  if (const auto* Owner = GetOwner<APlayerController>(); !Owner || !Owner->IsLocalController()) {
    QD_RPC(Client_ReceiveMessage, Message);
    return;
  }
  const FString Prefix = FString("[") + FString("KestruneMessageComponent") + FString("] ");
  // The text is filtered again on arrival, so the log does not depend on the sender having done
  // it. A second pass leaves filtered text unchanged.
  UE_LOG(LogKestrune, Log, "%s%s", *Prefix, *MakePrintable(Message));
}
