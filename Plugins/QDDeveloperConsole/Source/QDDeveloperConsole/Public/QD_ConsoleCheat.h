#pragma once
// The two declaration bases. A UQD_ConsoleCheat subclass declares exactly one command whose
// handler is a method of that class; a UQD_ConsoleDefinitions subclass declares any number of
// entries through the registry. Define runs on the class default object at every rebuild.

#include "Object/Object.h"

class UQD_ConsoleCommandBuilder;
class UQD_ConsoleRegistry;

class UQD_ConsoleCheat : public UObject {
  QD_CLASS(UQD_ConsoleCheat, UObject)
  virtual void Define(UQD_ConsoleCommandBuilder* Command) const {}
  // None for the class default object, otherwise the world of the outer.
  UWorld* GetWorld() const override;
};

class UQD_ConsoleDefinitions : public UObject {
  QD_CLASS(UQD_ConsoleDefinitions, UObject)
  virtual void Define(UQD_ConsoleRegistry* Registry) const {}
};
