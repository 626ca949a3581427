// Script declarations of the behaviour-tree builder, the bt namespace and the argument types.
// Each bound call unpacks its arguments and forwards to the native operation.

#include <new>

#include "BtArgs.h"
#include "BtNodeDefinition.h"
#include "BtRuntimeNode.h"
#include "BtSubtreeDefinition.h"
#include "Object/Reflection.h"
#include "Object/SubclassOf.h"
#include "Script/ScriptBindRegistry.h"
#include "World/Actor.h"

namespace {

// The object a bound method was called on. The static_cast is unchecked, so use this only in
// methods bound on UBtNodeDefinition.
UBtNodeDefinition* Self(const FScriptGeneric& Gen) { return static_cast<UBtNodeDefinition*>(Gen.GetObject()); }

// Reads an object argument as UObject* and narrows it with Cast, so null or an object of another
// class reaches the native call as null.
template <typename T>
T* ObjectArg(const FScriptGeneric& Gen, int32 Index) {
  return Cast<T>(Gen.GetArg<UObject*>(Index));
}

// Reads a class argument through TSubclassOf<UObject>, whatever base class the script signature
// names. The restriction to guards or runtime nodes is therefore stated only in the declaration
// string, not here.
UClass* ClassArg(const FScriptGeneric& Gen, int32 Index) { return Gen.GetArg<TSubclassOf<UObject>>(Index).Get(); }

// Each declaration string and its handler form a pair that the C++ compiler cannot check: the
// index and type passed to GetArg must match the parameter's position and type in the string. When
// a parameter is added or moved, change both together.
void BindBuilder() {
  FScriptBindRegistry& Registry = FScriptBindRegistry::Get();
  const char* Node = "UBtNodeDefinition";
  // Returning a node from the builder methods lets scripts chain calls. The node returned is the
  // one the native method gives back, which need not be the one the call was made on.
  Registry.BindMethod(Node, "UBtNodeDefinition Add(UBtNodeDefinition Child)", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtNodeDefinition*>(Self(Gen)->AddChild(ObjectArg<UBtNodeDefinition>(Gen, 0)));
  });
  // Shares the script name Add with the method above; the script's argument type picks the
  // overload, and this one goes to AddClass instead of AddChild.
  Registry.BindMethod(Node, "UBtNodeDefinition Add(TSubclassOf<UBtRuntimeNode> ChildClass)", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtNodeDefinition*>(Self(Gen)->AddClass(ClassArg(Gen, 0)));
  });
  // The default for Reason lives in the declaration, so the handler can read argument 0 whether or
  // not the script passed one.
  Registry.BindMethod(Node, "UBtNodeDefinition Uninterruptible(const FString& Reason = \"\") const", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtNodeDefinition*>(Self(Gen)->Uninterruptible(Gen.GetArg<FString>(0)));
  });
  Registry.BindMethod(Node, "UBtNodeDefinition Guard(TSubclassOf<UBtGuard> GuardClass) const", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtNodeDefinition*>(Self(Gen)->Guard(ClassArg(Gen, 0)));
  });
  Registry.BindMethod(Node, "UBtNodeDefinition With(FName Name, UBtProvider Provider) const", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtNodeDefinition*>(Self(Gen)->With(Gen.GetArg<FName>(0), ObjectArg<UBtProvider>(Gen, 1)));
  });
  Registry.BindMethod(Node, "UBtNodeDefinition WithOptional(FName Name, UBtProvider Provider) const", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtNodeDefinition*>(Self(Gen)->WithOptional(Gen.GetArg<FName>(0), ObjectArg<UBtProvider>(Gen, 1)));
  });
  // Both arguments are providers, so swapping indexes 0 and 1 would still compile but would bind
  // the value as the parameter.
  Registry.BindMethod(Node, "UBtNodeDefinition Bind(UBtProvider Parameter, UBtProvider Value) const", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtNodeDefinition*>(Self(Gen)->Bind(ObjectArg<UBtProvider>(Gen, 0), ObjectArg<UBtProvider>(Gen, 1)));
  });

  Registry.BindGlobalFunction("bt", "UBtSubtreeDefinition DefineSubtree(FName Label)", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtSubtreeDefinition*>(UBtSubtreeDefinition::Create(Gen.GetArg<FName>(0)));
  });
  // Takes the object that DefineSubtree returns, so a script defines a subtree first and then
  // places calls to it in a tree.
  Registry.BindGlobalFunction("bt", "UBtNodeDefinition Call(UBtSubtreeDefinition Subtree)", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtNodeDefinition*>(UBtNodeDefinition::MakeCall(ObjectArg<UBtSubtreeDefinition>(Gen, 0)));
  });
  // From here to Tags, each function wraps a plain value in a constant provider of the matching
  // type. Scripts need them where a signature asks for a provider outright, as With and Bind do.
  Registry.BindGlobalFunction("bt", "UBtVectorProvider Vector(const FVector& Value)", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtVectorProvider*>(UBtVectorProvider::Constant(Gen.GetArg<FVector>(0)));
  });
  Registry.BindGlobalFunction("bt", "UBtActorProvider Actor(AActor Value)", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtActorProvider*>(UBtActorProvider::Constant(ObjectArg<AActor>(Gen, 0)));
  });
  // No Cast is needed here, since the argument is already read as the UObject* that is wanted.
  Registry.BindGlobalFunction("bt", "UBtObjectProvider Object(UObject Value)", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtObjectProvider*>(UBtObjectProvider::Constant(Gen.GetArg<UObject*>(0)));
  });
  Registry.BindGlobalFunction("bt", "UBtClassProvider Class(UClass Value)", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtClassProvider*>(UBtClassProvider::Constant(ObjectArg<UClass>(Gen, 0)));
  });
  Registry.BindGlobalFunction("bt", "UBtBoolProvider Bool(bool Value)", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtBoolProvider*>(UBtBoolProvider::Constant(Gen.GetArg<bool>(0)));
  });
  Registry.BindGlobalFunction("bt", "UBtIntProvider Int(int Value)", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtIntProvider*>(UBtIntProvider::Constant(Gen.GetArg<int32>(0)));
  });
  // The C++ type must have the width of the script type: float64 is read as double, just as int is
  // read as int32 above.
  Registry.BindGlobalFunction("bt", "UBtFloatProvider Float(float64 Value)", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtFloatProvider*>(UBtFloatProvider::Constant(Gen.GetArg<double>(0)));
  });
  // The parameter is declared as a const reference but read by its plain type; the other struct
  // values are handled the same way.
  Registry.BindGlobalFunction("bt", "UBtNameProvider Name(const FName& Value)", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtNameProvider*>(UBtNameProvider::Constant(Gen.GetArg<FName>(0)));
  });
  Registry.BindGlobalFunction("bt", "UBtDurationProvider Duration(const FBtDuration& Value)", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtDurationProvider*>(UBtDurationProvider::Constant(Gen.GetArg<FBtDuration>(0)));
  });
  Registry.BindGlobalFunction("bt", "UBtTagProvider Tag(const FGameplayTag& Value)", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtTagProvider*>(UBtTagProvider::Constant(Gen.GetArg<FGameplayTag>(0)));
  });
  Registry.BindGlobalFunction("bt", "UBtTagsProvider Tags(const FGameplayTagContainer& Value)", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtTagsProvider*>(UBtTagsProvider::Constant(Gen.GetArg<FGameplayTagContainer>(0)));
  });
  // Makes the collection without children; scripts attach them afterwards with Add.
  Registry.BindGlobalFunction("bt", "UBtNodeDefinition MakeCollection(EBtNodeKind Kind, FName Label)", [](FScriptGeneric& Gen) {
    Gen.SetReturn<UBtNodeDefinition*>(UBtNodeDefinition::MakeCollection(Gen.GetArg<EBtNodeKind>(0), Gen.GetArg<FName>(1)));
  });
  Registry.BindGlobalFunction("bt", "UBtNodeDefinition Node(TSubclassOf<UBtRuntimeNode> NodeClass, FName Label = NAME_None)",
                              [](FScriptGeneric& Gen) {
                                Gen.SetReturn<UBtNodeDefinition*>(
                                    UBtNodeDefinition::MakeNode(ClassArg(Gen, 0), Gen.GetArg<FName>(1)));
                              });
}

// Binds one argument type: from its provider, back to its provider, and from plain values.
template <typename TArg, typename TProvider>
void BindArg(const char* ArgName, const char* ProviderName, std::initializer_list<const char*> ValueTypes,
             void (*FromValue)(TArg&, const FScriptGeneric&, int32 Overload)) {
  FScriptBindRegistry& Registry = FScriptBindRegistry::Get();
  // Registered first, because the constructors and the conversion below are bound to this type
  // name. Size and alignment come from the C++ struct, so script storage matches what the handlers
  // write through GetObject.
  Registry.RegisterValueType(ArgName, sizeof(TArg), alignof(TArg), TArg::StaticStruct());
  Registry.BindBehaviour(ArgName, EScriptBehaviour::Construct, FString::Printf("void f(%s Provider)", ProviderName),
                         [](FScriptGeneric& Gen) {
                           TArg* Arg = static_cast<TArg*>(Gen.GetObject());
                           *Arg = TArg();
                           // A null provider, or one of another type, leaves Provider null.
                           Arg->Provider = Cast<TProvider>(Gen.GetArg<UObject*>(0));
                         });
  // opImplConv is AngelScript's implicit conversion operator. It lets a script hand the argument
  // on where the provider itself is expected, without unwrapping it by hand.
  Registry.BindMethod(ArgName, FString::Printf("%s opImplConv() const", ProviderName), [](FScriptGeneric& Gen) {
    Gen.SetReturn<TProvider*>(static_cast<TArg*>(Gen.GetObject())->Provider.Get());
  });
  int32 Overload = 0;
  for (const char* ValueType : ValueTypes) {
    // The number is the type's position in ValueTypes and tells FromValue which form was passed.
    // For FBtDurationArg, "const FBtDuration&" gets 0 and "float64 Seconds" gets 1. It is copied
    // before the counter moves on; capturing Overload itself at this point would give 1 and 2.
    const int32 This = Overload++;
    // A value type given with its parameter name ("float64 Seconds") keeps that name.
    const bool bNamed = FString(ValueType).ends_with(" Seconds");
    // "bool" becomes "void f(bool Value)", while "float64 Seconds" becomes "void f(float64
    // Seconds)". Without the distinction the second would read "float64 Seconds Value", which is
    // not a valid parameter.
    Registry.BindBehaviour(ArgName, EScriptBehaviour::Construct,
                           bNamed ? FString::Printf("void f(%s)", ValueType) : FString::Printf("void f(%s Value)", ValueType),
                           [FromValue, This](FScriptGeneric& Gen) {
                             TArg* Arg = static_cast<TArg*>(Gen.GetObject());
                           *Arg = TArg();
                             // FromValue is a plain function pointer, so the lambdas given to
                             // BindArg cannot capture anything; that is why the overload number
                             // travels as a parameter.
                             FromValue(*Arg, Gen, This);
                           });
  }
}

// Each call ties together a struct, its provider class and the plain types a script may pass
// instead. The two strings must spell the same types as the template arguments, since nothing
// compares them.
void BindArgs() {
  BindArg<FBtVectorArg, UBtVectorProvider>("FBtVectorArg", "UBtVectorProvider", {"const FVector&"},
                                           [](FBtVectorArg& A, const FScriptGeneric& G, int32) {
                                             A.Provider = UBtVectorProvider::Constant(G.GetArg<FVector>(0));
                                           });
  BindArg<FBtActorArg, UBtActorProvider>("FBtActorArg", "UBtActorProvider", {"AActor"},
                                         [](FBtActorArg& A, const FScriptGeneric& G, int32) {
                                           A.Provider = UBtActorProvider::Constant(Cast<AActor>(G.GetArg<UObject*>(0)));
                                         });
  // The empty list means the loop in BindArg adds no value constructor, so this type accepts only
  // a provider and the empty lambda is never called. A script with a plain object can wrap it with
  // bt::Object first.
  BindArg<FBtObjectArg, UBtObjectProvider>("FBtObjectArg", "UBtObjectProvider", {},
                                           [](FBtObjectArg&, const FScriptGeneric&, int32) {});
  BindArg<FBtClassArg, UBtClassProvider>("FBtClassArg", "UBtClassProvider", {"UClass", "const TSubclassOf<UObject>&"},
                                         [](FBtClassArg& A, const FScriptGeneric& G, int32 Overload) {
                                           // The two forms arrive differently: overload 0 is an
                                           // object reference to a UClass, overload 1 a
                                           // TSubclassOf value. Reordering the list above without
                                           // changing this test would read each one as the other.
                                           UClass* Class = Overload == 0 ? Cast<UClass>(G.GetArg<UObject*>(0))
                                                                         : G.GetArg<TSubclassOf<UObject>>(0).Get();
                                           A.Provider = UBtClassProvider::Constant(Class);
                                         });
  BindArg<FBtBoolArg, UBtBoolProvider>("FBtBoolArg", "UBtBoolProvider", {"bool"},
                                       [](FBtBoolArg& A, const FScriptGeneric& G, int32) {
                                         A.Provider = UBtBoolProvider::Constant(G.GetArg<bool>(0));
                                       });
  BindArg<FBtIntArg, UBtIntProvider>("FBtIntArg", "UBtIntProvider", {"int"},
                                     [](FBtIntArg& A, const FScriptGeneric& G, int32) {
                                       A.Provider = UBtIntProvider::Constant(G.GetArg<int32>(0));
                                     });
  BindArg<FBtFloatArg, UBtFloatProvider>("FBtFloatArg", "UBtFloatProvider", {"float64"},
                                         [](FBtFloatArg& A, const FScriptGeneric& G, int32) {
                                           A.Provider = UBtFloatProvider::Constant(G.GetArg<double>(0));
                                         });
  BindArg<FBtNameArg, UBtNameProvider>("FBtNameArg", "UBtNameProvider", {"const FName&"},
                                       [](FBtNameArg& A, const FScriptGeneric& G, int32) {
                                         A.Provider = UBtNameProvider::Constant(G.GetArg<FName>(0));
                                       });
  BindArg<FBtDurationArg, UBtDurationProvider>(
      "FBtDurationArg", "UBtDurationProvider", {"const FBtDuration&", "float64 Seconds"},
      [](FBtDurationArg& A, const FScriptGeneric& G, int32 Overload) {
        // A plain number becomes the duration's first member: a script passing 2.5 gets the
        // constant FBtDuration{2.5}. The parameter name Seconds shows script authors the unit.
        A.Provider = UBtDurationProvider::Constant(Overload == 0 ? G.GetArg<FBtDuration>(0) : FBtDuration{G.GetArg<double>(0)});
      });
  BindArg<FBtTagArg, UBtTagProvider>("FBtTagArg", "UBtTagProvider", {"const FGameplayTag&"},
                                     [](FBtTagArg& A, const FScriptGeneric& G, int32) {
                                       A.Provider = UBtTagProvider::Constant(G.GetArg<FGameplayTag>(0));
                                     });
  BindArg<FBtTagsArg, UBtTagsProvider>("FBtTagsArg", "UBtTagsProvider", {"const FGameplayTagContainer&"},
                                       [](FBtTagsArg& A, const FScriptGeneric& G, int32) {
                                         A.Provider = UBtTagsProvider::Constant(G.GetArg<FGameplayTagContainer>(0));
                                       });
}

// These static objects hand the two functions to the script binding system by name. Neither
// function uses a name that the other registers, so they do not depend on each other's order.
FScriptBind GBind_BehaviorTreeBuilder(FName("QDBehaviorTree.Builder"), 100, &BindBuilder);
FScriptBind GBind_BehaviorTreeArgs(FName("QDBehaviorTree.Arguments"), 100, &BindArgs);

}  // namespace

// Pastes the name into the struct's: Vector yields FBtVectorArg. It also exposes the Provider
// member to reflection as a read-only property.
#define QD_BT_IMPLEMENT_ARG(TypeName) \
  QD_IMPLEMENT_STRUCT(FBt##TypeName##Arg, QDBehaviorTreeAngelscript) { R.Property("Provider", &FBt##TypeName##Arg::Provider, CPF_BlueprintReadOnly); }

// The list must match the one in BtArgs.h, and BindArg asks each of these structs for its
// StaticStruct. A new argument type needs an entry in both lists and a BindArg call, plus a
// function in the bt namespace if scripts should build its constants directly.
QD_BT_IMPLEMENT_ARG(Vector)
QD_BT_IMPLEMENT_ARG(Actor)
QD_BT_IMPLEMENT_ARG(Object)
QD_BT_IMPLEMENT_ARG(Class)
QD_BT_IMPLEMENT_ARG(Bool)
QD_BT_IMPLEMENT_ARG(Int)
QD_BT_IMPLEMENT_ARG(Float)
QD_BT_IMPLEMENT_ARG(Name)
QD_BT_IMPLEMENT_ARG(Duration)
QD_BT_IMPLEMENT_ARG(Tag)
QD_BT_IMPLEMENT_ARG(Tags)
