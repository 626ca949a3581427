#pragma once
// Which connection's call is running: a server-bound call's body can learn whose request it
// serves (a local call has none), to check that the caller may act on what it names.

class UNetConnection;

namespace QD::Net {
// The connection whose received remote call runs on this thread now; none for a local call.
UNetConnection* GetRemoteCallConnection();

class FScopedRemoteCallConnection {
 public:
  explicit FScopedRemoteCallConnection(UNetConnection* Connection);
  ~FScopedRemoteCallConnection();
  FScopedRemoteCallConnection(const FScopedRemoteCallConnection&) = delete;
  FScopedRemoteCallConnection& operator=(const FScopedRemoteCallConnection&) = delete;

 private:
  UNetConnection* Previous;
};
}  // namespace QD::Net
