#pragma once
// A graph instance: a graph with its own values for the graph's user parameters, kept in a
// typed bag. Changing a value notifies listeners with the event and the parameter's name.

#include "Object/Delegates.h"
#include "PCG/PCGGraph.h"
#include "PCG/PropertyBag.h"

class UPCGGraphInstance;

enum class EPCGGraphParameterEvent : uint8 {
  None = 0,
  GraphChanged = 1,
  GraphPostLoad = 2,
  Added = 3,
  RemovedUnused = 4,
  RemovedUsed = 5,
  PropertyRenamed = 6,
  PropertyMoved = 7,
  // A value was set on the instance (what scripts do).
  ValueModifiedLocally = 8,
  ValueModifiedByParent = 9,
};

DECLARE_MULTICAST_DELEGATE_ThreeParams(FOnPCGGraphParametersChanged, UPCGGraphInstance*, EPCGGraphParameterEvent, FName);

class UPCGGraphInstance : public UObject {
  QD_CLASS(UPCGGraphInstance, UObject)

  // Takes the graph and a bag of its parameters with the graph's values.
  void SetGraph(UPCGGraph* InGraph);
  UPCGGraph* GetGraph() const { return Graph.Get(); }
  FInstancedPropertyBag* GetMutableUserParametersStruct() { return &UserParameters; }
  const FInstancedPropertyBag& GetUserParametersStruct() const { return UserParameters; }
  void OnGraphParametersChanged(EPCGGraphParameterEvent Event, FName Property);
  // The bag's values as graph parameters for a run (values a graph parameter cannot hold, such
  // as objects, are left out).
  TArray<FPCGGraphParameter> GetGraphParameters() const;

  FOnPCGGraphParametersChanged OnGraphParametersChangedDelegate;

 private:
  TObjectPtr<UPCGGraph> Graph;
  FInstancedPropertyBag UserParameters;
};
