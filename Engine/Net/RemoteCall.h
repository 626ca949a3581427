#pragma once
// Remote procedure calls. A game class declares an ordinary member function whose name says
// where it runs, registers it with its net flags, and starts its body with QD_RPC:
//
//   void Server_SetValue(int32 V);                                   // header
//   QD_FUNCTION(R, Server_SetValue,
//              FUNC_Net | FUNC_NetServer | FUNC_NetReliable, {"V"}); // registration
//   void AMyActor::Server_SetValue(int32 V) {
//     QD_RPC(Server_SetValue, V);   // sent on, and left, where this machine is not the one
//     Value = V;                    // runs on the server only (validate V here)
//   }
//
// Server_ (FUNC_NetServer): runs on the authority; from a client it goes to the server, which
//   accepts it only from the connection that owns the actor (or the sub-object's actor).
// Client_ (FUNC_NetClient): runs on the owning client; on a listen host's own controller here.
// MC_ (FUNC_NetMulticast): on the server runs here and on every client the actor is open on.
// FUNC_NetReliable calls are ordered per connection with property updates; the others may be
// lost. Arguments travel through reflection, so the receiver gets plain values to validate.

#include <type_traits>
#include <utility>

#include "Core/CoreMinimal.h"
#include "Net/NetTypes.h"
#include "Object/Class.h"
#include "Object/Property.h"
#include "Object/ValueBuffer.h"

class UObject;
class UFunction;

namespace QD::Net {

// Where a net function called on an object runs (a FunctionCallspace bit set).
int32 GetFunctionCallspace(UObject* Object, UFunction* Function);
// Sends the call with its parameter block; false when there is nothing to send it through.
bool CallRemoteFunction(UObject* Object, UFunction* Function, void* Parms);

// One call site of QD_RPC: finds its function once.
class FRpcSite {
 public:
  FRpcSite(UClass* (*InStaticClass)(), const char* InName) : StaticClass(InStaticClass), Name(InName) {}
  // None (logged once) when the class registers no net function of that name.
  UFunction* GetFunction();

 private:
  UClass* (*StaticClass)();
  const char* Name;
  UFunction* Function = nullptr;
  bool bResolved = false;
};

// An argument converted to the parameter's own type, so the property copies the right bytes.
template <typename FParam, typename TArg>
void FillParm(FProperty* Prop, void* Parms, TArg&& Arg) {
  const FParam Value(std::forward<TArg>(Arg));
  Prop->CopySingleValue(Prop->ContainerPtrToValuePtr<void>(Parms), &Value);
}

// A default-constructed parameter block of a function.
using FParmsBlock = ::FValueBuffer;

template <typename... TParams, typename... TArgs, std::size_t... I>
void FillParms(UFunction* Function, void* Parms, std::index_sequence<I...>, TArgs&&... Args) {
  const auto& Props = Function->GetOwnProperties();
  (FillParm<std::decay_t<TParams>>(Props[I], Parms, std::forward<TArgs>(Args)), ...);
  (void)Props;  // a function without parameters fills nothing
  (void)Parms;
}

// Fills a parameter block from the arguments and sends it. Returns true when the body must
// not run on this machine.
template <typename TOwner, typename R, typename... TParams, typename... TArgs>
bool RouteRemoteCall(FRpcSite& Site, TOwner* Self, R (TOwner::*)(TParams...), TArgs&&... Args) {
  static_assert(std::is_void_v<R>, "remote functions return nothing");
  static_assert(sizeof...(TParams) == sizeof...(TArgs), "QD_RPC passes every parameter of the function, in order");
  UFunction* Function = Site.GetFunction();
  if (!Function) return false;
  UObject* Object = static_cast<UObject*>(Self);
  const int32 Callspace = GetFunctionCallspace(Object, Function);
  if (Callspace & FunctionCallspace::Remote) {
    FParmsBlock Block(Function);
    FillParms<TParams...>(Function, Block.Get(), std::index_sequence_for<TParams...>{}, std::forward<TArgs>(Args)...);
    CallRemoteFunction(Object, Function, Block.Get());
  }
  return (Callspace & FunctionCallspace::Local) == 0;
}

}  // namespace QD::Net

#define QD_RPC(FunctionName, ...)                                                                 \
  do {                                                                                            \
    static ::QD::Net::FRpcSite QD_RpcSite(&ThisClass::StaticClass, #FunctionName);               \
    if (::QD::Net::RouteRemoteCall(QD_RpcSite, this, &ThisClass::FunctionName __VA_OPT__(, ) __VA_ARGS__)) return; \
  } while (0)
