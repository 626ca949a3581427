#pragma once
// The scripting host's bind registry. Modules declare binds (callbacks with an order value)
// at static initialisation; when the host starts it runs them, lowest order first, and each
// declares value types, template types and functions as declaration strings bound to native
// functions. There is no script language here: callers read what was registered and call the
// bound functions through FScriptGeneric frames, as compiled scripts would.

#include <functional>
#include <memory>

#include "Core/CoreMinimal.h"
#include "Core/RegistrationQueue.h"
#include "Object/Delegates.h"
#include "Object/ObjectMacros.h"
#include "Script/ScriptTypes.h"

class FProperty;
class UClass;
class UEnum;
class UScriptStruct;

// The arguments, object and return slot of one call of a bound function.
class FScriptGeneric {
 public:
  FScriptGeneric() = default;
  FScriptGeneric(void* InObject, TArray<void*> InArgs, TArray<int32> InArgTypeIds = {}, void* InReturn = nullptr,
                 const FScriptTypeInfo* InObjectType = nullptr)
      : Object(InObject), Args(std::move(InArgs)), ArgTypeIds(std::move(InArgTypeIds)), Return(InReturn),
        ObjectType(InObjectType) {}

  // The value (value types) or object (reference types) a method is called on.
  void* GetObject() const { return Object; }
  // For methods of template types: the concrete instance the call is made on.
  const FScriptTypeInfo* GetObjectType() const { return ObjectType; }
  int32 GetArgCount() const { return Num(Args); }
  void* GetArgAddress(int32 Index) const { return IsValidIndex(Args, Index) ? Args[Index] : nullptr; }
  // INDEX_NONE when the caller gave none (every argument but "?" ones has a fixed type).
  int32 GetArgTypeId(int32 Index) const { return IsValidIndex(ArgTypeIds, Index) ? ArgTypeIds[Index] : INDEX_NONE; }
  template <typename T>
  T& GetArg(int32 Index) const {
    return *static_cast<T*>(GetArgAddress(Index));
  }
  void* GetReturnAddress() const { return Return; }
  template <typename T>
  void SetReturn(T Value) const {
    if (Return) *static_cast<T*>(Return) = std::move(Value);
  }

 private:
  void* Object = nullptr;
  TArray<void*> Args;
  TArray<int32> ArgTypeIds;
  void* Return = nullptr;
  const FScriptTypeInfo* ObjectType = nullptr;
};

using FScriptNativeFunction = std::function<void(FScriptGeneric&)>;

// Raised when a reload (an accepted script reload) has finished.
DECLARE_MULTICAST_DELEGATE(FScriptReloadCompleteDelegate);
// "bool f(int&in Type, int&out ErrorMessage)": true accepts the instance; false refuses it
// with the error text.
using FScriptTemplateCallback = std::function<bool(const FScriptTypeInfo& Instance, FString& OutErrorMessage)>;

enum class EScriptBehaviour : uint8 { None, Construct, Destruct, TemplateCallback };

struct FScriptBoundFunction {
  // The type ("FGameplayMessageListenerHandle", "TPersistentRef<T>") or namespace it belongs to.
  FString Owner;
  bool bGlobal = false;  // a namespace (global) function rather than a method
  FString Declaration;
  FName Name;            // taken from the declaration
  EScriptBehaviour Behaviour = EScriptBehaviour::None;
  FScriptNativeFunction Native;
};

// The script-side face of a type that can also be a reflected property (script classes declare
// properties of it, and reflected properties of the matching struct read back as it).
class IScriptPropertyType {
 public:
  virtual ~IScriptPropertyType() = default;
  // The script type's name without subtypes ("TPersistentRef").
  virtual FString GetTypeName() const = 0;
  virtual bool MatchesUsage(const FScriptTypeUsage& Usage) const = 0;
  // The reflected property for a script declaration of this type; none when the usage's
  // classes are not known.
  virtual FProperty* CreateProperty(const FScriptTypeUsage& Usage, FName Name, int32 Offset,
                                    EPropertyFlags Flags) const = 0;
  virtual bool MatchesProperty(const FScriptTypeUsage& Usage, const FProperty* Property) const = 0;
  virtual bool IsValueEqual(const void* A, const void* B) const = 0;
  virtual uint32 GetHash(const void* Value) const = 0;
  // Values cross script calls by reference or as a copy of this many bytes.
  virtual int32 GetValueSize() const = 0;
  virtual void CopyValue(void* Dest, const void* Src) const = 0;
  // Script debugger: the value's text, its member names, and one member's text by name.
  virtual FString GetDebuggerValue(const void* Value) const = 0;
  virtual TArray<FString> GetDebuggerMembers(const void* Value) const = 0;
  virtual bool GetDebuggerMember(const FScriptTypeUsage& Usage, const void* Value, const FString& Name,
                                 FString& OutValue) const = 0;
};

// The result of one call through the registry: a script exception raised inside the call
// stops the script there with this text.
struct FScriptCallResult {
  bool bFound = false;
  bool bException = false;
  FString Exception;
};

// The script context of the running call; native functions raise exceptions on it.
class FScriptContext {
 public:
  static FScriptContext* GetActive();
  void SetException(const FString& Text);
  bool HasException() const { return bException; }
  const FString& GetExceptionString() const { return Exception; }

 private:
  friend class FScriptBindRegistry;
  bool bException = false;
  FString Exception;
};

class FScriptBindRegistry {
 public:
  static FScriptBindRegistry& Get();

  // ---- Binds --------------------------------------------------------------------------------
  struct FBindInfo {
    FName Name;
    int32 Order = 0;
    int32 Sequence = 0;  // registration order, the tie-break between equal orders
    bool bHasRun = false;
  };
  void RegisterBind(FName Name, int32 Order, std::function<void()> Bind);
  // Runs every bind that has not run yet: lowest order first, equal orders in registration
  // order. A bind registered while this runs waits for the next call.
  void CallBinds();
  TArray<FBindInfo> GetBinds() const;
  // The names of binds in the order they ran.
  const TArray<FName>& GetBindRunOrder() const { return RunOrder; }

  // ---- Reloads -------------------------------------------------------------------------------
  FScriptReloadCompleteDelegate& OnReloadComplete() { return ReloadComplete; }
  // Tells every subscriber that a reload finished (the host calls it after accepting one).
  void BroadcastReloadComplete() { ReloadComplete.Broadcast(); }

  // ---- Types --------------------------------------------------------------------------------
  // Registering a name again returns the existing id (a bind may name an existing struct).
  int32 RegisterValueType(const FString& Name, int32 Size, int32 Alignment, UScriptStruct* Struct = nullptr);
  int32 RegisterObjectType(UClass* Class);
  int32 RegisterEnumType(const FString& Name, UEnum* Enum, int32 Size = 1);
  // "TPersistentRef<class T>" with the subtype declaration "<T>"; the template's name is the
  // text before "<".
  int32 RegisterTemplateType(const FString& Declaration, const FString& SubTypeDeclaration, int32 Size,
                             int32 Alignment);
  const FScriptTypeInfo* GetType(int32 TypeId) const;
  const FScriptTypeInfo* FindType(const FString& Name) const;
  // The declaration a template type was registered with.
  FString GetTemplateDeclaration(int32 TemplateTypeId) const;
  // Value type of a struct and object type of a class, registered on first request.
  int32 GetTypeIdOfStruct(UScriptStruct* Struct);
  int32 GetTypeIdOfClass(UClass* Class);
  template <typename T>
  int32 TypeIdOf();

  // ---- Templates ----------------------------------------------------------------------------
  struct FInstantiateResult {
    int32 TypeId = INDEX_NONE;
    FString Error;
  };
  // A template instance for the subtypes, made once and reused; the template's callback may
  // refuse it, and the refusal's text goes to the error output.
  FInstantiateResult InstantiateTemplate(const FString& TemplateName, const TArray<int32>& SubTypeIds);
  // Texts of failed instantiations, oldest first.
  const TArray<FString>& GetErrors() const { return Errors; }
  void ClearErrors() { Errors.clear(); }

  // ---- Functions ----------------------------------------------------------------------------
  void BindMethod(const FString& TypeName, const FString& Declaration, FScriptNativeFunction Native);
  void BindGlobalFunction(const FString& Namespace, const FString& Declaration, FScriptNativeFunction Native);
  void BindBehaviour(const FString& TypeName, EScriptBehaviour Behaviour, const FString& Declaration,
                     FScriptNativeFunction Native);
  void BindTemplateCallback(const FString& TypeName, const FString& Declaration, FScriptTemplateCallback Callback);
  // The Index-th method of that name on the type (overloads in bind order).
  const FScriptBoundFunction* FindMethod(const FString& TypeName, FName Name, int32 Index = 0) const;
  const FScriptBoundFunction* FindMethodByDeclaration(const FString& TypeName, const FString& Declaration) const;
  const FScriptBoundFunction* FindGlobalFunction(const FString& Namespace, FName Name) const;
  const FScriptBoundFunction* FindBehaviour(const FString& TypeName, EScriptBehaviour Behaviour,
                                            const FString& Declaration = FString()) const;
  // Every function bound to the type or namespace, in bind order.
  TArray<const FScriptBoundFunction*> GetFunctions(const FString& Owner) const;

  // Runs a bound function in a fresh script context, as a script call would.
  FScriptCallResult Call(const FScriptBoundFunction* Function, FScriptGeneric& Generic) const;

  // ---- Property adapters --------------------------------------------------------------------
  void RegisterPropertyType(std::shared_ptr<IScriptPropertyType> Type);
  const IScriptPropertyType* FindPropertyType(const FScriptTypeUsage& Usage) const;
  // From a reflected property back to the script type it stands for.
  using FPropertyTypeResolver = std::function<bool(const FProperty* Property, FScriptTypeUsage& OutUsage)>;
  void RegisterPropertyTypeResolver(FPropertyTypeResolver Resolver);
  bool ResolvePropertyType(const FProperty* Property, FScriptTypeUsage& OutUsage) const;

  // ---- Precompiled script data ----------------------------------------------------------------
  // While the host generates its precompiled data, binds record the native names of the
  // members they bind so generated code can call them directly.
  static bool IsGeneratingPrecompiledData();
  static void SetGeneratingPrecompiledData(bool bGenerating);
  void RecordNativeMemberName(const FString& TypeName, const FString& Declaration, const FString& NativeName);
  // "Type|Declaration" -> native name.
  const TMap<FString, FString>& GetNativeMemberNames() const { return NativeMemberNames; }

 private:
  FScriptBindRegistry();
  int32 AddType(FScriptTypeInfo Info);

  struct FBindEntry {
    FBindInfo Info;
    std::function<void()> Bind;
  };
  struct FTemplateData {
    FString Declaration;
    FString SubTypeDeclaration;
    TMap<FString, int32> Instances;  // "<id,id>" -> instance type id
  };

  TArray<FBindEntry> BindList;
  FScriptReloadCompleteDelegate ReloadComplete;
  TArray<FName> RunOrder;
  int32 NextSequence = 0;
  bool bCallingBinds = false;

  TArray<std::unique_ptr<FScriptTypeInfo>> Types;
  TMap<FString, int32> TypesByName;
  TMap<int32, FTemplateData> Templates;
  TMap<FString, FScriptTemplateCallback> TemplateCallbacks;
  TArray<FString> Errors;

  TArray<std::unique_ptr<FScriptBoundFunction>> Functions;
  TArray<std::shared_ptr<IScriptPropertyType>> PropertyTypes;
  TArray<FPropertyTypeResolver> PropertyResolvers;
  TMap<FString, FString> NativeMemberNames;
};

namespace QD::Script {
// Fixed type ids of the primitive types.
enum EPrimitiveTypeId : int32 {
  TypeId_Void = 0,
  TypeId_Bool,
  TypeId_Int8,
  TypeId_Int16,
  TypeId_Int32,
  TypeId_Int64,
  TypeId_UInt8,
  TypeId_UInt16,
  TypeId_UInt32,
  TypeId_UInt64,
  TypeId_Float,
  TypeId_Double,
  TypeId_NumPrimitives,
};
int32 StructTypeId(UScriptStruct* Struct);
int32 ClassTypeId(UClass* Class);
}  // namespace QD::Script

// Declares a bind at static initialisation:
//   static FScriptBind GBind_Mine(FName("Mine"), 100, [] { ... });
// The declaration only queues it with the start-up registrations (Core/RegistrationQueue.h); it
// reaches the registry as its module loads, at type finalisation, or when binds are listed or run.
struct FScriptBind {
  FScriptBind(FName Name, int32 Order, std::function<void()> Bind) {
    QueueStartupRegistration(FName(), [Name, Order, Bind = std::move(Bind)]() mutable {
      FScriptBindRegistry::Get().RegisterBind(Name, Order, std::move(Bind));
    });
  }
};

// ---- Type ids of native types -------------------------------------------------------------
#include "Object/Class.h"

template <typename T>
int32 FScriptBindRegistry::TypeIdOf() {
  using namespace QD::Script;
  using V = std::remove_cv_t<std::remove_reference_t<T>>;
  if constexpr (std::is_void_v<V>) return TypeId_Void;
  else if constexpr (std::is_same_v<V, bool>) return TypeId_Bool;
  else if constexpr (std::is_same_v<V, int8>) return TypeId_Int8;
  else if constexpr (std::is_same_v<V, int16>) return TypeId_Int16;
  else if constexpr (std::is_same_v<V, int32>) return TypeId_Int32;
  else if constexpr (std::is_same_v<V, int64>) return TypeId_Int64;
  else if constexpr (std::is_same_v<V, uint8>) return TypeId_UInt8;
  else if constexpr (std::is_same_v<V, uint16>) return TypeId_UInt16;
  else if constexpr (std::is_same_v<V, uint32>) return TypeId_UInt32;
  else if constexpr (std::is_same_v<V, uint64>) return TypeId_UInt64;
  else if constexpr (std::is_same_v<V, float>) return TypeId_Float;
  else if constexpr (std::is_same_v<V, double>) return TypeId_Double;
  else if constexpr (std::is_pointer_v<V>) return GetTypeIdOfClass(std::remove_cv_t<std::remove_pointer_t<V>>::StaticClass());
  else if constexpr (std::is_enum_v<V>) return RegisterEnumType(StaticEnum<V>()->GetName(), StaticEnum<V>(), sizeof(V));
  else return GetTypeIdOfStruct(StaticStructOf<V>());
}
