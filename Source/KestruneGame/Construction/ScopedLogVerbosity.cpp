#include "KestruneGame/Construction/ScopedLogVerbosity.h"

#include <cstdio>

#include "Core/Console.h"

namespace {
IConsoleVariable* FindMinLogVerbosity() {
  return IConsoleManager::Get().FindConsoleVariable("con.MinLogVerbosity");
}
}  // namespace

FScopedLogVerbosity::FScopedLogVerbosity() {
  IConsoleVariable* Variable = FindMinLogVerbosity();
  if (!Variable) return;
  PreviousVerbosity = Variable->GetInt();
  bSaved = true;
  Variable->Set("5");
}

FScopedLogVerbosity::~FScopedLogVerbosity() {
  // Every device writes its lines as they come; what the C streams still hold goes out first.
  std::fflush(nullptr);
  if (IConsoleVariable* Variable = FindMinLogVerbosity(); Variable && bSaved) {
    Variable->Set(std::to_string(PreviousVerbosity));
  }
}
