#pragma once
// Creating, finding, iterating and collecting objects.

#include <functional>

#include "Object/Class.h"
#include "Object/Object.h"
#include "Object/WeakObjectPtr.h"

struct FStaticConstructObjectParameters {
  UClass* Class = nullptr;
  UObject* Outer = nullptr;
  FName Name;
  EObjectFlags SetFlags = RF_NoFlags;
  // Property values of the template are copied into the new object after construction.
  UObject* Template = nullptr;
};

// Creates an object; none when the class cannot be instantiated or the name is taken in the
// outer (which is logged). A none outer means the transient package.
UObject* StaticConstructObject_Internal(const FStaticConstructObjectParameters& Params);

template <typename T>
T* NewObject(UObject* Outer = nullptr, UClass* Class = nullptr, FName Name = NAME_None,
             EObjectFlags Flags = RF_NoFlags, UObject* Template = nullptr) {
  static_assert(HasClassMacro<T>, "a reflected class needs QD_CLASS in its body");
  FStaticConstructObjectParameters Params;
  Params.Class = Class ? Class : T::StaticClass();
  Params.Outer = Outer;
  Params.Name = Name;
  Params.SetFlags = Flags;
  Params.Template = Template;
  if (!Params.Class->IsChildOf(T::StaticClass())) return nullptr;
  return static_cast<T*>(StaticConstructObject_Internal(Params));
}

template <typename T>
T* NewObject(UObject* Outer, FName Name, EObjectFlags Flags = RF_NoFlags, UObject* Template = nullptr) {
  return NewObject<T>(Outer, T::StaticClass(), Name, Flags, Template);
}

// A new object of the source's class whose property values are copied from the source.
UObject* StaticDuplicateObject(const UObject* Source, UObject* Outer, FName Name = NAME_None);
template <typename T>
T* DuplicateObject(const T* Source, UObject* Outer, FName Name = NAME_None) {
  return static_cast<T*>(StaticDuplicateObject(Source, Outer, Name));
}

// "<Class>_<N>", unique inside the outer.
FName MakeUniqueObjectName(UObject* Outer, const UClass* Class, FName BaseName = NAME_None);

// Finds a live object by name directly inside an outer, or by full path when Outer is none
// ("/Game/Pkg.Obj:Sub"). Garbage is never found.
UObject* StaticFindObjectFast(const UClass* Class, const UObject* Outer, FName Name, bool bExactClass = false);
UObject* StaticFindObject(const UClass* Class, const UObject* Outer, const FString& NameOrPath, bool bExactClass = false);
template <typename T>
T* FindObject(const UObject* Outer, const FString& NameOrPath, bool bExactClass = false) {
  return static_cast<T*>(StaticFindObject(T::StaticClass(), Outer, NameOrPath, bExactClass));
}
template <typename T>
T* FindObjectFast(const UObject* Outer, FName Name, bool bExactClass = false) {
  return static_cast<T*>(StaticFindObjectFast(T::StaticClass(), Outer, Name, bExactClass));
}

// Objects directly inside an outer (bIncludeNested: the whole tree), creation order.
void GetObjectsWithOuter(const UObject* Outer, TArray<UObject*>& Out, bool bIncludeNested = true);

UPackage* GetTransientPackage();
// Finds or creates a package by its long name ("/Game/Maps/Main", "/Script/QDSaveLoad").
UPackage* CreatePackage(const FString& LongName);
UPackage* FindPackage(const FString& LongName);

// Visits every live object of the class (and its subclasses unless exact), in index order.
void ForEachObjectOfClass(const UClass* Class, const std::function<void(UObject*)>& Visitor,
                          bool bIncludeDerived = true, bool bIncludeDefaults = true);

template <typename T>
class TObjectRange {
 public:
  explicit TObjectRange(bool bIncludeDefaults = true) {
    ForEachObjectOfClass(T::StaticClass(), [this](UObject* O) { Objects.push_back(static_cast<T*>(O)); }, true,
                         bIncludeDefaults);
  }
  auto begin() const { return Objects.begin(); }
  auto end() const { return Objects.end(); }

 private:
  TArray<T*> Objects;
};

// Deletes every object marked as garbage, everything inside those objects, and every object
// that cannot be reached from the root set (see ReferenceCollector.h for what keeps an object
// alive). Objects with any of KeepFlags are kept. Objects are told BeginDestroy and
// FinishDestroy first; weak and checked pointers to them go none. It costs a pass over every
// live object. bFullPurge is accepted for callers that ask for it; every collection here is a
// full purge.
void CollectGarbage(EObjectFlags KeepFlags = RF_NoFlags, bool bFullPurge = true);
// Deletes only the objects marked as garbage and everything inside them, without looking for
// unreachable objects; costs what it deletes. The engine runs it at the end of each frame
// between collections.
void PurgePendingGarbage(EObjectFlags KeepFlags = RF_NoFlags);
// Asks for a collection at the next opportunity (the engine runs it at the end of its frame).
void RequestGarbageCollection();
bool IsGarbageCollectionRequested();
int32 GetPendingGarbageCount();

template <typename T>
const T* GetDefault() {
  return static_cast<const T*>(T::StaticClass()->GetDefaultObject());
}
template <typename T>
T* GetMutableDefault() {
  return static_cast<T*>(T::StaticClass()->GetDefaultObject());
}

// Copies every reflected property value from one object to another of the same class chain.
void CopyPropertiesForUnrelatedObjects(const UObject* Source, UObject* Dest);
