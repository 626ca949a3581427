#pragma once
// The engine's JSON document model: values of seven kinds, objects whose members keep their
// insertion order and are found by name ignoring ASCII case, shared sub-objects, a condensed
// UTF-8 writer and a reader.
//
// Rules the save format depends on:
// - Setting a member whose name equals an existing one ignoring ASCII case replaces that member
//   in place (its position stays, the new spelling and value are taken), so two members that
//   differ only in case are one member.
// - Objects and arrays are held by shared pointer: a record added to its parent before it is
//   filled is seen filled through the parent.
// - The writer prints no white space and no byte-order mark, numbers with 17 significant digits
//   ("%.17g": 0.1 is 0.10000000000000001, 3 is 3). A number made from a 64-bit integer keeps it
//   exactly and prints it in full, so integers beyond 2^53 survive a write and a read.
// - JSON has no form for NaN or infinity: the writer refuses a document holding one (Serialize
//   returns false and gives no text) rather than write a file no reader accepts.
// - Strings are written as UTF-8 with standard escaping; invalid UTF-8 bytes are written as
//   U+FFFD so that the output always reads back.
// - Values of kind None (and null pointers) are written as null, keeping array positions.
// - The reader accepts standard JSON (UTF-8, an optional byte-order mark) nested at most
//   MaxDepth levels; anything else fails without a partial result.
// - The values, lists and names of a read document live in one block of storage, freed when the
//   last shared pointer taken from the document goes. Every shared pointer the model hands out
//   (Deserialize's result, TryGetField, AsObject, GetObjectField) keeps the whole document.
//   GetMembers, AsArray, TryGetArray and TryGetObject give borrowed views into it (their
//   pointers hold nothing): keep a value through TryGetField or AsObject, never by copying one.

#include <initializer_list>
#include <memory>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "Core/Containers.h"
#include "Core/CoreTypes.h"
#include "Core/String.h"

#ifndef QD_SHARED_POINTER_ALIASES
#define QD_SHARED_POINTER_ALIASES
// The engine's shared pointers are std::shared_ptr here.
template <typename T>
using TSharedPtr = std::shared_ptr<T>;
template <typename T>
using TSharedRef = std::shared_ptr<T>;
template <typename T, typename... TArgs>
TSharedPtr<T> MakeShared(TArgs&&... Args) {
  return std::make_shared<T>(std::forward<TArgs>(Args)...);
}
#endif

enum class EJson : uint8 { None, Null, String, Number, Boolean, Array, Object };

class FJsonObject;
class FJsonValue;
class FJsonDocumentReader;
class FJsonDocumentStorage;

// The elements of an array. A read document keeps its lists in the document's own storage; a
// copy of one, and every list built in code, lives on the heap.
namespace QD::Json {
// The heap, through plain allocations (the standard heap resource asks for aligned ones, which
// cost twice as much): the storage of built objects' members and lists.
std::pmr::memory_resource* HeapResource();
}  // namespace QD::Json

using FJsonValueList = std::pmr::vector<TSharedPtr<FJsonValue>>;

class FJsonValue {
 public:
  virtual ~FJsonValue() = default;
  EJson Type = EJson::None;

  // Strings as they are; numbers as the writer prints them; booleans as "true" / "false".
  virtual bool TryGetString(FString& Out) const { return false; }
  // Numbers only.
  virtual bool TryGetNumber(double& Out) const { return false; }
  // Numbers only, truncated toward zero and clamped to the range (exact for integer numbers).
  virtual bool TryGetNumber(int64& Out) const { return false; }
  virtual bool TryGetNumber(uint64& Out) const { return false; }
  bool TryGetNumber(int32& Out) const;
  // Booleans; numbers (non-zero is true); strings "true", "yes", "on" or a non-zero number
  // (ASCII case ignored) are true, "false", "no", "off" and "0" false.
  virtual bool TryGetBool(bool& Out) const { return false; }
  virtual bool TryGetArray(const FJsonValueList*& Out) const { return false; }
  // Borrowed: within a read document, a copy of the pointer does not keep the document.
  virtual bool TryGetObject(const TSharedPtr<FJsonObject>*& Out) const { return false; }

  // Reads that give a default (empty, 0, false, none) when the kind does not fit.
  FString AsString() const;
  double AsNumber() const;
  bool AsBool() const;
  // Borrowed, as TryGetArray.
  const FJsonValueList& AsArray() const;
  // Keeps the document the object belongs to.
  virtual TSharedPtr<FJsonObject> AsObject() const;

  bool IsNull() const { return Type == EJson::Null || Type == EJson::None; }
};

class FJsonValueNull final : public FJsonValue {
 public:
  FJsonValueNull() { Type = EJson::Null; }
};

class FJsonValueString final : public FJsonValue {
 public:
  explicit FJsonValueString(std::string_view InValue);
  FJsonValueString(const FJsonValueString&) = delete;
  FJsonValueString& operator=(const FJsonValueString&) = delete;
  ~FJsonValueString() override;
  bool TryGetString(FString& Out) const override {
    Out = GetValue();
    return true;
  }
  bool TryGetBool(bool& Out) const override;
  std::string_view GetValue() const { return std::string_view(Text, GetSize()); }

 private:
  friend class FJsonDocumentReader;
  friend class FJsonDocumentStorage;
  struct FBorrowed {};
  // A read document's strings are kept in its own storage, which outlives its values.
  FJsonValueString(FBorrowed, std::string_view InValue);
  // The size in 48 bits (more than an address space holds), packed beside the kind so that a
  // string takes three words.
  void SetSize(std::size_t InSize) {
    SizeHigh = static_cast<uint16>(InSize >> 32);
    SizeLow = static_cast<uint32>(InSize);
  }
  std::size_t GetSize() const { return (static_cast<std::size_t>(SizeHigh) << 32) | SizeLow; }
  bool bOwned = false;
  uint16 SizeHigh = 0;
  uint32 SizeLow = 0;
  const char* Text = "";
};

class FJsonValueNumber final : public FJsonValue {
 public:
  explicit FJsonValueNumber(double InValue) : Value(InValue) { Type = EJson::Number; }
  // Exact integers.
  static TSharedPtr<FJsonValueNumber> MakeInteger(int64 InValue);
  static TSharedPtr<FJsonValueNumber> MakeUnsigned(uint64 InValue);

  bool TryGetString(FString& Out) const override;
  bool TryGetNumber(double& Out) const override {
    Out = GetValue();
    return true;
  }
  bool TryGetNumber(int64& Out) const override;
  bool TryGetNumber(uint64& Out) const override;
  bool TryGetBool(bool& Out) const override {
    Out = GetValue() != 0;
    return true;
  }
  // An exact integer as the nearest double.
  double GetValue() const {
    switch (IntKind) {
      case EIntKind::Signed: return static_cast<double>(SignedValue);
      case EIntKind::Unsigned: return static_cast<double>(UnsignedValue);
      case EIntKind::None: break;
    }
    return Value;
  }
  bool IsExactInteger() const { return IntKind != EIntKind::None; }
  // The text the writer gives; false for NaN and infinity.
  bool ToJsonText(FString& Out) const;
  bool AppendJsonText(std::string& Out) const;
  // Writes the text at Out, which has room for MaxTextLength characters, and gives its end;
  // null for NaN and infinity.
  static constexpr std::size_t MaxTextLength = 32;
  char* WriteJsonText(char* Out) const;

 private:
  friend class FJsonDocumentReader;
  friend class FJsonDocumentStorage;
  enum class EIntKind : uint8 { None, Signed, Unsigned };
  struct FExact {};
  FJsonValueNumber(FExact, int64 InValue) : IntKind(EIntKind::Signed), SignedValue(InValue) { Type = EJson::Number; }
  FJsonValueNumber(FExact, uint64 InValue) : IntKind(EIntKind::Unsigned), UnsignedValue(InValue) { Type = EJson::Number; }

  EIntKind IntKind = EIntKind::None;
  // One of them, by IntKind.
  union {
    double Value;
    int64 SignedValue;
    uint64 UnsignedValue;
  };
};

class FJsonValueBoolean final : public FJsonValue {
 public:
  explicit FJsonValueBoolean(bool bInValue) : bValue(bInValue) { Type = EJson::Boolean; }
  bool TryGetString(FString& Out) const override {
    Out = bValue ? "true" : "false";
    return true;
  }
  bool TryGetBool(bool& Out) const override {
    Out = bValue;
    return true;
  }
  bool GetValue() const { return bValue; }

 private:
  bool bValue = false;
};

class FJsonValueArray final : public FJsonValue {
  friend class FJsonObject;
 public:
  explicit FJsonValueArray(TArray<TSharedPtr<FJsonValue>> InValue)
      : Value(std::make_move_iterator(InValue.begin()), std::make_move_iterator(InValue.end()), QD::Json::HeapResource()) {
    Type = EJson::Array;
  }
  explicit FJsonValueArray(FJsonValueList InValue) : Value(std::move(InValue)) { Type = EJson::Array; }
  bool TryGetArray(const FJsonValueList*& Out) const override {
    Out = &Value;
    return true;
  }
  // For an array of a read document, a value of the same document goes in as one of its own
  // borrowed pointers: one that keeps the document would keep it for ever.
  FJsonValueList& GetMutable();

 private:
  friend class FJsonDocumentReader;
  bool bAdopted = false;
  FJsonValueList Value;
  // Set for an array of a read document, whose elements point into it holding nothing.
  FJsonDocumentStorage* Document = nullptr;
};

class FJsonValueObject final : public FJsonValue {
  friend class FJsonObject;
 public:
  explicit FJsonValueObject(TSharedPtr<FJsonObject> InValue) : Value(std::move(InValue)) { Type = EJson::Object; }
  bool TryGetObject(const TSharedPtr<FJsonObject>*& Out) const override {
    if (!Value) return false;
    Out = &Value;
    return true;
  }
  TSharedPtr<FJsonObject> AsObject() const override;

 private:
  friend class FJsonDocumentReader;
  TSharedPtr<FJsonObject> Value;
  // Set for a value of a read document: Value points into it, holding nothing.
  FJsonDocumentStorage* Document = nullptr;
};

class FJsonObject {
 public:
  // A name and its value, both borrowed from the object: the name holds until the object next
  // changes, and within a read document the value pointer holds nothing (see TryGetField).
  struct FMember {
    std::string_view first;
    TSharedPtr<FJsonValue> second;
  };
  using FMemberList = std::pmr::vector<FMember>;

  FJsonObject();
  // Members hold views of names the object stores.
  FJsonObject(const FJsonObject&) = delete;
  FJsonObject& operator=(const FJsonObject&) = delete;
  ~FJsonObject();

  // In insertion order.
  const FMemberList& GetMembers() const { return Members; }
  int32 Num() const { return static_cast<int32>(Members.size()); }
  bool IsEmpty() const { return Members.empty(); }
  void Empty();

  // A name equal to an existing member's ignoring ASCII case replaces that member in place.
  void SetField(std::string_view Name, TSharedPtr<FJsonValue> Value);
  TSharedPtr<FJsonValue> TryGetField(std::string_view Name) const;
  bool HasField(std::string_view Name) const { return Find(Name) != INDEX_NONE; }
  bool HasTypedField(std::string_view Name, EJson Type) const;
  bool RemoveField(std::string_view Name);

  void SetStringField(const FString& Name, const FString& Value);
  void SetNumberField(const FString& Name, double Value);
  void SetIntegerField(const FString& Name, int64 Value);
  void SetBoolField(const FString& Name, bool bValue);
  void SetArrayField(const FString& Name, TArray<TSharedPtr<FJsonValue>> Value);
  void SetArrayField(const FString& Name, FJsonValueList Value);
  void SetArrayField(const FString& Name, std::initializer_list<TSharedPtr<FJsonValue>> Value) {
    SetArrayField(Name, FJsonValueList(Value, QD::Json::HeapResource()));
  }
  void SetObjectField(const FString& Name, TSharedPtr<FJsonObject> Value);

  // Typed reads: true only when the member exists and is of that kind.
  bool TryGetStringField(std::string_view Name, FString& Out) const;
  bool TryGetNumberField(std::string_view Name, double& Out) const;
  bool TryGetNumberField(std::string_view Name, int64& Out) const;  // truncated
  bool TryGetNumberField(std::string_view Name, int32& Out) const;  // truncated
  bool TryGetBoolField(std::string_view Name, bool& Out) const;
  bool TryGetArrayField(std::string_view Name, const FJsonValueList*& Out) const;
  bool TryGetObjectField(std::string_view Name, const TSharedPtr<FJsonObject>*& Out) const;
  // None when absent or not an object.
  TSharedPtr<FJsonObject> GetObjectField(std::string_view Name) const;

 private:
  friend class FJsonDocumentReader;
  friend class FJsonDocumentStorage;

  // An object of a read document: its lists and names live in the document's storage.
  explicit FJsonObject(FJsonDocumentStorage* InDocument);

  // A member's value as a pointer that keeps it (and its document).
  TSharedPtr<FJsonValue> Share(const FMember& Member) const;
  // Before an object of a read document changes: it now holds values and names of its own,
  // released when the document goes.
  void Adopt();
  // Turns a value for an object of a read document that holds the document itself into one
  // that points into it holding nothing.
  void HoldAsDocument(TSharedPtr<FJsonValue>& Value) const;
  // A copy of Name in the object's own name storage.
  std::string_view StoreName(std::string_view Name);
  // Takes the spelling of Name for an existing member (the same length, being equal ignoring
  // case).
  static void Respell(const FMember& Member, std::string_view Name);
  void ReleaseNames();
  void ReleaseIndex();

  int32 Find(std::string_view Name) const;
  const FJsonValue* FindValue(std::string_view Name) const;
  int32 FindIndexed(std::string_view Name, uint32 Hash) const;
  // SetField for an object that keeps an index, with the name's hash already known.
  void SetIndexedField(std::string_view Name, uint32 Hash, TSharedPtr<FJsonValue> Value);
  void AddToIndex(int32 Member, uint32 Hash);
  void Reindex(std::size_t ExpectedMembers = 0);

  // Small objects (most records) are searched in place; larger ones keep an index.
  static constexpr std::size_t IndexThreshold = 16;

  FMemberList Members;
  // Once there are more than IndexThreshold members: an open-addressed table (a power of two
  // in size, at most half full) of member positions and their names' case-folded hashes, so a
  // lookup neither copies nor folds the name it is given. It lives where the members do.
  struct FIndexSlot {
    uint32 Hash = 0;
    int32 Member = INDEX_NONE;
  };
  FIndexSlot* Index = nullptr;

  // The object's own name bytes, in blocks; names that are removed stay until there are more
  // of them than of names in use, when the live ones are copied into a fresh block.
  struct FNameBlock;
  FNameBlock* Names = nullptr;
  std::size_t NameBytesStored = 0;
  FJsonDocumentStorage* Document = nullptr;
  uint32 IndexSize = 0;
  bool bAdopted = false;
};

struct FJsonSerializer {
  static constexpr int32 MaxDepth = 512;

  // Condensed text. False, leaving Out unchanged, for a document holding NaN or infinity or for
  // a null object.
  static bool Serialize(const TSharedPtr<FJsonObject>& Object, FString& Out);
  static bool Serialize(const TSharedPtr<FJsonValue>& Value, FString& Out);

  // The top value must be an object for the first form. False, leaving Out unchanged, for text
  // that is not JSON.
  static bool Deserialize(std::string_view Text, TSharedPtr<FJsonObject>& Out);
  static bool Deserialize(std::string_view Text, TSharedPtr<FJsonValue>& Out);
};
