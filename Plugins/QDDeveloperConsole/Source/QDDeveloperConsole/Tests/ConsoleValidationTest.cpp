// Validation of handler signatures, omitted arguments and value providers.

#include <gtest/gtest.h>

#include "ConsoleTestTypes.h"
#include "Core/Console.h"
#include "Object/Reflection.h"
#include "QD_ConsoleArgumentBuilder.h"
#include "QD_ConsoleCommandBuilder.h"
#include "QD_ConsoleRegistry.h"
#include "QD_ConsoleValueProvider.h"

namespace {

// Run is static, so there is no instance to call it on. Its single execution parameter is
// otherwise right, which leaves the missing instance as the fault under test.
class UStaticHandlerCheat : public UQD_ConsoleCheat {
  QD_CLASS(UStaticHandlerCheat, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override {
    Command->Name("qd.Test.Static")->Local()->ExecuteByName("Run");
  }
  static void Run(UQD_ConsoleExecution* Execution) {}
};

// B breaks two rules at once. It may be omitted although C follows it, and Run takes it as a plain
// int32 that would have no value to receive when it is left out.
class UOmittedMiddleCheat : public UQD_ConsoleCheat {
  QD_CLASS(UOmittedMiddleCheat, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override {
    Command->Name("qd.Test.Omitted")
        ->Arg("A", UQD_ConsoleArgs::Int())
        ->Arg("B", UQD_ConsoleArgs::Int()->OptionalOmitted())
        ->Arg("C", UQD_ConsoleArgs::Int())
        ->Local()
        ->ExecuteByName("Run");
  }
  void Run(UQD_ConsoleExecution* Execution, int32 A, int32 B, int32 C) {}
};

// Count has no matching Arg call and also stands before the execution context, so this one
// signature has to produce two separate errors.
class UUndeclaredParameterCheat : public UQD_ConsoleCheat {
  QD_CLASS(UUndeclaredParameterCheat, UQD_ConsoleCheat)
  void Define(UQD_ConsoleCommandBuilder* Command) const override {
    Command->Name("qd.Test.Undeclared")->OnServer()->ExecuteByName("Run");
  }
  void Run(int32 Count, UQD_ConsoleExecution* Execution) {}
};

// Claims the same TypeId as UThingProviderB, so a registry built from both has to keep one and
// report the other.
class UThingProviderA : public UQD_ConsoleValueProvider {
  QD_CLASS(UThingProviderA, UQD_ConsoleValueProvider)
  UThingProviderA() { TypeId = "Thing"; }
};
class UThingProviderB : public UQD_ConsoleValueProvider {
  QD_CLASS(UThingProviderB, UQD_ConsoleValueProvider)
  UThingProviderB() { TypeId = "Thing"; }
};
// The period of -1 is a value that has been set, not an unset one, so it has to be rejected.
class UImpatientProvider : public UQD_ConsoleValueProvider {
  QD_CLASS(UImpatientProvider, UQD_ConsoleValueProvider)
  UImpatientProvider() {
    TypeId = "Impatient";
    RefreshSeconds = -1.f;
  }
};

}  // namespace

QD_IMPLEMENT_CLASS(UStaticHandlerCheat, QDDeveloperConsoleTests) {
  // C++ keeps no parameter names at run time, so they are listed here in the order of the
  // signature. Renaming or reordering a parameter of Run means changing this list too.
  QD_FUNCTION(R, Run, FUNC_Native, {"Execution"});
}
QD_IMPLEMENT_CLASS(UOmittedMiddleCheat, QDDeveloperConsoleTests) {
  QD_FUNCTION(R, Run, FUNC_Native, {"Execution", "A", "B", "C"});
}
QD_IMPLEMENT_CLASS(UUndeclaredParameterCheat, QDDeveloperConsoleTests) {
  QD_FUNCTION(R, Run, FUNC_Native, {"Count", "Execution"});
}
QD_IMPLEMENT_CLASS(UThingProviderA, QDDeveloperConsoleTests) {}
QD_IMPLEMENT_CLASS(UThingProviderB, QDDeveloperConsoleTests) {}
QD_IMPLEMENT_CLASS(UImpatientProvider, QDDeveloperConsoleTests) {}

namespace {

// Compares only the end of each error, so a caller can leave out a prefix such as the command name
// and class path. Case has to match, and an empty error list gives false.
bool HasErrorEnding(const UQD_ConsoleRegistry* Registry, const FString& Message) {
  for (const FString& Error : Registry->Errors) {
    if (Error.EndsWith(Message, ESearchCase::CaseSensitive)) return true;
  }
  return false;
}

// Three faulty commands share the registry with one correct command, UConsoleTestDeferred, which
// must stay free of errors.
TEST(ConsoleValidation, HandlerSignaturesAndOmittedArgumentsAreChecked) {
  FConsoleRegistryScope Scope({UStaticHandlerCheat::StaticClass(), UOmittedMiddleCheat::StaticClass(),
                               UUndeclaredParameterCheat::StaticClass(), UConsoleTestDeferred::StaticClass()});
  UQD_ConsoleRegistry* Registry = Scope.Rebuild();
  // The handler message names no parameter, so its ending alone could be met by another command's
  // error. The command name and class path tie it to the static handler.
  const FString StaticPrefix = "qd.Test.Static [" + UStaticHandlerCheat::StaticClass()->GetPathName() + "]: ";
  // A braced list in a range-based for needs a single element type, hence the explicit FString
  // around the plain literals.
  for (const FString& Message : {
           StaticPrefix + "Handler must be an instance method with exactly one execution context",
           FString("Argument B: Only the last argument may be omitted"),
           FString("Argument B: Reflected parameters require a default instead of OptionalOmitted"),
           FString("Unsupported, output, return or undeclared handler parameter: Count"),
           FString("Execution context must be the first input parameter and cannot be an authored argument"),
       }) {
    EXPECT_TRUE(HasErrorEnding(Registry, Message)) << *Message;
  }
  // A handler whose only parameter is its execution, declared without arguments, is fine.
  for (const FString& Error : Registry->Errors) EXPECT_FALSE(Error.StartsWith("qd.Test.Defer ")) << *Error;
}

TEST(ConsoleValidation, ProvidersNeedOneTypeEachAndASaneRefresh) {
  FConsoleRegistryScope Scope(
      {UThingProviderA::StaticClass(), UThingProviderB::StaticClass(), UImpatientProvider::StaticClass()});
  UQD_ConsoleRegistry* Registry = Scope.Rebuild();
  EXPECT_EQ(Registry->ValueType("Thing"), UThingProviderA::StaticClass()) << "the first by class path wins";
  // An id that no provider claims gives null.
  EXPECT_EQ(Registry->ValueType("Other"), nullptr);
  // Thing is listed once although two classes claim it, and the provider with the bad refresh
  // period is not listed at all.
  EXPECT_EQ(Registry->GetValueTypes(), (TArray<UClass*>{UThingProviderA::StaticClass()}));
  // The duplicate error names the class that lost, B, and not the one that was kept.
  EXPECT_TRUE(HasErrorEnding(Registry, "Value type Thing is registered more than once (" +
                                           UThingProviderB::StaticClass()->GetPathName() + ")"));
  EXPECT_TRUE(HasErrorEnding(Registry, "Value provider " + UImpatientProvider::StaticClass()->GetPathName() +
                                           ": RefreshSeconds must be positive and finite, or unset"));
}

TEST(ConsoleValidation, ExecCommandsRegisterOnlyTheirOwnNames) {
  FConsoleRegistryScope Scope({UConsoleTestDefinitions::StaticClass()});
  // The definitions have to be in place before Rebuild, which is what turns them into console
  // objects.
  GetTestDefinitions() = [](UQD_ConsoleRegistry* R) {
    R->ExecByName(UConsoleTestCheatManager::StaticClass(), "God");
    R->ExecByName(UConsoleTestCheatManager::StaticClass(), "Count")->Name("qd.Test.CountAll");
  };
  UQD_ConsoleRegistry* Registry = Scope.Rebuild();
  // Leaving God without a Name call is accepted: it creates no console object, but it is no error
  // either.
  EXPECT_TRUE(Registry->Errors.empty());
  EXPECT_TRUE(Registry->RegisteredObjects.find("god") == Registry->RegisteredObjects.end());
  EXPECT_EQ(IConsoleManager::Get().FindConsoleObject("God"), nullptr);
  EXPECT_NE(IConsoleManager::Get().FindConsoleObject("qd.Test.CountAll"), nullptr);
}

}  // namespace
