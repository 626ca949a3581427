#pragma once
// UKestruneMessageComponent: lets the host send a line of text to every player. Each game
// player controller carries one; the text is logged (and shown on screen where that exists) on
// every client.

#include "World/ActorComponent.h"

class UKestruneMessageComponent : public UActorComponent {
  QD_CLASS(UKestruneMessageComponent, UActorComponent)

  UKestruneMessageComponent();

  // Longest message passed on; the rest is cut.
  static constexpr int32 MaxMessageLength = 512;

  // Server: hands the message to every game player controller's message component. Only the
  // host's own controller may broadcast: a remote player's request is refused.
  void Server_SendMessageToAllClients(const FString& Message);
  // Owning client: logs "[KestruneMessageComponent] <message>".
  void Client_ReceiveMessage(const FString& Message);
};
