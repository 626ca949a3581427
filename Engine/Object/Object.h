#pragma once
// UObject: the base of every reflected object. An object has a class, a name unique inside its
// outer, an outer chain up to a package, flags and a slot in the global object array.

#include "Core/CoreMinimal.h"
#include "Object/ObjectArray.h"
#include "Object/ObjectMacros.h"

class UClass;
class UFunction;
class UPackage;
class UWorld;
class UObject;
class FProperty;
class FReferenceCollector;
class FOutputDevice;
template <typename T>
class TReflectionBuilder;

#define QD_CONCAT_INNER(A, B) A##B
#define QD_CONCAT(A, B) QD_CONCAT_INNER(A, B)

// Declares a reflected class inside its body. The class then needs QD_IMPLEMENT_CLASS in a .cpp.
#define QD_CLASS(TClass, TSuperClass)                                  \
 public:                                                               \
  using Super = TSuperClass;                                           \
  using ThisClass = TClass;                                            \
  static UClass* StaticClass();                                        \
  static void RegisterReflection(::TReflectionBuilder<TClass>& R);     \
                                                                       \
 public:

class UObject {
 public:
  using ThisClass = UObject;
  static UClass* StaticClass();
  static void RegisterReflection(::TReflectionBuilder<UObject>& R);

  UObject();
  virtual ~UObject();
  UObject(const UObject&) = delete;
  UObject& operator=(const UObject&) = delete;

  // Identity.
  UClass* GetClass() const { return ClassPrivate ? ClassPrivate : GetClassSlow(); }
  FName GetFName() const { return NamePrivate; }
  FString GetName() const { return NamePrivate.ToString(); }
  UObject* GetOuter() const { return OuterPrivate; }
  int32 GetUniqueID() const { return InternalIndex; }
  int32 GetInternalIndex() const { return InternalIndex; }
  FString GetPathName(const UObject* StopOuter = nullptr) const;
  FString GetFullName() const;  // "<ClassName> <PathName>"
  UPackage* GetPackage() const;
  UObject* GetOutermost() const;
  UObject* GetTypedOuter(const UClass* Target) const;
  template <typename T>
  T* GetTypedOuter() const {
    return static_cast<T*>(GetTypedOuter(T::StaticClass()));
  }
  bool IsIn(const UObject* SomeOuter) const;  // SomeOuter is somewhere in the outer chain
  bool Rename(const char* NewName, UObject* NewOuter = nullptr);

  // Class queries.
  bool IsA(const UClass* SomeBase) const;
  template <typename T>
  bool IsA() const {
    return IsA(T::StaticClass());
  }
  UObject* GetArchetype() const;
  bool IsTemplate() const { return HasAnyFlags(RF_ClassDefaultObject | RF_ArchetypeObject); }
  // A public object directly inside a package, neither transient nor a class default object.
  bool IsAsset() const;

  // Flags.
  EObjectFlags GetFlags() const { return ObjectFlags; }
  bool HasAnyFlags(EObjectFlags Flags) const { return (ObjectFlags & Flags) != 0; }
  bool HasAllFlags(EObjectFlags Flags) const { return (ObjectFlags & Flags) == Flags; }
  void SetFlags(EObjectFlags Flags) { ObjectFlags |= Flags; }
  void ClearFlags(EObjectFlags Flags) { ObjectFlags &= ~Flags; }
  bool HasAnyInternalFlags(EInternalObjectFlags Flags) const;
  void AddToRoot();
  void RemoveFromRoot();
  bool IsRooted() const;

  // Garbage: absent at once for every query; deleted when the engine collects at the end of
  // its frame (or when CollectGarbage runs).
  void MarkAsGarbage();
  bool IsGarbage() const { return HasAnyFlags(RF_MirroredGarbage); }
  bool IsValidLowLevel() const;
  bool IsUnreachable() const { return false; }

  // Overridable lifecycle.
  virtual void PostInitProperties() {}
  virtual void PostLoad() {}
  virtual void BeginDestroy() {}
  virtual void FinishDestroy() {}
  // Reports the objects this one keeps alive other than through its reflected properties
  // (members that are not registered, containers of pointers, objects held by helpers).
  // Overrides call Super::AddReferencedObjects first.
  virtual void AddReferencedObjects(FReferenceCollector& Collector) {}
  virtual UWorld* GetWorld() const;
  virtual bool IsNameStableForNetworking() const;
  virtual bool IsFullNameStableForNetworking() const;
  virtual bool IsSupportedForNetworking() const { return false; }
  virtual bool ImplementsGetWorld() const { return false; }

  // Functions: found by name up the class chain; called with a parameter block whose layout
  // the function describes.
  UFunction* FindFunction(FName Name) const;
  UFunction* FindFunctionChecked(FName Name) const;
  virtual void ProcessEvent(UFunction* Function, void* Parms);
  // Runs "FunctionName arguments" typed into a console: the function must be Exec unless
  // forced; the arguments are split as the console splits them and imported by parameter order
  // (a last string parameter takes the rest of the line). False when there is no such function
  // or an argument does not import; the function is then not called.
  bool CallFunctionByNameWithArguments(const char* Command, FOutputDevice& Output, UObject* Executor,
                                       bool bForceCallWithNonExec = false);

  // Configuration of classes with a config name.
  void LoadConfig(const UClass* ConfigClass = nullptr, const char* Filename = nullptr);
  void SaveConfig();
  FString GetDefaultConfigFilename() const;

  // Subobjects created by constructors.
  UObject* CreateDefaultSubobject(FName Name, UClass* Class, bool bTransient = false);
  template <typename T>
  T* CreateDefaultSubobject(FName Name, bool bTransient = false) {
    return static_cast<T*>(CreateDefaultSubobject(Name, T::StaticClass(), bTransient));
  }
  void GetDefaultSubobjects(TArray<UObject*>& Out) const;

 protected:
  // Only for the bootstrap of the reflection objects themselves.
  struct FBootstrapTag {};
  explicit UObject(FBootstrapTag);

 private:
  friend class FObjectCreation;
  friend struct FObjectInternals;

  UClass* GetClassSlow() const;  // reflection objects made before their own class existed

  UClass* ClassPrivate = nullptr;
  FName NamePrivate;
  UObject* OuterPrivate = nullptr;
  EObjectFlags ObjectFlags = RF_NoFlags;
  int32 InternalIndex = INDEX_NONE;
};

// True for a live object that is not marked as garbage.
inline bool IsValid(const UObject* Object) { return Object && !Object->IsGarbage(); }

FString GetNameSafe(const UObject* Object);
FString GetPathNameSafe(const UObject* Object);
