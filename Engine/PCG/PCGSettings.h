#pragma once
// A node's settings (its reflected options, pins and seed) and its element (the stateless code
// that runs it). Settings make their element once; one element serves every execution.
//
// The executor drives an element through its phases: data preparation (assets to load) and
// execution, each called again on a later frame while it answers not done. Before each call it
// asks the element whether that phase must run on the game thread.

#include <memory>

#include "Core/CoreMinimal.h"
#include "Object/Class.h"
#include "Object/Object.h"
#include "PCG/PCGContext.h"
#include "PCG/PCGPin.h"

class IPCGElement;
using FPCGElementPtr = std::shared_ptr<IPCGElement>;

class UPCGSettings : public UObject {
  QD_CLASS(UPCGSettings, UObject)

  // Display order. The defaults: one "In" and one "Out" pin of point data.
  virtual TArray<FPCGPinProperties> InputPinProperties() const;
  virtual TArray<FPCGPinProperties> OutputPinProperties() const;
  // The element, made once and shared.
  FPCGElementPtr GetElement() const;
  virtual FString GetDefaultNodeTitle() const;

  int32 Seed = 42;
  bool bUseSeed = true;
  bool bEnabled = true;

 protected:
  virtual FPCGElementPtr CreateElement() const = 0;

 private:
  mutable FPCGElementPtr CachedElement;
  mutable std::mutex ElementLock;
};

class IPCGElement {
 public:
  virtual ~IPCGElement() = default;

  // A new context for one execution (elements that keep loading state return a subclass).
  virtual std::unique_ptr<FPCGContext> CreateContext() const { return std::make_unique<FPCGContext>(); }
  // Runs the context's current phase once; true when the element is done.
  bool Execute(FPCGContext* Context) const;
  // True makes the executor run the current phase on the game thread.
  virtual bool CanExecuteOnlyOnMainThread(FPCGContext* Context) const { return false; }
  virtual bool IsCacheable(const UPCGSettings* Settings) const { return false; }

 protected:
  // Asks for assets and answers true once the node may execute.
  virtual bool PrepareDataInternal(FPCGContext* Context) const { return true; }
  virtual bool ExecuteInternal(FPCGContext* Context) const = 0;
};

// An element that loads the paths it names before it executes: PrepareDataInternal requests
// them once and waits for the streamable handle.
namespace PCGAsyncLoad {
bool PrepareLoad(FPCGContext* Context, const TArray<FSoftObjectPath>& Paths);
}
