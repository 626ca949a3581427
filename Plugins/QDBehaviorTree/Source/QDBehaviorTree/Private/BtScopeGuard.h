#pragma once
// The callback scope both hosts open around a node event: the scope takes the next serial and
// the previous one comes back afterwards. The saved scope lives on the call stack, so nesting
// costs no allocation.

#include "BtNodeHost.h"
#include "Core/CompilerAttributes.h"

namespace QDBehaviorTree {

struct FBtScopeGuard {
  QD_ALWAYS_INLINE FBtScopeGuard(FBtCallbackScope& InScope, int64& SerialCounter, int32 Occurrence, EBtTraceKind Kind,
                                 bool bWorkAllowed)
      : Scope(InScope), Saved(InScope) {
    Scope.Serial = ++SerialCounter;
    Scope.Occurrence = Occurrence;
    Scope.ProviderAccesses = 0;
    Scope.bWorkAllowed = bWorkAllowed;
    Scope.Kind = Kind;
  }
  // With no scope open before, what was saved is the cleared scope (only an open scope counts
  // provider accesses), so restoring it clears the scope. Whole words: the next save reads
  // what this restore wrote.
  QD_ALWAYS_INLINE ~FBtScopeGuard() { Scope = Saved; }
  FBtScopeGuard(const FBtScopeGuard&) = delete;
  FBtScopeGuard& operator=(const FBtScopeGuard&) = delete;
  FBtCallbackScope& Scope;
  FBtCallbackScope Saved;
};

}  // namespace QDBehaviorTree
