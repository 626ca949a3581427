#pragma once
// FGCObject: a base for holders that are not objects themselves (helpers, registries, test
// fixtures) but keep objects alive. Every live FGCObject is asked for its references at each
// collection, as part of the root set.

#include "Object/ReferenceCollector.h"

class FGCObject {
 public:
  FGCObject();
  FGCObject(const FGCObject&);
  FGCObject& operator=(const FGCObject&) { return *this; }
  virtual ~FGCObject();

  virtual void AddReferencedObjects(FReferenceCollector& Collector) = 0;

  // Every live FGCObject reports to the collector.
  static void AddAllReferencedObjects(FReferenceCollector& Collector);
};
