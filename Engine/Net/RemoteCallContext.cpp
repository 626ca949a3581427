/*
 * Keeps one connection pointer per thread; each scope object saves the value it finds and puts it
 * back when destroyed, so nested scopes must end innermost first.
 */
#include "Net/RemoteCallContext.h"

namespace {
thread_local UNetConnection* GCurrentRemoteCallConnection = nullptr;
}

namespace QD::Net {
UNetConnection* GetRemoteCallConnection() { return GCurrentRemoteCallConnection; }

FScopedRemoteCallConnection::FScopedRemoteCallConnection(UNetConnection* Connection)
    : Previous(GCurrentRemoteCallConnection) {
  GCurrentRemoteCallConnection = Connection;
}

FScopedRemoteCallConnection::~FScopedRemoteCallConnection() { GCurrentRemoteCallConnection = Previous; }
}  // namespace QD::Net
