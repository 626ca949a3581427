#pragma once
// Reflected properties. Every property has a field class (a named kind with a parent kind,
// such as "IntProperty" under "NumericProperty"), 64-bit flags, an offset into its container
// and type-erased value operations. Containers expose their inner properties and helpers.

#include <functional>

#include "Core/CoreMinimal.h"
#include "Object/ObjectMacros.h"

class UClass;
class UEnum;
class UObject;
class UScriptStruct;
class UStruct;
class FProperty;

// The kind of a property. Field classes are created once and can be enumerated.
class FFieldClass {
 public:
  FFieldClass(const char* InName, FFieldClass* InSuper);
  FName GetFName() const { return Name; }
  FString GetName() const { return Name.ToString(); }
  FFieldClass* GetSuperClass() const { return Super; }
  uint64 GetOwnBit() const { return OwnBit; }
  uint64 GetAncestorBits() const { return AncestorBits; }
  // Constant time: each kind carries one bit per kind it derives from (itself included).
  bool IsChildOf(const FFieldClass* Other) const { return Other && (AncestorBits & Other->OwnBit) != 0; }
  static const TArray<FFieldClass*>& GetAllFieldClasses();
  static FFieldClass* FindByName(FName InName);

 private:
  FName Name;
  FFieldClass* Super;
  uint64 OwnBit = 0;
  uint64 AncestorBits = 0;
};

// The kinds a visitor tells apart (see PropertyVisitor.h). Every concrete property has exactly
// one: subclasses of a kind share it (every number is Numeric; weak, lazy and plain object
// references are Object; a soft class reference is SoftObject).
enum class EPropertyKind : uint8 {
  Bool,
  Enum,
  Numeric,
  Str,
  Name,
  Text,
  Struct,
  SoftObject,
  Class,
  Object,
  Array,
  Set,
  Map,
  Optional,
  Delegate,
  MulticastDelegate,
  FieldPath,
  Interface,
};

#define QD_DECLARE_PROPERTY_KIND(Kind) \
  EPropertyKind GetPropertyKind() const override { return EPropertyKind::Kind; }

#define QD_DECLARE_FIELD_CLASS()                        \
  static FFieldClass* StaticClass();                    \
  FFieldClass* GetClass() const override { return StaticClass(); }

#define QD_DECLARE_TEXT_OPS()                                                      \
  void ExportTextItem(FString& Out, const void* Value) const override;            \
  bool ImportText(const char* Buffer, void* Value, uint32 PortFlags = 0) const override;

class FProperty {
 public:
  FProperty(FName InName, int32 InOffset, int32 InSize, int32 InAlignment, EPropertyFlags InFlags);
  virtual ~FProperty();
  FProperty(const FProperty&) = delete;
  FProperty& operator=(const FProperty&) = delete;

  static FFieldClass* StaticClass();
  virtual FFieldClass* GetClass() const { return StaticClass(); }
  // Pure, so a property class that names no kind cannot be made.
  virtual EPropertyKind GetPropertyKind() const = 0;
  bool IsA(const FFieldClass* FieldClass) const { return FieldClass && (GetKindBits() & FieldClass->GetOwnBit()) != 0; }
  // The bits of every kind this property is, cached when the concrete property is made.
  uint64 GetKindBits() const { return KindBits ? KindBits : GetClass()->GetAncestorBits(); }
  void CacheKindBits() { KindBits = GetClass()->GetAncestorBits(); }
  template <typename T>
  bool IsA() const {
    return IsA(T::StaticClass());
  }

  FName GetFName() const { return Name; }
  FString GetName() const { return Name.ToString(); }
  FString GetCPPType() const { return CppType; }
  EPropertyFlags GetPropertyFlags() const { return PropertyFlags; }
  bool HasAnyPropertyFlags(EPropertyFlags Flags) const { return (PropertyFlags & Flags) != 0; }
  bool HasAllPropertyFlags(EPropertyFlags Flags) const { return (PropertyFlags & Flags) == Flags; }
  void SetPropertyFlags(EPropertyFlags Flags) { PropertyFlags |= Flags; }
  void ClearPropertyFlags(EPropertyFlags Flags) { PropertyFlags &= ~Flags; }

  int32 GetOffset_ForInternal() const { return Offset; }
  int32 GetSize() const { return ElementSize * ArrayDim; }
  int32 GetElementSize() const { return ElementSize; }
  int32 GetMinAlignment() const { return Alignment; }

  // The struct or class that declares the property; for an inner property, the one that
  // declares its outermost container.
  UStruct* GetOwnerStruct() const;
  FProperty* GetOwnerProperty() const { return OwnerProperty; }
  void SetOwnerStruct(UStruct* InOwner) { OwnerStruct = InOwner; }
  void SetOwnerProperty(FProperty* InOwner) { OwnerProperty = InOwner; }

  template <typename T = void>
  T* ContainerPtrToValuePtr(void* Container, int32 ArrayIndex = 0) const {
    return reinterpret_cast<T*>(static_cast<uint8*>(Container) + Offset + ArrayIndex * ElementSize);
  }
  template <typename T = void>
  const T* ContainerPtrToValuePtr(const void* Container, int32 ArrayIndex = 0) const {
    return reinterpret_cast<const T*>(static_cast<const uint8*>(Container) + Offset + ArrayIndex * ElementSize);
  }

  // Value operations on one element.
  virtual void InitializeValue(void* Dest) const = 0;  // placement-construct the default
  virtual void DestroyValue(void* Dest) const = 0;
  virtual void CopySingleValue(void* Dest, const void* Src) const = 0;
  virtual bool Identical(const void* A, const void* B) const = 0;
  virtual void ExportTextItem(FString& Out, const void* Value) const = 0;
  // Reads a value from text; returns false (leaving the value) when the text does not parse.
  virtual bool ImportText(const char* Buffer, void* Value, uint32 PortFlags = 0) const = 0;
  virtual void GetInnerProperties(TArray<FProperty*>& Out) const {}

  void CopyCompleteValue(void* Dest, const void* Src) const;
  void CopyCompleteValue_InContainer(void* Dest, const void* Src) const;
  void InitializeValue_InContainer(void* Container) const;
  void DestroyValue_InContainer(void* Container) const;
  FString ExportText_Direct(const void* Value) const;

  // Replication metadata, set at registration.
  FName RepNotifyFunc;
  ELifetimeCondition RepCondition = COND_None;
  ELifetimeRepNotifyCondition RepNotifyCondition = REPNOTIFY_OnChanged;
  int32 ArrayDim = 1;
  // Position among the replicated properties of its class, set when the class is finalised.
  int32 RepIndex = INDEX_NONE;

 protected:
  FName Name;
  FString CppType;
  int32 Offset;
  int32 ElementSize;
  int32 Alignment;
  EPropertyFlags PropertyFlags;
  UStruct* OwnerStruct = nullptr;
  FProperty* OwnerProperty = nullptr;
  uint64 KindBits = 0;

  friend class FPropertyFactory;
};

// ---- Numbers ----------------------------------------------------------------------------
class FNumericProperty : public FProperty {
 public:
  using FProperty::FProperty;
  QD_DECLARE_FIELD_CLASS()
  QD_DECLARE_PROPERTY_KIND(Numeric)
  QD_DECLARE_TEXT_OPS()
  virtual bool IsFloatingPoint() const = 0;
  virtual bool IsInteger() const { return !IsFloatingPoint(); }
  virtual bool IsUnsigned() const { return false; }
  virtual UEnum* GetIntPropertyEnum() const { return nullptr; }
  virtual int64 GetSignedIntPropertyValue(const void* Data) const = 0;
  virtual uint64 GetUnsignedIntPropertyValue(const void* Data) const = 0;
  virtual double GetFloatingPointPropertyValue(const void* Data) const = 0;
  virtual void SetIntPropertyValue(void* Data, int64 Value) const = 0;
  virtual void SetIntPropertyValue(void* Data, uint64 Value) const = 0;
  virtual void SetFloatingPointPropertyValue(void* Data, double Value) const = 0;
  // Reads a number from text into the value ("123", "-4", "2.5").
  virtual void SetNumericPropertyValueFromString(void* Data, const char* Value) const = 0;
  virtual FString GetNumericPropertyValueToString(const void* Data) const = 0;
};

#define QD_NUMERIC_FIELD(ClassName)                          \
  class ClassName : public FNumericProperty {                \
   public:                                                   \
    using FNumericProperty::FNumericProperty;                \
    QD_DECLARE_FIELD_CLASS()                                 \
  };
QD_NUMERIC_FIELD(FInt8Property)
QD_NUMERIC_FIELD(FInt16Property)
QD_NUMERIC_FIELD(FIntProperty)
QD_NUMERIC_FIELD(FInt64Property)
QD_NUMERIC_FIELD(FUInt16Property)
QD_NUMERIC_FIELD(FUInt32Property)
QD_NUMERIC_FIELD(FUInt64Property)
QD_NUMERIC_FIELD(FFloatProperty)
QD_NUMERIC_FIELD(FDoubleProperty)
#undef QD_NUMERIC_FIELD

class FByteProperty : public FNumericProperty {
 public:
  using FNumericProperty::FNumericProperty;
  QD_DECLARE_FIELD_CLASS()
  UEnum* Enum = nullptr;  // set for TEnumAsByte and plain enums stored as bytes
  UEnum* GetIntPropertyEnum() const override { return Enum; }
};

class FBoolProperty : public FProperty {
 public:
  using FProperty::FProperty;
  QD_DECLARE_FIELD_CLASS()
  QD_DECLARE_PROPERTY_KIND(Bool)
  QD_DECLARE_TEXT_OPS()
  // Bools are whole bytes here; the mask keeps the other-bits rule meaningful for callers.
  uint8 FieldMask = 0xFF;
  bool GetPropertyValue(const void* Data) const { return (*static_cast<const uint8*>(Data) & FieldMask) != 0; }
  void SetPropertyValue(void* Data, bool bValue) const;
};

class FEnumProperty : public FProperty {
 public:
  using FProperty::FProperty;
  QD_DECLARE_FIELD_CLASS()
  QD_DECLARE_PROPERTY_KIND(Enum)
  QD_DECLARE_TEXT_OPS()
  UEnum* GetEnum() const { return Enum; }
  FNumericProperty* GetUnderlyingProperty() const { return UnderlyingProp; }
  void GetInnerProperties(TArray<FProperty*>& Out) const override;
  UEnum* Enum = nullptr;
  FNumericProperty* UnderlyingProp = nullptr;  // owned
  ~FEnumProperty() override;
};

// ---- Strings ----------------------------------------------------------------------------
class FStrProperty : public FProperty {
 public:
  using FProperty::FProperty;
  QD_DECLARE_FIELD_CLASS()
  QD_DECLARE_PROPERTY_KIND(Str)
  QD_DECLARE_TEXT_OPS()
};
class FNameProperty : public FProperty {
 public:
  using FProperty::FProperty;
  QD_DECLARE_FIELD_CLASS()
  QD_DECLARE_PROPERTY_KIND(Name)
  QD_DECLARE_TEXT_OPS()
};
class FTextProperty : public FProperty {
 public:
  using FProperty::FProperty;
  QD_DECLARE_FIELD_CLASS()
  QD_DECLARE_PROPERTY_KIND(Text)
  QD_DECLARE_TEXT_OPS()
};

// ---- Structs ----------------------------------------------------------------------------
class FStructProperty : public FProperty {
 public:
  using FProperty::FProperty;
  QD_DECLARE_FIELD_CLASS()
  QD_DECLARE_PROPERTY_KIND(Struct)
  QD_DECLARE_TEXT_OPS()
  UScriptStruct* Struct = nullptr;
};

// ---- Object references ------------------------------------------------------------------
class FObjectPropertyBase : public FProperty {
 public:
  using FProperty::FProperty;
  QD_DECLARE_FIELD_CLASS()
  QD_DECLARE_PROPERTY_KIND(Object)
  QD_DECLARE_TEXT_OPS()
  UClass* PropertyClass = nullptr;
  virtual UObject* GetObjectPropertyValue(const void* Data) const = 0;
  virtual void SetObjectPropertyValue(void* Data, UObject* Value) const = 0;
};

class FObjectProperty : public FObjectPropertyBase {
 public:
  using FObjectPropertyBase::FObjectPropertyBase;
  QD_DECLARE_FIELD_CLASS()
};
class FClassProperty : public FObjectProperty {
 public:
  using FObjectProperty::FObjectProperty;
  QD_DECLARE_FIELD_CLASS()
  QD_DECLARE_PROPERTY_KIND(Class)
  UClass* MetaClass = nullptr;
};
class FObjectPtrProperty : public FObjectProperty {
 public:
  using FObjectProperty::FObjectProperty;
  QD_DECLARE_FIELD_CLASS()
};
class FWeakObjectProperty : public FObjectPropertyBase {
 public:
  using FObjectPropertyBase::FObjectPropertyBase;
  QD_DECLARE_FIELD_CLASS()
};
class FLazyObjectProperty : public FObjectPropertyBase {
 public:
  using FObjectPropertyBase::FObjectPropertyBase;
  QD_DECLARE_FIELD_CLASS()
};
// Soft references hold a path; their object value is what the path resolves to if loaded.
class FSoftObjectProperty : public FObjectPropertyBase {
 public:
  using FObjectPropertyBase::FObjectPropertyBase;
  QD_DECLARE_FIELD_CLASS()
  QD_DECLARE_PROPERTY_KIND(SoftObject)
  QD_DECLARE_TEXT_OPS()
  virtual FString GetSoftPath(const void* Data) const = 0;
  virtual void SetSoftPath(void* Data, const FString& Path) const = 0;
};
class FSoftClassProperty : public FSoftObjectProperty {
 public:
  using FSoftObjectProperty::FSoftObjectProperty;
  QD_DECLARE_FIELD_CLASS()
  UClass* MetaClass = nullptr;
};
class FInterfaceProperty : public FProperty {
 public:
  using FProperty::FProperty;
  QD_DECLARE_FIELD_CLASS()
  QD_DECLARE_PROPERTY_KIND(Interface)
  QD_DECLARE_TEXT_OPS()
  UClass* InterfaceClass = nullptr;
};

// ---- Delegates and other kinds without value semantics for saving -------------------------
class FDelegateProperty : public FProperty {
 public:
  using FProperty::FProperty;
  QD_DECLARE_FIELD_CLASS()
  QD_DECLARE_PROPERTY_KIND(Delegate)
  QD_DECLARE_TEXT_OPS()
};
class FMulticastDelegateProperty : public FProperty {
 public:
  using FProperty::FProperty;
  QD_DECLARE_FIELD_CLASS()
  QD_DECLARE_PROPERTY_KIND(MulticastDelegate)
  QD_DECLARE_TEXT_OPS()
};
class FMulticastInlineDelegateProperty : public FMulticastDelegateProperty {
 public:
  using FMulticastDelegateProperty::FMulticastDelegateProperty;
  QD_DECLARE_FIELD_CLASS()
};
class FFieldPathProperty : public FProperty {
 public:
  using FProperty::FProperty;
  QD_DECLARE_FIELD_CLASS()
  QD_DECLARE_PROPERTY_KIND(FieldPath)
  QD_DECLARE_TEXT_OPS()
};

// ---- Containers -------------------------------------------------------------------------
// Type-erased operations on one container type, generated for each registered container.
struct FArrayOps {
  int32 (*Num)(const void* Array);
  void* (*GetData)(void* Array, int32 Index);
  void (*Resize)(void* Array, int32 NewNum);  // new elements default-constructed
  void (*Empty)(void* Array);
};

class FArrayProperty : public FProperty {
 public:
  using FProperty::FProperty;
  QD_DECLARE_FIELD_CLASS()
  QD_DECLARE_PROPERTY_KIND(Array)
  QD_DECLARE_TEXT_OPS()
  ~FArrayProperty() override;
  void GetInnerProperties(TArray<FProperty*>& Out) const override;
  FProperty* Inner = nullptr;  // owned
  const FArrayOps* Ops = nullptr;
};

class FScriptArrayHelper {
 public:
  FScriptArrayHelper(const FArrayProperty* InProperty, const void* InArray)
      : Property(InProperty), Array(const_cast<void*>(InArray)) {}
  int32 Num() const { return Property->Ops->Num(Array); }
  bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Num(); }
  uint8* GetRawPtr(int32 Index = 0) { return static_cast<uint8*>(Property->Ops->GetData(Array, Index)); }
  void Resize(int32 NewNum) { Property->Ops->Resize(Array, NewNum); }
  void EmptyValues() { Property->Ops->Empty(Array); }

 private:
  const FArrayProperty* Property;
  void* Array;
};

struct FSetOps {
  int32 (*Num)(const void* Set);
  const void* (*GetElement)(const void* Set, int32 Index);  // storage order
  void (*Empty)(void* Set);
  void (*Add)(void* Set, void* Element);  // moves the element in; duplicates are dropped
};

class FSetProperty : public FProperty {
 public:
  using FProperty::FProperty;
  QD_DECLARE_FIELD_CLASS()
  QD_DECLARE_PROPERTY_KIND(Set)
  QD_DECLARE_TEXT_OPS()
  ~FSetProperty() override;
  void GetInnerProperties(TArray<FProperty*>& Out) const override;
  FProperty* ElementProp = nullptr;  // owned
  const FSetOps* Ops = nullptr;
};

class FScriptSetHelper {
 public:
  FScriptSetHelper(const FSetProperty* InProperty, const void* InSet)
      : Property(InProperty), Set(const_cast<void*>(InSet)) {}
  int32 Num() const { return Property->Ops->Num(Set); }
  // Storage has no holes here: every index below Num() is in use.
  int32 GetMaxIndex() const { return Num(); }
  bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Num(); }
  const uint8* GetElementPtr(int32 Index) const {
    return static_cast<const uint8*>(Property->Ops->GetElement(Set, Index));
  }
  void EmptyElements() { Property->Ops->Empty(Set); }
  // Builds a default element, lets the caller fill it, then adds it.
  void AddElement(const std::function<void(void* Element)>& Fill);

 private:
  const FSetProperty* Property;
  void* Set;
};

struct FMapOps {
  int32 (*Num)(const void* Map);
  const void* (*GetKey)(const void* Map, int32 Index);
  void* (*GetValue)(void* Map, int32 Index);
  void (*Empty)(void* Map);
  void (*Reserve)(void* Map, int32 Count);
  void (*Add)(void* Map, void* Key, void* Value);  // moves both in; an existing key is replaced
};

class FMapProperty : public FProperty {
 public:
  using FProperty::FProperty;
  QD_DECLARE_FIELD_CLASS()
  QD_DECLARE_PROPERTY_KIND(Map)
  QD_DECLARE_TEXT_OPS()
  ~FMapProperty() override;
  void GetInnerProperties(TArray<FProperty*>& Out) const override;
  FProperty* KeyProp = nullptr;    // owned
  FProperty* ValueProp = nullptr;  // owned
  const FMapOps* Ops = nullptr;
};

class FScriptMapHelper {
 public:
  FScriptMapHelper(const FMapProperty* InProperty, const void* InMap)
      : Property(InProperty), Map(const_cast<void*>(InMap)) {}
  int32 Num() const { return Property->Ops->Num(Map); }
  int32 GetMaxIndex() const { return Num(); }
  bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Num(); }
  const uint8* GetKeyPtr(int32 Index) const { return static_cast<const uint8*>(Property->Ops->GetKey(Map, Index)); }
  uint8* GetValuePtr(int32 Index) { return static_cast<uint8*>(Property->Ops->GetValue(Map, Index)); }
  void EmptyValues() { Property->Ops->Empty(Map); }
  void Reserve(int32 Count) { Property->Ops->Reserve(Map, Count); }
  void AddPair(const std::function<void(void* Key, void* Value)>& Fill);

 private:
  const FMapProperty* Property;
  void* Map;
};

struct FOptionalOps {
  bool (*IsSet)(const void* Optional);
  const void* (*GetValue)(const void* Optional);  // null when unset
  void* (*Emplace)(void* Optional);               // destroys any value, then default-constructs
  void (*Reset)(void* Optional);
};

class FOptionalProperty : public FProperty {
 public:
  using FProperty::FProperty;
  QD_DECLARE_FIELD_CLASS()
  QD_DECLARE_PROPERTY_KIND(Optional)
  QD_DECLARE_TEXT_OPS()
  ~FOptionalProperty() override;
  void GetInnerProperties(TArray<FProperty*>& Out) const override;
  FProperty* ValueProperty = nullptr;  // owned
  const FOptionalOps* Ops = nullptr;
  bool IsSet(const void* Data) const { return Ops->IsSet(Data); }
  const void* GetValuePointerForRead(const void* Data) const { return Ops->GetValue(Data); }
  void* MarkSetAndGetInitializedValuePointerToReplace(void* Data) const { return Ops->Emplace(Data); }
  void MarkUnset(void* Data) const { Ops->Reset(Data); }
};

// Casts a property to a kind; none when it is not of that kind.
// Constant time: one test of the property's cached kind bits.
template <typename T>
T* CastField(FProperty* Property) {
  return Property && (Property->GetKindBits() & T::StaticClass()->GetOwnBit()) ? static_cast<T*>(Property) : nullptr;
}
template <typename T>
const T* CastField(const FProperty* Property) {
  return Property && (Property->GetKindBits() & T::StaticClass()->GetOwnBit()) ? static_cast<const T*>(Property)
                                                                               : nullptr;
}
