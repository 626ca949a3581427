#pragma once
// FControlFlowStatics: every control flow the process keeps, by owning object. A flow lives
// while its owner does: flows of owners that are gone are dropped at the next call.

#include <memory>

#include "Core/CoreMinimal.h"

class FControlFlow;
class UObject;

class FControlFlowStatics {
 public:
  // A new flow of the name owned by the object (none for a missing owner).
  static std::shared_ptr<FControlFlow> Create(const UObject* Owner, const FString& FlowName);
  // The owner's flow of that name (compared without regard to case), running or not.
  static std::shared_ptr<FControlFlow> Find(const UObject* Owner, const FString& FlowName);
  // Drops the owner's flows.
  static void RemoveFlows(const UObject* Owner);
  static int32 NumFlows();
};
