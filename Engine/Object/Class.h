#pragma once
// Reflection types: fields, structs, classes, script structs, enums and functions.
// Each reflected type registers its properties once, by member pointer, in declaration order
// (see Reflection.h); the save system, replication, the console and the asset loader all read
// that one registration.

#include <atomic>
#include <functional>
#include <memory>

#include "Core/CoreMinimal.h"
#include "Object/Object.h"
#include "Object/Property.h"
#include "Object/WeakObjectPtr.h"

class UFunction;
class UClass;

class UField : public UObject {
  QD_CLASS(UField, UObject)
  UField();
  explicit UField(FBootstrapTag Tag) : UObject(Tag) {}

  // Script path of the module that declares the type ("/Script/<Module>").
  FName GetModuleName() const { return ModuleName; }
  void SetModuleName(FName Name);
  FString GetScriptPath() const;  // "/Script/<Module>.<Name>"

 private:
  FName ModuleName;
  // The script path, made when the module is set (saves ask for it per object), and the name
  // it was made with: a type renamed since has its path made afresh.
  FString ScriptPath;
  FName ScriptPathName;
};

class UStruct : public UField {
  QD_CLASS(UStruct, UField)
  UStruct();
  explicit UStruct(FBootstrapTag Tag) : UField(Tag) {}
  ~UStruct() override;

  UStruct* GetSuperStruct() const { return SuperStruct; }
  void SetSuperStruct(UStruct* InSuper);
  // Constant time: every struct keeps its chain of supers, root first and itself last, so
  // Other is a super exactly when it sits at its own depth in this chain.
  bool IsChildOf(const UStruct* Other) const {
    if (!Other) return false;
    const std::size_t Depth = Other->SuperChain.size() - 1;
    return Depth < SuperChain.size() && SuperChain[Depth] == Other;
  }
  template <typename T>
  bool IsChildOf() const {
    return IsChildOf(T::StaticClass());
  }

  // Properties this level declares, in declaration order.
  const TArray<FProperty*>& GetOwnProperties() const { return OwnProperties; }
  // Every property, most derived level first, each level in declaration order.
  TArray<FProperty*> GetAllProperties() const;
  void ForEachProperty(const std::function<void(FProperty*)>& Visitor) const;
  FProperty* FindPropertyByName(FName Name) const;
  // Takes ownership; the property's owner becomes this struct.
  void AddProperty(FProperty* Property);

  int32 GetPropertiesSize() const { return PropertiesSize; }
  int32 GetMinAlignment() const { return MinAlignment; }
  void SetSizeAndAlignment(int32 Size, int32 Align) {
    PropertiesSize = Size;
    MinAlignment = Align;
  }
  FString GetCppName() const { return CppName; }
  void SetCppName(const FString& Name) { CppName = Name; }

 private:
  UStruct* SuperStruct = nullptr;
  TArray<const UStruct*> SuperChain{this};
  TArray<FProperty*> OwnProperties;
  int32 PropertiesSize = 0;
  int32 MinAlignment = 1;
  FString CppName;
};

// Construction and copying of a native struct type, generated for each registered struct.
struct FCppStructOps {
  int32 Size = 0;
  int32 Alignment = 1;
  void (*Construct)(void* Dest) = nullptr;
  void (*Destruct)(void* Dest) = nullptr;
  void (*Copy)(void* Dest, const void* Src) = nullptr;
  bool (*Identical)(const void* A, const void* B) = nullptr;  // null: compared by properties
};

class UScriptStruct : public UStruct {
  QD_CLASS(UScriptStruct, UStruct)
  UScriptStruct();

  UScriptStruct* GetSuperScriptStruct() const { return static_cast<UScriptStruct*>(GetSuperStruct()); }
  const FCppStructOps& GetCppStructOps() const { return Ops; }
  void SetCppStructOps(const FCppStructOps& InOps);

  void InitializeStruct(void* Dest, int32 ArrayDim = 1) const;
  void DestroyStruct(void* Dest, int32 ArrayDim = 1) const;
  void CopyScriptStruct(void* Dest, const void* Src, int32 ArrayDim = 1) const;
  // Zero-fills then constructs; for callers that need known bytes in padding.
  void ClearScriptStruct(void* Dest) const;
  bool CompareScriptStruct(const void* A, const void* B) const;
  int32 GetStructureSize() const { return Ops.Size; }
  void ExportText(FString& Out, const void* Value) const;
  bool ImportText(const char*& Buffer, void* Value) const;

  // Registered at run time rather than by a native type (for example a script schema).
  bool IsRuntimeStruct() const { return bRuntime; }
  void SetRuntimeStruct(bool b) { bRuntime = b; }

 private:
  FCppStructOps Ops;
  bool bRuntime = false;
};

// A native or script-stand-in function: parameters are properties of the function, laid out
// in a parameter block of GetParmsSize() bytes; the return value is the last parameter.
class UFunction : public UStruct {
  QD_CLASS(UFunction, UStruct)
  using FNativeThunk = std::function<void(UObject* Context, void* Parms)>;

  UFunction();
  EFunctionFlags FunctionFlags = FUNC_None;
  bool HasAnyFunctionFlags(EFunctionFlags F) const { return (FunctionFlags & F) != 0; }
  int32 GetParmsSize() const { return GetPropertiesSize(); }
  int32 NumParms() const { return Num(GetOwnProperties()); }
  FProperty* GetReturnProperty() const;
  UClass* GetOuterUClass() const;
  void SetNativeThunk(FNativeThunk Thunk) { NativeThunk = std::move(Thunk); }
  void Invoke(UObject* Context, void* Parms) const;

  // The bytes of the native member function the thunk calls, so that a handler named by its
  // member pointer (a RepNotify) finds the function registered for it.
  void SetNativeKey(const void* Bytes, std::size_t Size);
  bool HasNativeKey(const void* Bytes, std::size_t Size) const;

  // Default-constructs and destroys a parameter block of this function.
  void InitializeParms(void* Parms) const;
  void DestroyParms(void* Parms) const;

 private:
  FNativeThunk NativeThunk;
  uint8 NativeKey[16] = {};
  uint8 NativeKeySize = 0;
};


class UEnum : public UField {
  QD_CLASS(UEnum, UField)
  UEnum();

  struct FEntry {
    FName Name;   // "EMyEnum::Value"
    int64 Value;
    FString AuthoredName;  // "Value", or the display text given at registration
  };

  void AddEntry(const char* ShortName, int64 Value, const char* AuthoredName = nullptr);
  int32 NumEnums() const { return Num(Entries); }
  const TArray<FEntry>& GetEntries() const { return Entries; }
  int64 GetValueByIndex(int32 Index) const;
  FName GetNameByValue(int64 Value) const;                // full name, none when not an enumerator
  FString GetNameStringByValue(int64 Value) const;        // short name, "" when none
  FString GetAuthoredNameStringByValue(int64 Value) const;
  // Accepts the short name, the full "EMyEnum::Value" name and the authored name.
  int64 GetValueByNameString(const FString& Name, int64 NotFound = INDEX_NONE) const;
  int32 GetIndexByValue(int64 Value) const;
  bool IsValidEnumValue(int64 Value) const { return GetIndexByValue(Value) != INDEX_NONE; }
  int64 GetMaxEnumValue() const;

 private:
  TArray<FEntry> Entries;
};

struct FImplementedInterface {
  UClass* Class = nullptr;
};

class UClass : public UStruct {
  QD_CLASS(UClass, UStruct)
  using FClassConstructor = UObject* (*)();

  UClass();
  explicit UClass(FBootstrapTag Tag) : UStruct(Tag) {}

  UClass* GetSuperClass() const { return static_cast<UClass*>(GetSuperStruct()); }
  EClassFlags GetClassFlags() const { return ClassFlags; }
  bool HasAnyClassFlags(EClassFlags Flags) const { return (ClassFlags & Flags) != 0; }
  bool HasAllClassFlags(EClassFlags Flags) const { return (ClassFlags & Flags) == Flags; }
  void AddClassFlags(EClassFlags Flags) { ClassFlags = ClassFlags | Flags; }
  FName GetConfigName() const { return ClassConfigName; }
  void SetConfigName(FName Name) { ClassConfigName = Name; }
  bool IsNative() const { return !HasAnyClassFlags(CLASS_CompiledFromBlueprint); }
  // "U" or "A" and the like: the letter the native type's name starts with.
  FString GetPrefixCPP() const;

  FClassConstructor ClassConstructor = nullptr;
  bool CanBeInstantiated() const { return ClassConstructor && !HasAnyClassFlags(CLASS_Abstract); }

  // The class default object is made on first request, with its configuration loaded.
  UObject* GetDefaultObject(bool bCreateIfNeeded = true) const;
  template <typename T>
  T* GetDefaultObject() const {
    return static_cast<T*>(GetDefaultObject(true));
  }

  void AddFunction(UFunction* Function);
  UFunction* FindFunctionByName(FName Name, bool bIncludeSuper = true) const;
  const TMap<FName, UFunction*>& GetOwnFunctions() const { return FuncMap; }

  void AddInterface(UClass* InterfaceClass) { Interfaces.push_back({InterfaceClass}); }
  bool ImplementsInterface(const UClass* SomeInterface) const;
  const TArray<FImplementedInterface>& GetInterfaces() const { return Interfaces; }

  // Replicated properties of the class and its supers (CPF_Net), base first; built when the
  // class finishes registering.
  const TArray<FProperty*>& GetReplicatedProperties() const;
  void BuildReplicatedProperties();

  // The object that owns a class default object and is told when one is made.
  static void SetDefaultObjectCreatedHook(std::function<void(UObject*)> Hook);

  // A class declared by a content document carries its authored defaults: they are applied to
  // every new object of the class and of its subclasses (default objects included), supers
  // first, after the native constructor and before configuration and PostInitProperties.
  using FAuthoredDefaults = std::function<bool(UObject* Object, FString& OutError)>;
  void SetAuthoredDefaults(FAuthoredDefaults InDefaults);
  bool HasAuthoredDefaults() const { return bHasAuthoredDefaults; }
  bool ApplyAuthoredDefaults(UObject* Object, FString& OutError) const;

 private:
  FAuthoredDefaults AuthoredDefaults;
  bool bHasAuthoredDefaults = false;
  EClassFlags ClassFlags = CLASS_None;
  FName ClassConfigName;
  // Published once complete; the creating thread sees Building while it makes it.
  mutable std::atomic<UObject*> ClassDefaultObject{nullptr};
  mutable UObject* BuildingDefaultObject = nullptr;
  TMap<FName, UFunction*> FuncMap;
  TArray<FImplementedInterface> Interfaces;
  TArray<FProperty*> ReplicatedProperties;
};

// Interfaces: UInterface describes an interface type; native interface classes (I...) are
// plain C++ bases that objects implement.
class UInterface : public UObject {
  QD_CLASS(UInterface, UObject)
};

class UPackage : public UObject {
  QD_CLASS(UPackage, UObject)
  bool IsFullyLoaded() const { return bFullyLoaded; }
  void MarkAsFullyLoaded() { bFullyLoaded = true; }

 private:
  bool bFullyLoaded = true;
};

// ---- Class registry -----------------------------------------------------------------------
// Static initialisers only queue the types a module declares. A module's queue is processed
// when the module loads (FModuleManager::LoadModule, before its StartupModule), together with
// everything queued before it (the libraries it links initialise first); whatever is
// still queued is processed by FinalizeRegisteredTypes, which the engine calls once at start-up
// and every registry query calls when something is pending. Processing registers each type
// once (its supers first, whichever module declares them), builds what it derives (super
// chains, replicated properties, path lookups) and checks the registration. After that, the
// registry may be read from any thread; a type registered later is finished as it registers.
void ProcessQueuedRegistrations(FName ModuleName);
// Processes every queue; returns the registration errors found so far (empty when sound).
TArray<FString> FinalizeRegisteredTypes();
// Errors found in registrations so far: a property or function name that is empty or taken,
// a RepNotify handler that is not a registered function or does not take the property's value.
TArray<FString> GetRegistrationErrors();
// Checks one registered type now and returns its errors (also recorded for the above).
TArray<FString> ValidateRegisteredType(const UStruct* Type);

// Every concrete or abstract class registered so far, in registration order. Game thread.
const TArray<UClass*>& GetAllClasses();
// Classes derived from Base (not Base itself), including classes registered at run time.
void GetDerivedClasses(const UClass* Base, TArray<UClass*>& Out, bool bRecursive = true);
// A data-only subclass of Parent declared by a content document: the class object is named
// Name inside Package ("/Game/Dir/Doc.Doc_C"), builds its objects with the parent's native
// constructor and is found by that path. Not registered until RegisterContentClass, so that a
// class whose defaults fail never becomes visible. Null for a parent without a constructor.
UClass* CreateContentClass(UPackage* Package, FName Name, UClass* Parent);
void RegisterContentClass(UClass* Class);
// Lookups by hash; safe from any thread.
UClass* FindClassByPath(const FString& PathName);  // "/Script/Module.Name", any case
UClass* FindClassByName(FName Name);                 // first class with that object name
UScriptStruct* FindStructByPath(const FString& PathName);
UEnum* FindEnumByPath(const FString& PathName);

template <typename T>
UEnum* StaticEnum();

// Struct lookup for native structs, whether declared with QD_STRUCT or registered externally.
template <typename T>
struct TBaseStructure;

template <typename T>
concept HasStaticStruct = requires { { T::StaticStruct() } -> std::convertible_to<UScriptStruct*>; };

template <typename T>
UScriptStruct* StaticStructOf() {
  if constexpr (HasStaticStruct<T>) {
    return T::StaticStruct();
  } else {
    return TBaseStructure<T>::Get();
  }
}

// ---- Declaration macros (implementations are in Reflection.h) --------------------------
// Structs: QD_STRUCT(FMyStruct) or QD_STRUCT_DERIVED(FMyStruct, FBase) in the body, and
// QD_IMPLEMENT_STRUCT(FMyStruct, Module) { R.Property(...); } in a .cpp.
#define QD_STRUCT(TStruct)                                          \
 public:                                                            \
  using StructSuper = void;                                         \
  static UScriptStruct* StaticStruct();                             \
  static void RegisterReflection(::TReflectionBuilder<TStruct>& R);

#define QD_STRUCT_DERIVED(TStruct, TSuperStruct)                    \
 public:                                                            \
  using Super = TSuperStruct;                                       \
  using StructSuper = TSuperStruct;                                 \
  static UScriptStruct* StaticStruct();                             \
  static void RegisterReflection(::TReflectionBuilder<TStruct>& R);

// Structs whose type cannot carry the macro (engine math types): declare with
// QD_DECLARE_EXTERNAL_STRUCT(FVector) in a header and implement with
// QD_IMPLEMENT_EXTERNAL_STRUCT(FVector, CoreUObject) { QD_PROPERTY(R, X); ... }.
#define QD_DECLARE_EXTERNAL_STRUCT(TStruct)  \
  template <>                                \
  struct TBaseStructure<TStruct> {           \
    static UScriptStruct* Get();             \
  };

// Enums: QD_DECLARE_ENUM(EMyEnum) after the enum in its header, and
// QD_IMPLEMENT_ENUM(EMyEnum, Module) { E.Value("A", 0); E.Value("B", 1); } in a .cpp.
#define QD_DECLARE_ENUM(TEnum) \
  template <>                  \
  UEnum* StaticEnum<TEnum>();

// ---- Casts ------------------------------------------------------------------------------
// A reflected class declares QD_CLASS in its own body; a subclass without it would pass for
// its super everywhere, so casts, NewObject and registration refuse it at compile time.
template <typename T>
concept HasClassMacro = requires { typename T::ThisClass; } && std::is_same_v<typename T::ThisClass, std::remove_cv_t<T>>;

template <typename To, typename From>
To* Cast(From* Object) {
  if (!Object) return nullptr;
  if constexpr (std::is_base_of_v<UObject, To> && std::is_base_of_v<UObject, From>) {
    static_assert(HasClassMacro<To>, "a reflected class needs QD_CLASS in its body");
    return Object->IsA(To::StaticClass()) ? static_cast<To*>(Object) : nullptr;
  } else {
    return dynamic_cast<To*>(Object);
  }
}
template <typename To, typename From>
const To* Cast(const From* Object) {
  return Cast<To>(const_cast<From*>(Object));
}
template <typename To, typename From>
To* CastChecked(From* Object) {
  To* Result = Cast<To>(Object);
  QD_CHECK(Result || !Object);
  return Result;
}
template <typename To, typename T>
To* Cast(const TObjectPtr<T>& Object) {
  return Cast<To>(Object.Get());
}
