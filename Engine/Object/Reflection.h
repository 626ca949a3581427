/*
 * Builds the run-time description of C++ classes, structs, enums and functions from their
 * compile-time types. An implement macro queues the type and defines its accessor, which goes
 * through GetOrRegisterType: the type is allocated, the macro's body fills it through a builder,
 * and the result is published for other threads. Members pass through MakeProperty, which picks a
 * property class from the member's type and recurses into containers; functions get a
 * parameter-block layout and a thunk that unpacks it. RepNotify handlers are only noted while the
 * body runs and are matched to registered functions in the builder's Finish.
 */
#pragma once
// Registration of reflected types. Include this only in the .cpp that implements a type:
//
//   QD_IMPLEMENT_CLASS(UMyThing, QDSaveLoad) {
//     R.ClassFlags(CLASS_Abstract);
//     QD_PROPERTY(R, Health, CPF_SaveGame).RepNotify(&UMyThing::OnRep_Health);
//     R.Function("OnRep_Health", &UMyThing::OnRep_Health);
//   }
//
// The property kind follows from the member's C++ type. A RepNotify handler is named by its
// member function, which must also be registered with R.Function; it takes nothing or the
// property's previous value.

#include <bit>
#include <cstddef>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

#include "Object/Class.h"
#include "Object/CoreStructs.h"
#include "Object/ScriptInterface.h"
#include "Object/SoftObjectPath.h"
#include "Object/SubclassOf.h"
#include "Object/UObjectGlobals.h"
#include "Object/WeakObjectPtr.h"

class FInstancedStruct;

namespace QD::Reflection {

// These traits match the exact template only: a const TArray<T>, or a class derived from
// TArray<T>, gives false. Element, Key and the like exist only in the matching specialisation, so
// they are read inside an if constexpr that has tested the trait.
template <typename T>
struct TIsTArray : std::false_type {};
template <typename T>
struct TIsTArray<TArray<T>> : std::true_type {
  using Element = T;
};
template <typename T>
struct TIsTSet : std::false_type {};
template <typename T>
struct TIsTSet<TSet<T>> : std::true_type {
  using Element = T;
};
template <typename T>
struct TIsTMap : std::false_type {};
template <typename K, typename V>
struct TIsTMap<TMap<K, V>> : std::true_type {
  using Key = K;
  using Value = V;
};
template <typename T>
struct TIsTOptional : std::false_type {};
template <typename T>
struct TIsTOptional<std::optional<T>> : std::true_type {
  using Element = T;
};
template <typename T>
struct TIsObjectPtr : std::false_type {};
template <typename T>
struct TIsObjectPtr<TObjectPtr<T>> : std::true_type {
  using Element = T;
};
// A raw pointer counts only if it points to a UObject type, which must be complete here for
// is_base_of to answer. For const UFoo* the Element is const UFoo, so MakeProperty strips the
// const before asking for the class.
template <typename T>
struct TIsObjectPtr<T*> : std::bool_constant<std::is_base_of_v<UObject, T>> {
  using Element = T;
};
template <typename T>
struct TIsWeakPtr : std::false_type {};
template <typename T>
struct TIsWeakPtr<TWeakObjectPtr<T>> : std::true_type {
  using Element = T;
};
template <typename T>
struct TIsSubclassOf : std::false_type {};
template <typename T>
struct TIsSubclassOf<TSubclassOf<T>> : std::true_type {
  using Element = T;
};
template <typename T>
struct TIsSoftObjectPtr : std::false_type {};
template <typename T>
struct TIsSoftObjectPtr<TSoftObjectPtr<T>> : std::true_type {
  using Element = T;
};
template <typename T>
struct TIsSoftClassPtr : std::false_type {};
template <typename T>
struct TIsSoftClassPtr<TSoftClassPtr<T>> : std::true_type {
  using Element = T;
};
template <typename T>
struct TIsEnumAsByte : std::false_type {};
template <typename E>
struct TIsEnumAsByte<TEnumAsByte<E>> : std::true_type {
  using Enum = E;
};
template <typename T>
struct TIsScriptInterface : std::false_type {};
template <typename I>
struct TIsScriptInterface<TScriptInterface<I>> : std::true_type {
  using Interface = I;
};

// Types that reflection carries as opaque values (delegates): they declare their kind.
template <typename T>
concept HasDelegateKind = requires { T::bIsMulticastDelegate; };

// Containers declare operator== whether or not their elements compare; look inside.
template <typename T>
struct TIsComparable : std::bool_constant<std::equality_comparable<T>> {};
// The question is passed down through nesting: TArray<TMap<K, V>> is comparable only if both K and
// V are. Asking the container itself could say yes and then fail to compile when its operator== is
// used.
template <typename T>
struct TIsComparable<TArray<T>> : TIsComparable<T> {};
template <typename T>
struct TIsComparable<TSet<T>> : TIsComparable<T> {};
template <typename K, typename V>
struct TIsComparable<TMap<K, V>> : std::bool_constant<TIsComparable<K>::value && TIsComparable<V>::value> {};
template <typename T>
struct TIsComparable<std::optional<T>> : TIsComparable<T> {};

// Raw value operations of one C++ type, shared by every property kind.
template <typename TBase, typename T>
class TProperty : public TBase {
 public:
  // The most derived type of every native property: its kind is known here.
  TProperty(FName InName, int32 InOffset, EPropertyFlags InFlags)
      : TBase(InName, InOffset, static_cast<int32>(sizeof(T)), static_cast<int32>(alignof(T)), InFlags) {
    this->CacheKindBits();
  }
  // Dest must be raw storage with T's size and alignment; a live value there would be overwritten
  // without being destroyed. The parentheses value-initialise, so an int32 or a raw pointer starts
  // at zero.
  void InitializeValue(void* Dest) const override { new (Dest) T(); }
  // Ends the value's life but frees no memory; the storage belongs to the caller.
  void DestroyValue(void* Dest) const override { static_cast<T*>(Dest)->~T(); }
  // This is an assignment, so Dest must already hold a constructed T, unlike in InitializeValue.
  void CopySingleValue(void* Dest, const void* Src) const override {
    *static_cast<T*>(Dest) = *static_cast<const T*>(Src);
  }
  // The test has to be if constexpr, as the == would not compile for a T without one; such types
  // use the base's comparison. Equality is that of T itself, so a float NaN is not identical to
  // itself.
  bool Identical(const void* A, const void* B) const override {
    if constexpr (TIsComparable<T>::value) {
      return *static_cast<const T*>(A) == *static_cast<const T*>(B);
    } else {
      return TBase::Identical(A, B);
    }
  }
};

// Gives number access to code that does not know T. Such code asks IsFloatingPoint and IsUnsigned
// first and then uses the accessor of that family, since the others convert and may change the
// value.
template <typename TBase, typename T>
class TNumericProperty : public TProperty<TBase, T> {
 public:
  using TProperty<TBase, T>::TProperty;
  bool IsFloatingPoint() const override { return std::is_floating_point_v<T>; }
  bool IsUnsigned() const override { return std::is_unsigned_v<T>; }
  // Converts whatever T is: a float of 3.9 reads as 3, and the largest uint64 reads as -1.
  int64 GetSignedIntPropertyValue(const void* D) const override { return static_cast<int64>(*static_cast<const T*>(D)); }
  uint64 GetUnsignedIntPropertyValue(const void* D) const override {
    return static_cast<uint64>(*static_cast<const T*>(D));
  }
  double GetFloatingPointPropertyValue(const void* D) const override {
    return static_cast<double>(*static_cast<const T*>(D));
  }
  // Narrowing keeps the low bits without any range check: 300 stored in a uint8 becomes 44.
  void SetIntPropertyValue(void* D, int64 V) const override { *static_cast<T*>(D) = static_cast<T>(V); }
  void SetIntPropertyValue(void* D, uint64 V) const override { *static_cast<T*>(D) = static_cast<T>(V); }
  // For an integer T the fraction is cut, so 2.9 becomes 2. The whole part must fit T, because C++
  // leaves the conversion undefined otherwise.
  void SetFloatingPointPropertyValue(void* D, double V) const override { *static_cast<T*>(D) = static_cast<T>(V); }
  void SetNumericPropertyValueFromString(void* D, const char* Text) const override;
  FString GetNumericPropertyValueToString(const void* D) const override;
};

// Neither helper is a template: flags tell them what T is, and the widest type of each family
// carries the number across.
void SetNumberFromString(bool bFloat, bool bUnsigned, const char* Text, int64& OutInt, uint64& OutUInt, double& OutFloat);
FString NumberToString(double Value, bool bDouble);

template <typename TBase, typename T>
void TNumericProperty<TBase, T>::SetNumericPropertyValueFromString(void* D, const char* Text) const {
  // All three outputs start at zero, so one that is left unwritten stores 0. Only the one of T's
  // family is used below, narrowed to T.
  int64 I = 0;
  uint64 U = 0;
  double F = 0;
  SetNumberFromString(std::is_floating_point_v<T>, std::is_unsigned_v<T>, Text, I, U, F);
  if constexpr (std::is_floating_point_v<T>) {
    *static_cast<T*>(D) = static_cast<T>(F);
  } else if constexpr (std::is_unsigned_v<T>) {
    *static_cast<T*>(D) = static_cast<T>(U);
  } else {
    *static_cast<T*>(D) = static_cast<T>(I);
  }
}

template <typename TBase, typename T>
FString TNumericProperty<TBase, T>::GetNumericPropertyValueToString(const void* D) const {
  const T V = *static_cast<const T*>(D);
  if constexpr (std::is_floating_point_v<T>) {
    // Once widened to double, a float can no longer be told from a double, so the flag passes on
    // which of them the member was.
    return NumberToString(static_cast<double>(V), std::is_same_v<T, double>);
  } else if constexpr (std::is_unsigned_v<T>) {
    // Widening first means that every unsigned size prints as a number, so a uint8 of 65 gives 65
    // and not a letter.
    return FString(std::to_string(static_cast<uint64>(V)));
  } else {
    return FString(std::to_string(static_cast<int64>(V)));
  }
}

template <typename T>
class TEnumUnderlying;

// Object references: how a member stores its object.
template <typename TBase, typename T>
class TObjectRefProperty : public TProperty<TBase, T> {
 public:
  using TProperty<TBase, T>::TProperty;
  // The if constexpr chain compiles only the branch that suits T, as the storage types do not
  // share one way of reading.
  UObject* GetObjectPropertyValue(const void* D) const override {
    const T& V = *static_cast<const T*>(D);
    if constexpr (TIsWeakPtr<T>::value) {
      return V.Get(true);
    } else if constexpr (TIsSubclassOf<T>::value) {
      return V.Get();
    } else if constexpr (std::is_pointer_v<T>) {
      // The member may be a const UFoo*, while the interface returns a plain UObject*, so the
      // const is taken off here. For a non-const pointer the cast changes nothing.
      return const_cast<std::remove_const_t<std::remove_pointer_t<T>>*>(V);
    } else {
      return V.Get();
    }
  }
  // Cast gives null when Value is of another class, so a mismatch clears the reference instead of
  // storing a wrongly typed pointer. Callers that must know whether the value was taken have to
  // read it back.
  void SetObjectPropertyValue(void* D, UObject* Value) const override {
    T& V = *static_cast<T*>(D);
    if constexpr (TIsWeakPtr<T>::value) {
      V = Cast<typename TIsWeakPtr<T>::Element>(Value);
    } else if constexpr (TIsSubclassOf<T>::value) {
      // What is stored is a class, so Value itself has to be a UClass. The class bound in T's
      // template argument plays no part in this Cast.
      V = Cast<UClass>(Value);
    } else if constexpr (std::is_pointer_v<T>) {
      V = Cast<std::remove_pointer_t<T>>(Value);
    } else {
      V = Cast<typename TIsObjectPtr<T>::Element>(Value);
    }
  }
};

// For members that hold a path and not an object: reading an object resolves the path, and writing
// one turns it into a path. T needs ToSoftObjectPath, ToString and construction from an
// FSoftObjectPath.
template <typename TBase, typename T>
class TSoftRefProperty : public TProperty<TBase, T> {
 public:
  using TProperty<TBase, T>::TProperty;
  UObject* GetObjectPropertyValue(const void* D) const override {
    return static_cast<const T*>(D)->ToSoftObjectPath().ResolveObject();
  }
  void SetObjectPropertyValue(void* D, UObject* Value) const override {
    *static_cast<T*>(D) = T(FSoftObjectPath(Value));
  }
  // Gives the path as text without resolving it, so it does not depend on the object being
  // available.
  FString GetSoftPath(const void* D) const override { return static_cast<const T*>(D)->ToString(); }
  void SetSoftPath(void* D, const FString& Path) const override { *static_cast<T*>(D) = T(FSoftObjectPath(Path)); }
};

// Lets FArrayProperty work on a TArray<T> through void pointers. The table is a function-local
// static, so there is one for each array type, shared by all properties of that type, and it never
// has to be freed.
template <typename T>
const FArrayOps* GetArrayOps() {
  using E = typename TIsTArray<T>::Element;
  // The entries are positional and must stay in the order of FArrayOps' fields. The element
  // address is not range-checked and holds only until the array is next resized. A negative length
  // counts as 0; cast straight to size_t, -1 would ask for the largest possible size.
  static const FArrayOps Ops{
      [](const void* A) { return static_cast<int32>(static_cast<const T*>(A)->size()); },
      [](void* A, int32 I) -> void* { return static_cast<T*>(A)->data() + I; },
      [](void* A, int32 N) { static_cast<T*>(A)->resize(static_cast<std::size_t>(N < 0 ? 0 : N)); },
      [](void* A) { static_cast<T*>(A)->clear(); },
  };
  (void)sizeof(E);
  return &Ops;
}

template <typename T>
const FSetOps* GetSetOps() {
  using E = typename TIsTSet<T>::Element;
  // Elements are handed out as const, because changing one in place would break the set's lookup.
  // The insert entry moves from E2: the source stays constructed, with its contents gone, and its
  // owner must still destroy it.
  static const FSetOps Ops{
      [](const void* S) { return static_cast<int32>(static_cast<const T*>(S)->size()); },
      [](const void* S, int32 I) -> const void* { return &static_cast<const T*>(S)->nth(I)[0]; },
      [](void* S) { static_cast<T*>(S)->clear(); },
      [](void* S, void* E2) { static_cast<T*>(S)->insert(std::move(*static_cast<E*>(E2))); },
  };
  return &Ops;
}

template <typename T>
const FMapOps* GetMapOps() {
  using K = typename TIsTMap<T>::Key;
  using V = typename TIsTMap<T>::Value;
  // Keys are const for the same reason as set elements, while values may be edited in place. The
  // last entry moves out of both arguments and uses insert_or_assign, so when a key comes twice
  // the later value wins.
  static const FMapOps Ops{
      [](const void* M) { return static_cast<int32>(static_cast<const T*>(M)->size()); },
      [](const void* M, int32 I) -> const void* { return &static_cast<const T*>(M)->nth(I)->first; },
      [](void* M, int32 I) -> void* { return &static_cast<T*>(M)->nth(I).value(); },
      [](void* M) { static_cast<T*>(M)->clear(); },
      [](void* M, int32 N) { static_cast<T*>(M)->reserve(static_cast<std::size_t>(N < 0 ? 0 : N)); },
      [](void* M, void* Key, void* Value) {
        (*static_cast<T*>(M)).insert_or_assign(std::move(*static_cast<K*>(Key)), std::move(*static_cast<V*>(Value)));
      },
  };
  return &Ops;
}

template <typename T>
const FOptionalOps* GetOptionalOps() {
  // The const getter returns null for an empty optional, so callers can test the pointer. The
  // mutable entry is no getter: it replaces the contents.
  static const FOptionalOps Ops{
      [](const void* O) { return static_cast<const T*>(O)->has_value(); },
      [](const void* O) -> const void* {
        const T* Opt = static_cast<const T*>(O);
        // The first star follows the pointer, the second opens the optional, and the & takes the
        // address of the value inside.
        return Opt->has_value() ? &**Opt : nullptr;
      },
      [](void* O) -> void* {
        T* Opt = static_cast<T*>(O);
        // Whatever was held is dropped, so the caller fills a fresh value: an optional int32
        // holding 7 comes back holding 0.
        Opt->reset();
        Opt->emplace();
        return &**Opt;
      },
      [](void* O) { static_cast<T*>(O)->reset(); },
  };
  return &Ops;
}

template <typename T>
FProperty* MakeProperty(FName Name, int32 Offset, EPropertyFlags Flags);

// Picks the property class from T at compile time; the first matching case wins. Containers call
// it again for their parts: TMap<FName, TArray<int32>> gives a map property with a name key and an
// array value, whose Inner is an FIntProperty. The result is allocated with new and must be handed
// on, to AddProperty or to the container's property.
template <typename T>
FProperty* MakeProperty(FName Name, int32 Offset, EPropertyFlags Flags) {
  using namespace QD::Reflection;
  if constexpr (std::is_same_v<T, bool>) {
    return new TProperty<FBoolProperty, T>(Name, Offset, Flags);
  } else if constexpr (std::is_same_v<T, int8>) {
    return new TNumericProperty<FInt8Property, T>(Name, Offset, Flags);
  } else if constexpr (std::is_same_v<T, int16>) {
    return new TNumericProperty<FInt16Property, T>(Name, Offset, Flags);
  } else if constexpr (std::is_same_v<T, int32>) {
    return new TNumericProperty<FIntProperty, T>(Name, Offset, Flags);
  } else if constexpr (std::is_same_v<T, int64>) {
    return new TNumericProperty<FInt64Property, T>(Name, Offset, Flags);
  } else if constexpr (std::is_same_v<T, uint8>) {
    return new TNumericProperty<FByteProperty, T>(Name, Offset, Flags);
  } else if constexpr (std::is_same_v<T, uint16>) {
    return new TNumericProperty<FUInt16Property, T>(Name, Offset, Flags);
  } else if constexpr (std::is_same_v<T, uint32>) {
    return new TNumericProperty<FUInt32Property, T>(Name, Offset, Flags);
  } else if constexpr (std::is_same_v<T, uint64>) {
    return new TNumericProperty<FUInt64Property, T>(Name, Offset, Flags);
  } else if constexpr (std::is_same_v<T, float>) {
    return new TNumericProperty<FFloatProperty, T>(Name, Offset, Flags);
  } else if constexpr (std::is_same_v<T, double>) {
    return new TNumericProperty<FDoubleProperty, T>(Name, Offset, Flags);
  } else if constexpr (std::is_enum_v<T>) {
    // The property works on the enum type itself, while UnderlyingProp reads the same bytes as a
    // number, hence its offset of 0. StaticEnum may register the enum at this point.
    auto* P = new TProperty<FEnumProperty, T>(Name, Offset, Flags);
    P->Enum = StaticEnum<T>();
    // The cast relies on the underlying type being one of the integer types handled above.
    // ERangeBoundTypes, for example, has uint8 and gets an FByteProperty.
    P->UnderlyingProp = static_cast<FNumericProperty*>(
        MakeProperty<std::underlying_type_t<T>>(FName("UnderlyingType"), 0, CPF_None));
    P->UnderlyingProp->SetOwnerProperty(P);
    return P;
  } else if constexpr (TIsEnumAsByte<T>::value) {
    // Treated as the uint8 it wraps, so it becomes a byte property with Enum set, whereas a plain
    // enum gets an FEnumProperty.
    auto* P = new TNumericProperty<FByteProperty, uint8>(Name, Offset, Flags);
    P->Enum = StaticEnum<typename TIsEnumAsByte<T>::Enum>();
    return P;
  } else if constexpr (std::is_same_v<T, FString>) {
    return new TProperty<FStrProperty, T>(Name, Offset, Flags);
  } else if constexpr (std::is_same_v<T, FName>) {
    return new TProperty<FNameProperty, T>(Name, Offset, Flags);
  } else if constexpr (std::is_same_v<T, FText>) {
    return new TProperty<FTextProperty, T>(Name, Offset, Flags);
  } else if constexpr (TIsTArray<T>::value) {
    auto* P = new TProperty<FArrayProperty, T>(Name, Offset, Flags);
    // The element's offset is 0, because its address comes from the array's storage and not from
    // the owning object. Replication and notification belong to the array as a whole, so those two
    // flags are removed: CPF_Edit | CPF_Net leaves CPF_Edit for Inner.
    P->Inner = MakeProperty<typename TIsTArray<T>::Element>(Name, 0, Flags & ~(CPF_Net | CPF_RepNotify));
    P->Inner->SetOwnerProperty(P);
    P->Ops = GetArrayOps<T>();
    return P;
  } else if constexpr (TIsTSet<T>::value) {
    auto* P = new TProperty<FSetProperty, T>(Name, Offset, Flags);
    P->ElementProp = MakeProperty<typename TIsTSet<T>::Element>(Name, 0, Flags & ~(CPF_Net | CPF_RepNotify));
    P->ElementProp->SetOwnerProperty(P);
    P->Ops = GetSetOps<T>();
    return P;
  } else if constexpr (TIsTMap<T>::value) {
    auto* P = new TProperty<FMapProperty, T>(Name, Offset, Flags);
    // The suffix keeps the two parts apart: a map named Scores has a key property Scores_Key and a
    // value property Scores.
    const FString KeyName = Name.ToString() + "_Key";
    P->KeyProp = MakeProperty<typename TIsTMap<T>::Key>(FName(KeyName), 0, Flags & ~(CPF_Net | CPF_RepNotify));
    P->ValueProp = MakeProperty<typename TIsTMap<T>::Value>(Name, 0, Flags & ~(CPF_Net | CPF_RepNotify));
    P->KeyProp->SetOwnerProperty(P);
    P->ValueProp->SetOwnerProperty(P);
    P->Ops = GetMapOps<T>();
    return P;
  } else if constexpr (TIsTOptional<T>::value) {
    auto* P = new TProperty<FOptionalProperty, T>(Name, Offset, Flags);
    P->ValueProperty = MakeProperty<typename TIsTOptional<T>::Element>(Name, 0, Flags & ~(CPF_Net | CPF_RepNotify));
    P->ValueProperty->SetOwnerProperty(P);
    P->Ops = GetOptionalOps<T>();
    return P;
  } else if constexpr (std::is_same_v<T, UClass*> || std::is_same_v<T, TObjectPtr<UClass>>) {
    // UClass* and TObjectPtr<UClass> also satisfy TIsObjectPtr, so this case must come before that
    // one or they would become plain object properties. The type names no bound, so MetaClass is
    // UObject.
    auto* P = new TObjectRefProperty<FClassProperty, T>(Name, Offset, Flags);
    P->PropertyClass = UClass::StaticClass();
    P->MetaClass = UObject::StaticClass();
    return P;
  } else if constexpr (TIsSubclassOf<T>::value) {
    auto* P = new TObjectRefProperty<FClassProperty, T>(Name, Offset, Flags);
    P->PropertyClass = UClass::StaticClass();
    // PropertyClass says that the value is a class and MetaClass which classes it is meant for:
    // TSubclassOf<UFoo> gives UClass and UFoo.
    P->MetaClass = TIsSubclassOf<T>::Element::StaticClass();
    return P;
  } else if constexpr (TIsObjectPtr<T>::value) {
    auto* P = new TObjectRefProperty<FObjectProperty, T>(Name, Offset, Flags);
    // StaticClass may start the registration of the referenced class. If that class is still being
    // built, as with a pointer to the member's own class, GetOrRegisterType returns the unfinished
    // one, so only its address should be relied on here.
    P->PropertyClass = std::remove_const_t<typename TIsObjectPtr<T>::Element>::StaticClass();
    return P;
  } else if constexpr (TIsWeakPtr<T>::value) {
    auto* P = new TObjectRefProperty<FWeakObjectProperty, T>(Name, Offset, Flags);
    P->PropertyClass = TIsWeakPtr<T>::Element::StaticClass();
    return P;
  } else if constexpr (std::is_same_v<T, FSoftClassPath>) {
    // An untyped class path names no bound either, so MetaClass is UObject, as for UClass*. The
    // typed TSoftClassPtr below takes it from its template argument.
    auto* P = new TSoftRefProperty<FSoftClassProperty, T>(Name, Offset, Flags);
    P->PropertyClass = UClass::StaticClass();
    P->MetaClass = UObject::StaticClass();
    return P;
  } else if constexpr (std::is_same_v<T, FSoftObjectPath>) {
    auto* P = new TSoftRefProperty<FSoftObjectProperty, T>(Name, Offset, Flags);
    P->PropertyClass = UObject::StaticClass();
    return P;
  } else if constexpr (TIsSoftClassPtr<T>::value) {
    auto* P = new TSoftRefProperty<FSoftClassProperty, T>(Name, Offset, Flags);
    P->PropertyClass = UClass::StaticClass();
    P->MetaClass = TIsSoftClassPtr<T>::Element::StaticClass();
    return P;
  } else if constexpr (TIsSoftObjectPtr<T>::value) {
    auto* P = new TSoftRefProperty<FSoftObjectProperty, T>(Name, Offset, Flags);
    P->PropertyClass = TIsSoftObjectPtr<T>::Element::StaticClass();
    return P;
  } else if constexpr (TIsScriptInterface<T>::value) {
    auto* P = new TProperty<FInterfaceProperty, T>(Name, Offset, Flags);
    return P;
  } else if constexpr (HasDelegateKind<T>) {
    // The flag is read at compile time, so a delegate type has to declare it as a static constant.
    if constexpr (T::bIsMulticastDelegate) {
      return new TProperty<FMulticastInlineDelegateProperty, T>(Name, Offset, Flags);
    } else {
      return new TProperty<FDelegateProperty, T>(Name, Offset, Flags);
    }
  } else {
    // Whatever matched nothing above is taken for a reflected struct, so StaticStructOf has to
    // know T. A new kind of member needs its case before this one.
    auto* P = new TProperty<FStructProperty, T>(Name, Offset, Flags);
    P->Struct = StaticStructOf<T>();
    return P;
  }
}

// Offset of a data member; classes here use single, non-virtual inheritance chains (plus
// interface bases), for which member offsets are fixed. The Itanium C++ ABI (GCC and clang on
// Linux) represents a pointer to data member as the member's byte offset, so the offset is
// read from the pointer itself and no object, constructed or not, is touched.
template <typename TOwner, typename TMember>
int32 MemberOffset(TMember TOwner::*Member) {
  static_assert(sizeof(Member) == sizeof(std::ptrdiff_t), "a data member pointer is an offset on this ABI");
  const auto Offset = std::bit_cast<std::ptrdiff_t>(Member);
  // A null data member pointer is -1 on this ABI, which the lower limit catches.
  QD_CHECK(Offset >= 0 && Offset < static_cast<std::ptrdiff_t>(sizeof(TOwner)));
  return static_cast<int32>(Offset);
}

// Parameter-block layout of a function: each parameter aligned in order, like a struct.
template <typename... Args>
struct TParamLayout {
  static constexpr std::size_t Count = sizeof...(Args);
  // Offsets has one slot more than there are parameters, for the return value. For bool(uint8,
  // int32) the offsets are 0, 4 and 8; the end is at 9, and with an alignment of 4 the size
  // becomes 12. With no parameters and a void return the size is 0 and the alignment 1.
  template <typename R>
  static void Compute(int32 (&Offsets)[sizeof...(Args) + 1], int32& OutSize, int32& OutAlign) {
    std::size_t Cursor = 0;
    std::size_t MaxAlign = 1;
    std::size_t Index = 0;
    auto Place = [&](std::size_t Size, std::size_t Align) {
      // Rounds up to the next multiple of Align: 1 with an alignment of 4 gives (1 + 3) / 4 * 4 =
      // 4, while 4 stays 4.
      Cursor = (Cursor + Align - 1) / Align * Align;
      Offsets[Index++] = static_cast<int32>(Cursor);
      Cursor += Size;
      if (Align > MaxAlign) MaxAlign = Align;
    };
    (Place(sizeof(std::decay_t<Args>), alignof(std::decay_t<Args>)), ...);
    if constexpr (!std::is_void_v<R>) {
      // Runs after the fold over the parameters, so the return value is placed last and its offset
      // is the last entry. Parameters are placed by their decayed type, so a const FString& takes
      // room for a whole FString.
      Place(sizeof(R), alignof(R));
    } else {
      // There is no return slot; -1 must not be used as an offset, and InvokeWithParms leaves it
      // unread for void.
      Offsets[Index] = -1;
    }
    // The size is rounded up to the largest alignment, as for a struct, so blocks laid end to end
    // would stay aligned.
    OutSize = static_cast<int32>((Cursor + MaxAlign - 1) / MaxAlign * MaxAlign);
    OutAlign = static_cast<int32>(MaxAlign);
  }
};

// By example: int32 gives CPF_Parm alone, const FString& adds the reference and const flags, and
// FString& adds the reference and out flags.
template <typename A>
EPropertyFlags ParamFlags() {
  EPropertyFlags F = CPF_Parm;
  if constexpr (std::is_reference_v<A>) {
    F |= CPF_ReferenceParm;
    // The reference has to come off first, since is_const is false for a reference type whatever
    // it refers to.
    if constexpr (std::is_const_v<std::remove_reference_t<A>>) {
      F |= CPF_ConstParm;
    } else {
      F |= CPF_OutParm;
    }
  }
  return F;
}

// These two enclose the building of a function: create it, add its properties and thunk, then
// finish it with the size and alignment of its parameter block.
UFunction* CreateFunction(UStruct* Owner, const char* Name, EFunctionFlags Flags);
void FinishFunction(UFunction* Function, int32 Size, int32 Align);

// Arguments are passed as references into the block, so what a function writes to an FString&
// parameter is there for the caller to read afterwards. Each slot must hold a constructed value,
// the return slot too, because the result is assigned and not constructed.
template <typename R, typename... Args, typename FCall, std::size_t... I>
void InvokeWithParms(const FCall& Call, UObject* Self, uint8* Parms, const int32* Offsets, std::index_sequence<I...>) {
  if constexpr (std::is_void_v<R>) {
    Call(Self, *reinterpret_cast<std::decay_t<Args>*>(Parms + Offsets[I])...);
  } else {
    *reinterpret_cast<R*>(Parms + Offsets[sizeof...(Args)]) =
        Call(Self, *reinterpret_cast<std::decay_t<Args>*>(Parms + Offsets[I])...);
  }
}

// Adds the parameter and return properties of a native function of signature R(Args...) and
// a thunk that unpacks a parameter block into a call of Call(Self, Args...). OnParam sees each
// parameter as (std::type_identity<Arg>, name, offset). Returns the block's size and alignment
// through OutSize and OutAlign; the caller finishes the function with them.
template <typename R, typename... Args, typename FCall, typename FOnParam>
void DescribeNativeFunction(UFunction* Function, std::initializer_list<const char*> ParamNames, FCall Call,
                            FOnParam&& OnParam, int32& OutSize, int32& OutAlign) {
  struct FLayout {
    int32 Offsets[sizeof...(Args) + 1];
  };
  // The thunk outlives this call and needs the offsets each time it runs, so the layout is on the
  // heap and shared with the lambda.
  auto Layout = std::make_shared<FLayout>();
  OutSize = 0;
  OutAlign = 1;
  TParamLayout<Args...>::template Compute<R>(Layout->Offsets, OutSize, OutAlign);
  // The fold further down runs left to right and raises Index last, so the property and OnParam
  // see the same name and offset for a parameter.
  std::size_t Index = 0;
  // Names may be fewer than parameters: with two parameters and only Damage given, the second is
  // called Param1.
  auto NameAt = [&](std::size_t I) -> FName {
    if (I < ParamNames.size()) return FName(*(ParamNames.begin() + I));
    return FName(FString::Printf("Param%d", static_cast<int>(I)));
  };
  ((Function->AddProperty(MakeProperty<std::decay_t<Args>>(NameAt(Index), Layout->Offsets[Index], ParamFlags<Args>())),
    OnParam(std::type_identity<Args>{}, NameAt(Index), Layout->Offsets[Index]), ++Index),
   ...);
  (void)NameAt;
  (void)OnParam;
  if constexpr (!std::is_void_v<R>) {
    // Added after the parameters, so the property order follows the block's layout.
    Function->AddProperty(MakeProperty<R>(FName("ReturnValue"), Layout->Offsets[sizeof...(Args)],
                                          CPF_Parm | CPF_ReturnParm | CPF_OutParm));
  }
  // Parms must be a block with exactly this layout. Context is passed on as it is; the wrapper of
  // a static function ignores it.
  Function->SetNativeThunk([Call, Layout](UObject* Context, void* Parms) {
    InvokeWithParms<R, Args...>(Call, Context, static_cast<uint8*>(Parms), Layout->Offsets,
                                std::index_sequence_for<Args...>{});
  });
}

// Builds the function's parameter properties and a thunk that unpacks a parameter block
// into a call of Call(Self, Args...).
template <typename R, typename... Args, typename FCall>
UFunction* RegisterFunctionWith(UStruct* Owner, const char* Name, EFunctionFlags Flags,
                                std::initializer_list<const char*> ParamNames, FCall Call) {
  UFunction* Function = CreateFunction(Owner, Name, Flags);
  // Both values are known only after the parameters have been laid out, which is why the function
  // is finished as the last step.
  int32 Size = 0, Align = 1;
  DescribeNativeFunction<R, Args...>(Function, ParamNames, std::move(Call), [](auto, FName, int32) {}, Size, Align);
  FinishFunction(Function, Size, Align);
  return Function;
}

template <typename TOwner, typename R, typename... Args>
UFunction* RegisterFunction(UStruct* Owner, const char* Name, R (TOwner::*Fn)(Args...), EFunctionFlags Flags,
                            std::initializer_list<const char*> ParamNames) {
  UFunction* Function =
      RegisterFunctionWith<R, Args...>(Owner, Name, Flags, ParamNames, [Fn](UObject* Self, auto&... A) -> R {
        // The cast is not checked at run time, so the caller must pass an object of TOwner or of a
        // class derived from it.
        return (static_cast<TOwner*>(Self)->*Fn)(A...);
      });
  // Stores the bytes of the member function pointer with the function. RepNotify keeps the same
  // bytes of its handler, and these are what a handler can be matched by.
  Function->SetNativeKey(&Fn, sizeof(Fn));
  return Function;
}

// Const member functions have a different pointer type and need their own overload. It adds
// FUNC_Const to the caller's flags and calls through a const object.
template <typename TOwner, typename R, typename... Args>
UFunction* RegisterFunction(UStruct* Owner, const char* Name, R (TOwner::*Fn)(Args...) const, EFunctionFlags Flags,
                            std::initializer_list<const char*> ParamNames) {
  UFunction* Function = RegisterFunctionWith<R, Args...>(
      Owner, Name, static_cast<EFunctionFlags>(Flags | FUNC_Const), ParamNames,
      [Fn](UObject* Self, auto&... A) -> R { return (static_cast<const TOwner*>(Self)->*Fn)(A...); });
  Function->SetNativeKey(&Fn, sizeof(Fn));
  return Function;
}

// A RepNotify handler returns nothing and takes nothing or the member's previous value.
template <typename TMember, typename... Args>
inline constexpr bool TIsRepNotifySignature =
    sizeof...(Args) == 0 ||
    (sizeof...(Args) == 1 && ((std::is_same_v<Args, TMember> || std::is_same_v<Args, const TMember&>) && ...));

// Member functions waiting to be matched to their registered UFunction when the class finishes.
struct FPendingRepNotify {
  FProperty* Property = nullptr;
  // Raw bytes of the handler's member function pointer, of which KeySize count. RepNotify asserts
  // at compile time that the pointer fits.
  uint8 Key[16] = {};
  std::size_t KeySize = 0;
};
void ResolveRepNotifies(UStruct* Owner, const TArray<FPendingRepNotify>& Pending);

// Static functions of a library class take no object.
template <typename R, typename... Args>
UFunction* RegisterFunction(UStruct* Owner, const char* Name, R (*Fn)(Args...), EFunctionFlags Flags,
                            std::initializer_list<const char*> ParamNames) {
  // FUNC_Static is added here, so callers need not pass it. No native key is set: RepNotify
  // accepts member functions only, so nothing looks for one.
  return RegisterFunctionWith<R, Args...>(Owner, Name, static_cast<EFunctionFlags>(Flags | FUNC_Static), ParamNames,
                                          [Fn](UObject*, auto&... A) -> R { return Fn(A...); });
}

}  // namespace QD::Reflection

// Options of one registered property, chained after Property(...).
template <typename TOwner, typename TMember>
class TPropertyOptions {
 public:
  // InPending points into the builder that made this object, so the options are for chaining
  // within the registration body and not for keeping.
  TPropertyOptions(FProperty* InProperty, TArray<QD::Reflection::FPendingRepNotify>* InPending)
      : Property(InProperty), Pending(InPending) {}
  // The handler runs when a replicated value arrives (and when a save restores one).
  template <typename TClass, typename... Args>
  TPropertyOptions& RepNotify(void (TClass::*Handler)(Args...)) {
    static_assert(std::is_base_of_v<TClass, TOwner>, "a RepNotify handler is a member of the class or a super");
    static_assert(QD::Reflection::TIsRepNotifySignature<TMember, Args...>,
                  "a RepNotify handler takes nothing or the property's previous value");
    static_assert(sizeof(Handler) <= sizeof(QD::Reflection::FPendingRepNotify::Key));
    QD::Reflection::FPendingRepNotify Entry;
    Entry.Property = Property;
    // A member function pointer cannot be cast to void*, so its bytes are copied instead.
    std::memcpy(Entry.Key, &Handler, sizeof(Handler));
    Entry.KeySize = sizeof(Handler);
    // The list may be null; the flags below are then still set, but no handler is queued for
    // matching.
    if (Pending) Pending->push_back(Entry);
    // Asking for a notification also marks the property as replicated, so Replicated() is not
    // needed beside it.
    Property->SetPropertyFlags(CPF_Net | CPF_RepNotify);
    return *this;
  }
  // Sets the condition even when none is given, so the order in a chain matters: Condition(X)
  // followed by Replicated() ends with COND_None.
  TPropertyOptions& Replicated(ELifetimeCondition Condition = COND_None) {
    Property->SetPropertyFlags(CPF_Net);
    Property->RepCondition = Condition;
    return *this;
  }
  // Changes the condition without marking the property as replicated; use it after RepNotify or
  // Replicated.
  TPropertyOptions& Condition(ELifetimeCondition InCondition) {
    Property->RepCondition = InCondition;
    return *this;
  }
  // Only changes when a notification is due; the handler itself still has to be named with
  // RepNotify.
  TPropertyOptions& NotifyAlways() {
    Property->RepNotifyCondition = REPNOTIFY_Always;
    return *this;
  }
  // Runs after MakeProperty has built the element, key and value properties from the flags first
  // given.
  TPropertyOptions& Flags(EPropertyFlags InFlags) {
    Property->SetPropertyFlags(InFlags);
    return *this;
  }
  FProperty* Get() const { return Property; }

 private:
  FProperty* Property;
  // Not owned: the list is the builder's PendingNotifies.
  TArray<QD::Reflection::FPendingRepNotify>* Pending;
};

// Registers the builder's member Name under its own name, so that the two never differ:
//   QD_PROPERTY(R, Health, CPF_SaveGame).Replicated(...);
#define QD_PROPERTY(Builder, Name, ...) \
  (Builder).Property(#Name, &std::remove_reference_t<decltype(Builder)>::FOwner::Name __VA_OPT__(, ) __VA_ARGS__)

// Registers the builder's member function Name under its own name:
//   QD_FUNCTION(R, ServerMove, FUNC_Net | FUNC_NetServer);
#define QD_FUNCTION(Builder, Name, ...) \
  (Builder).Function(#Name, &std::remove_reference_t<decltype(Builder)>::FOwner::Name __VA_OPT__(, ) __VA_ARGS__)

// What a registration body sees as R. It passes properties and functions to the struct as they are
// named and collects the RepNotify handlers, which Finish resolves once the body is done. FOwner
// is what the macros use to form a member's address from its name.
template <typename TOwner>
class TReflectionBuilder {
 public:
  using FOwner = TOwner;

  explicit TReflectionBuilder(UStruct* InStruct) : Struct(InStruct) {}

  template <typename TMember>
  TPropertyOptions<TOwner, TMember> Property(const char* Name, TMember TOwner::*Member, EPropertyFlags Flags = CPF_None) {
    const int32 Offset = QD::Reflection::MemberOffset(Member);
    FProperty* P;
    // A C array becomes one property of its element type plus a count: int32 Slots[4] gives an
    // FIntProperty with ArrayDim 4, whose offset is that of the first element.
    if constexpr (std::is_array_v<TMember>) {
      using E = std::remove_extent_t<TMember>;
      P = QD::Reflection::MakeProperty<E>(FName(Name), Offset, Flags);
      P->ArrayDim = static_cast<int32>(std::extent_v<TMember>);
    } else {
      P = QD::Reflection::MakeProperty<TMember>(FName(Name), Offset, Flags);
    }
    Struct->AddProperty(P);
    // The options write to PendingNotifies of this very builder, so it must stay alive until the
    // chain ends.
    return TPropertyOptions<TOwner, TMember>(P, &PendingNotifies);
  }

  // Flags given by the caller replace the default FUNC_Native and are not added to it. F may be a
  // member function, a const one or a static one; overload resolution on RegisterFunction tells
  // them apart.
  template <typename F>
  UFunction* Function(const char* Name, F Fn, EFunctionFlags Flags = FUNC_Native,
                      std::initializer_list<const char*> ParamNames = {}) {
    return QD::Reflection::RegisterFunction(Struct, Name, Fn, Flags, ParamNames);
  }

  void ClassFlags(EClassFlags Flags) {
    // Structs use the same builder but are no UClass: for them the Cast gives null and the call
    // does nothing. Config and Interface behave alike.
    if (UClass* C = Cast<UClass>(Struct)) C->AddClassFlags(Flags);
  }
  void Config(const char* ConfigName) {
    if (UClass* C = Cast<UClass>(Struct)) {
      // The name and the flag are set together, so a class with CLASS_Config from here also has a
      // config name.
      C->SetConfigName(FName(ConfigName));
      C->AddClassFlags(CLASS_Config);
    }
  }
  template <typename TInterfaceClass>
  void Interface() {
    if (UClass* C = Cast<UClass>(Struct)) C->AddInterface(TInterfaceClass::StaticClass());
  }
  UStruct* GetStruct() const { return Struct; }
  // Names the RepNotify handlers by the functions registered for them.
  void Finish() { QD::Reflection::ResolveRepNotifies(Struct, PendingNotifies); }

 private:
  UStruct* Struct;
  TArray<QD::Reflection::FPendingRepNotify> PendingNotifies;
};

class FEnumBuilder {
 public:
  explicit FEnumBuilder(UEnum* InEnum) : Enum(InEnum) {}
  // Value has to match the C++ enumerator, as nothing here compares the two. AuthoredName is
  // optional and null by default. Returning the builder allows chained calls.
  FEnumBuilder& Value(const char* ShortName, int64 Value, const char* AuthoredName = nullptr) {
    Enum->AddEntry(ShortName, Value, AuthoredName);
    return *this;
  }

 private:
  UEnum* Enum;
};

namespace QD::Private {
// Allocation and finishing are separate steps, because the type must exist before its members are
// registered: a member may refer back to it.
UClass* AllocateNativeClass(const char* CppName, const char* ModuleName, UClass* SuperClass, int32 Size, int32 Align,
                            UClass::FClassConstructor Constructor, bool bRuntime);
void FinishNativeClass(UClass* Class);
UScriptStruct* AllocateNativeStruct(const char* CppName, const char* ModuleName, UScriptStruct* Super,
                                    const FCppStructOps& Ops);
UEnum* AllocateNativeEnum(const char* CppName, const char* ModuleName);
void FinishNativeStruct(UScriptStruct* Struct);
void FinishRegistration();

// Static initialisers only queue a type's registration under its module.
void QueueRegistration(const char* ModuleName, void* (*Register)());
// Its constructor is what makes a static object at file scope queue a type. Register is stored as
// a function pointer and not called here, so the order in which source files are initialised does
// not matter to the types.
struct FAutoRegister {
  FAutoRegister(const char* ModuleName, void* (*Register)()) { QueueRegistration(ModuleName, Register); }
};

// Registration runs once per type under one lock, from whichever thread first asks. Building
// is the slot seen by the registering thread while it registers (a type that refers to
// itself); Ready is published only when the type is complete.
// Types registered inside another's registration are published with the outermost one.
std::recursive_mutex& RegistrationLock();
// Counts the registrations now nested in one another; GetOrRegisterType changes it only while it
// holds RegistrationLock.
int32& RegistrationDepth();
template <typename T, typename FRegister>
T* GetOrRegisterType(std::atomic<T*>& Ready, T*& Building, FRegister&& Register) {
  // The usual path once a type exists, and it takes no lock. The acquire pairs with the release
  // store below, so a thread that sees the pointer also sees the finished type behind it.
  if (T* Type = Ready.load(std::memory_order_acquire)) return Type;
  std::lock_guard Guard(RegistrationLock());
  // Another thread may have completed the type while this one waited for the lock. The mutex
  // already orders the memory, so a relaxed load is enough.
  if (T* Type = Ready.load(std::memory_order_relaxed)) return Type;
  // Only the registering thread can get here with Building set and Ready empty, since others wait
  // at the lock. Returning the unfinished type ends what would be endless recursion.
  if (Building) return Building;
  ++RegistrationDepth();
  Register(Building);
  // If class A's body registers struct B, the depth goes 1, 2, 1, 0, and FinishRegistration runs
  // once, at 0. It comes before the store, so other threads cannot take the outermost type through
  // the lock-free path until it is done.
  if (--RegistrationDepth() == 0) FinishRegistration();
  Ready.store(Building, std::memory_order_release);
  return Building;
}

template <typename T>
UObject* ConstructObjectOf() {
  return new T();
}

template <typename T>
UClass* RegisterNativeClass(UClass*& Slot, const char* CppName, const char* ModuleName, bool bRuntime) {
  static_assert(HasClassMacro<T>, "a reflected class needs QD_CLASS in its body");
  // Classes made at run time come after every class of the linked modules.
  if (bRuntime) FinalizeRegisteredTypes();
  UClass* Super = nullptr;
  // The parent is registered before this class is allocated. UObject is the root and keeps a null
  // Super; asking for T::Super there would not fit the chain.
  if constexpr (!std::is_same_v<T, UObject>) Super = T::Super::StaticClass();
  UClass::FClassConstructor Ctor = nullptr;
  // Ctor stays null for an abstract class or one without a default constructor, for which new T()
  // would not compile. Code that creates objects has to expect the null.
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) Ctor = &ConstructObjectOf<T>;
  // Slot is GetOrRegisterType's Building, so filling it before the body runs is what lets a class
  // refer to itself in its own properties.
  Slot = AllocateNativeClass(CppName, ModuleName, Super, static_cast<int32>(sizeof(T)),
                             static_cast<int32>(alignof(T)), Ctor, bRuntime);
  TReflectionBuilder<T> Builder(Slot);
  T::RegisterReflection(Builder);
  // Must follow the whole body, because a property may name a handler that is registered with
  // R.Function only further down.
  Builder.Finish();
  FinishNativeClass(Slot);
  return Slot;
}

template <typename T>
FCppStructOps MakeStructOps() {
  FCppStructOps Ops;
  Ops.Size = static_cast<int32>(sizeof(T));
  Ops.Alignment = static_cast<int32>(alignof(T));
  // Construct needs raw storage, while Copy assigns and needs a constructed target, as with
  // TProperty's own operations.
  Ops.Construct = [](void* D) { new (D) T(); };
  Ops.Destruct = [](void* D) { static_cast<T*>(D)->~T(); };
  Ops.Copy = [](void* D, const void* S) { *static_cast<T*>(D) = *static_cast<const T*>(S); };
  // Identical is set only if T can be compared; otherwise it keeps the default from FCppStructOps,
  // so check it before calling.
  if constexpr (QD::Reflection::TIsComparable<T>::value) {
    Ops.Identical = [](const void* A, const void* B) { return *static_cast<const T*>(A) == *static_cast<const T*>(B); };
  }
  return Ops;
}

// Register is passed in as a pointer because the body is a static member for structs with their
// own macro and a free function for external ones. TSuper is void when there is no parent.
template <typename T, typename TSuper>
UScriptStruct* RegisterNativeStruct(UScriptStruct*& Slot, const char* CppName, const char* ModuleName,
                                    void (*Register)(TReflectionBuilder<T>&)) {
  UScriptStruct* Super = nullptr;
  if constexpr (!std::is_void_v<TSuper>) Super = StaticStructOf<TSuper>();
  Slot = AllocateNativeStruct(CppName, ModuleName, Super, MakeStructOps<T>());
  TReflectionBuilder<T> Builder(Slot);
  Register(Builder);
  Builder.Finish();
  FinishNativeStruct(Slot);
  return Slot;
}
}  // namespace QD::Private

// Ready and Building are local statics, so each class has its own pair. The macro ends in a
// function header without a body, and the braces written after it become that body, with the
// builder named R.
#define QD_IMPLEMENT_CLASS_INTERNAL(TClass, Module, bRuntime)                                     \
  UClass* TClass::StaticClass() {                                                                 \
    static std::atomic<UClass*> Ready{nullptr};                                                   \
    static UClass* Building = nullptr;                                                            \
    return ::QD::Private::GetOrRegisterType(Ready, Building, [](UClass*& Slot) {                   \
      ::QD::Private::RegisterNativeClass<TClass>(Slot, #TClass, #Module, bRuntime);               \
    });                                                                                           \
  }                                                                                               \
  void TClass::RegisterReflection(::TReflectionBuilder<TClass>& R)

// Queues the class for registration with its module.
#define QD_IMPLEMENT_CLASS(TClass, Module)                                                        \
  static ::QD::Private::FAutoRegister QD_CONCAT(GAutoRegisterClass_, TClass)(                     \
      #Module, [] { return static_cast<void*>(TClass::StaticClass()); });                         \
  QD_IMPLEMENT_CLASS_INTERNAL(TClass, Module, false)

// A class that stands in for a script class: registered when first asked for, flagged as
// compiled from script.
#define QD_IMPLEMENT_RUNTIME_CLASS(TClass, Module) QD_IMPLEMENT_CLASS_INTERNAL(TClass, Module, true)

// The name is pasted into an identifier, so it must be plain, without a namespace. The parent
// comes from the struct's own StructSuper.
#define QD_IMPLEMENT_STRUCT(TStruct, Module)                                                             \
  static ::QD::Private::FAutoRegister QD_CONCAT(GAutoRegisterStruct_, TStruct)(                          \
      #Module, [] { return static_cast<void*>(TStruct::StaticStruct()); });                              \
  UScriptStruct* TStruct::StaticStruct() {                                                               \
    static std::atomic<UScriptStruct*> Ready{nullptr};                                                   \
    static UScriptStruct* Building = nullptr;                                                            \
    return ::QD::Private::GetOrRegisterType(Ready, Building, [](UScriptStruct*& Slot) {                   \
      ::QD::Private::RegisterNativeStruct<TStruct, TStruct::StructSuper>(Slot, #TStruct, #Module,        \
                                                                         &TStruct::RegisterReflection);  \
    });                                                                                                  \
  }                                                                                                      \
  void TStruct::RegisterReflection(::TReflectionBuilder<TStruct>& R)

// For structs that carry no reflection macro in their body: the type is reached through
// TBaseStructure and the body becomes a free function, registered with no parent. Get is defined
// without template<>, so TBaseStructure<TStruct> must already be declared as an explicit
// specialisation.
#define QD_IMPLEMENT_EXTERNAL_STRUCT(TStruct, Module)                                                       \
  static void QD_CONCAT(RegisterExternalStruct_, TStruct)(::TReflectionBuilder<TStruct> & R);               \
  static ::QD::Private::FAutoRegister QD_CONCAT(GAutoRegisterExtStruct_, TStruct)(                          \
      #Module, [] { return static_cast<void*>(TBaseStructure<TStruct>::Get()); });                          \
  UScriptStruct* TBaseStructure<TStruct>::Get() {                                                           \
    static std::atomic<UScriptStruct*> Ready{nullptr};                                                      \
    static UScriptStruct* Building = nullptr;                                                               \
    return ::QD::Private::GetOrRegisterType(Ready, Building, [](UScriptStruct*& Slot) {                      \
      ::QD::Private::RegisterNativeStruct<TStruct, void>(Slot, #TStruct, #Module,                           \
                                                         &QD_CONCAT(RegisterExternalStruct_, TStruct));     \
    });                                                                                                     \
  }                                                                                                         \
  static void QD_CONCAT(RegisterExternalStruct_, TStruct)(::TReflectionBuilder<TStruct> & R)

// Defines a specialisation of StaticEnum that is already used in the queued lambda above it, so it
// must be declared beforehand, next to the enum. The body sees the builder as E, and an enum needs
// no finishing call after it.
#define QD_IMPLEMENT_ENUM(TEnum, Module)                                                          \
  static void QD_CONCAT(RegisterEnum_, TEnum)(::FEnumBuilder & E);                                \
  static ::QD::Private::FAutoRegister QD_CONCAT(GAutoRegisterEnum_, TEnum)(                       \
      #Module, [] { return static_cast<void*>(StaticEnum<TEnum>()); });                           \
  template <>                                                                                     \
  UEnum* StaticEnum<TEnum>() {                                                                    \
    static std::atomic<UEnum*> Ready{nullptr};                                                    \
    static UEnum* Building = nullptr;                                                             \
    return ::QD::Private::GetOrRegisterType(Ready, Building, [](UEnum*& Slot) {                    \
      Slot = ::QD::Private::AllocateNativeEnum(#TEnum, #Module);                                  \
      ::FEnumBuilder Builder(Slot);                                                               \
      QD_CONCAT(RegisterEnum_, TEnum)(Builder);                                                   \
    });                                                                                           \
  }                                                                                               \
  static void QD_CONCAT(RegisterEnum_, TEnum)(::FEnumBuilder & E)
