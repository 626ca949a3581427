#include "Core/Json.h"
#include "Core/CompilerAttributes.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#if QD_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

// ---------------------------------------------------------------------------------------------
// Values.
// ---------------------------------------------------------------------------------------------
namespace {
const FJsonValueList& EmptyArray() {
  static const FJsonValueList Empty;
  return Empty;
}

// Truncates toward zero and clamps, so that out-of-range doubles never reach an undefined cast.
int64 TruncateToInt64(double Value) {
  if (std::isnan(Value)) return 0;
  if (Value >= 9223372036854775808.0) return std::numeric_limits<int64>::max();
  if (Value <= -9223372036854775808.0) return std::numeric_limits<int64>::min();
  return static_cast<int64>(Value);
}

uint64 TruncateToUInt64(double Value) {
  if (std::isnan(Value) || Value <= 0) return 0;
  if (Value >= 18446744073709551616.0) return std::numeric_limits<uint64>::max();
  return static_cast<uint64>(Value);
}

// "%.17g", without the locale and format parsing of printf, at Out (room for
// FJsonValueNumber::MaxTextLength characters). Whole numbers below 10^17 print as integers
// there, so they take the integer formatter's much shorter path to the same text.
char* WriteDouble(char* Out, double Value) {
  constexpr std::size_t Room = FJsonValueNumber::MaxTextLength;
  if (Value == 0) {
    if (std::signbit(Value)) *Out++ = '-';
    *Out++ = '0';
    return Out;
  }
  if (std::fabs(Value) < 1e17 && Value == std::trunc(Value)) {
    return std::to_chars(Out, Out + Room, static_cast<int64>(Value)).ptr;
  }
  return std::to_chars(Out, Out + Room, Value, std::chars_format::general, 17).ptr;
}

FString FormatDouble(double Value) {
  char Buffer[FJsonValueNumber::MaxTextLength];
  return FString(std::string_view(Buffer, static_cast<std::size_t>(WriteDouble(Buffer, Value) - Buffer)));
}
}  // namespace

bool FJsonValue::TryGetNumber(int32& Out) const {
  int64 Wide = 0;
  if (!TryGetNumber(Wide)) return false;
  Out = static_cast<int32>(std::clamp<int64>(Wide, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()));
  return true;
}

FString FJsonValue::AsString() const {
  FString Out;
  return TryGetString(Out) ? Out : FString();
}

double FJsonValue::AsNumber() const {
  double Out = 0;
  return TryGetNumber(Out) ? Out : 0.0;
}

bool FJsonValue::AsBool() const {
  bool Out = false;
  return TryGetBool(Out) && Out;
}

const FJsonValueList& FJsonValue::AsArray() const {
  const FJsonValueList* Out = nullptr;
  return TryGetArray(Out) ? *Out : EmptyArray();
}

TSharedPtr<FJsonObject> FJsonValue::AsObject() const {
  const TSharedPtr<FJsonObject>* Out = nullptr;
  return TryGetObject(Out) ? *Out : nullptr;
}

FJsonValueString::FJsonValueString(std::string_view InValue) {
  Type = EJson::String;
  const std::size_t Size = InValue.size();
  SetSize(Size);
  if (Size == 0) return;
  char* Copy = new char[Size];
  std::memcpy(Copy, InValue.data(), Size);
  Text = Copy;
  bOwned = true;
}

FJsonValueString::FJsonValueString(FBorrowed, std::string_view InValue) : Text(InValue.empty() ? "" : InValue.data()) {
  Type = EJson::String;
  SetSize(InValue.size());
}

FJsonValueString::~FJsonValueString() {
  if (bOwned) delete[] Text;
}

bool FJsonValueString::TryGetBool(bool& Out) const {
  const FString Text = FString(GetValue()).TrimStartAndEnd();
  if (Text.Equals("true", ESearchCase::IgnoreCase) || Text.Equals("yes", ESearchCase::IgnoreCase) ||
      Text.Equals("on", ESearchCase::IgnoreCase)) {
    Out = true;
    return true;
  }
  if (Text.Equals("false", ESearchCase::IgnoreCase) || Text.Equals("no", ESearchCase::IgnoreCase) ||
      Text.Equals("off", ESearchCase::IgnoreCase)) {
    Out = false;
    return true;
  }
  double Number = 0;
  if (LexStrings::TryParseDouble(Text, Number)) {
    Out = Number != 0;
    return true;
  }
  return false;
}

TSharedPtr<FJsonValueNumber> FJsonValueNumber::MakeInteger(int64 InValue) {
  auto Number = MakeShared<FJsonValueNumber>(0.0);
  Number->IntKind = EIntKind::Signed;
  Number->SignedValue = InValue;
  return Number;
}

TSharedPtr<FJsonValueNumber> FJsonValueNumber::MakeUnsigned(uint64 InValue) {
  auto Number = MakeShared<FJsonValueNumber>(0.0);
  Number->IntKind = EIntKind::Unsigned;
  Number->UnsignedValue = InValue;
  return Number;
}

char* FJsonValueNumber::WriteJsonText(char* Out) const {
  switch (IntKind) {
    case EIntKind::Signed:
      return std::to_chars(Out, Out + MaxTextLength, SignedValue).ptr;
    case EIntKind::Unsigned:
      return std::to_chars(Out, Out + MaxTextLength, UnsignedValue).ptr;
    case EIntKind::None:
      break;
  }
  if (!std::isfinite(Value)) return nullptr;
  return WriteDouble(Out, Value);
}

bool FJsonValueNumber::AppendJsonText(std::string& Out) const {
  char Buffer[MaxTextLength];
  const char* End = WriteJsonText(Buffer);
  if (!End) return false;
  Out.append(Buffer, static_cast<std::size_t>(End - Buffer));
  return true;
}

bool FJsonValueNumber::ToJsonText(FString& Out) const {
  std::string Text;
  if (!AppendJsonText(Text)) return false;
  Out = FString(std::move(Text));
  return true;
}

bool FJsonValueNumber::TryGetString(FString& Out) const {
  if (!ToJsonText(Out)) Out = FormatDouble(Value);
  return true;
}

bool FJsonValueNumber::TryGetNumber(int64& Out) const {
  switch (IntKind) {
    case EIntKind::Signed:
      Out = SignedValue;
      return true;
    case EIntKind::Unsigned:
      Out = UnsignedValue > static_cast<uint64>(std::numeric_limits<int64>::max()) ? std::numeric_limits<int64>::max()
                                                                                  : static_cast<int64>(UnsignedValue);
      return true;
    case EIntKind::None:
      break;
  }
  Out = TruncateToInt64(Value);
  return true;
}

bool FJsonValueNumber::TryGetNumber(uint64& Out) const {
  switch (IntKind) {
    case EIntKind::Signed:
      Out = SignedValue < 0 ? 0 : static_cast<uint64>(SignedValue);
      return true;
    case EIntKind::Unsigned:
      Out = UnsignedValue;
      return true;
    case EIntKind::None:
      break;
  }
  Out = TruncateToUInt64(Value);
  return true;
}

// ---------------------------------------------------------------------------------------------
// A read document's storage: its values, lists and name bytes, placed one after another in
// blocks and freed together, never one by one. Values in it are never destroyed; pointers
// between them hold nothing. The shared pointers handed out share this storage's one count.
// ---------------------------------------------------------------------------------------------
class FJsonDocumentStorage final : public std::pmr::memory_resource,
                                   public std::enable_shared_from_this<FJsonDocumentStorage> {
 public:
  FJsonDocumentStorage() = default;
  FJsonDocumentStorage(const FJsonDocumentStorage&) = delete;
  FJsonDocumentStorage& operator=(const FJsonDocumentStorage&) = delete;

  ~FJsonDocumentStorage() override {
    // Objects and arrays changed after reading hold values and names of their own.
    for (FJsonObject* Object : AdoptedObjects) Object->~FJsonObject();
    for (FJsonValue* Value : AdoptedValues) Value->~FJsonValue();
    while (Head) {
      FBlock* Next = Head->Next;
      if (Head->Size != MaxBlockRoom || !KeptBlocks().Give(Head)) std::free(Head);
      Head = Next;
    }
  }

  template <typename T, typename... TArgs>
  T* Make(TArgs&&... Args) {
    return new (Place(sizeof(T), alignof(T))) T(std::forward<TArgs>(Args)...);
  }
  std::string_view CopyBytes(std::string_view Bytes) {
    if (Bytes.empty()) return {};
    char* Copy = static_cast<char*>(Place(Bytes.size(), 1));
    std::memcpy(Copy, Bytes.data(), Bytes.size());
    return std::string_view(Copy, Bytes.size());
  }

  // A pointer to a value in this storage that keeps it.
  template <typename T>
  TSharedPtr<T> Share(T* Value) {
    return TSharedPtr<T>(shared_from_this(), Value);
  }
  // Whether Value is one of this storage's own shared pointers.
  template <typename T>
  bool Owns(const TSharedPtr<T>& Value) const {
    const std::weak_ptr<const FJsonDocumentStorage> Self = weak_from_this();
    return !Value.owner_before(Self) && !Self.owner_before(Value);
  }

  void Adopt(FJsonObject* Object) { AdoptedObjects.push_back(Object); }
  void Adopt(FJsonValue* Value) { AdoptedValues.push_back(Value); }

 private:
  void* do_allocate(std::size_t Bytes, std::size_t Align) override { return Place(Bytes, Align); }
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& Other) const noexcept override { return this == &Other; }

  struct alignas(std::max_align_t) FBlock {
    FBlock* Next;
    std::size_t Size;
  };

  void* Place(std::size_t Bytes, std::size_t Align) {
    std::size_t Offset = (Used + Align - 1) & ~(Align - 1);
    if (__builtin_expect(Offset + Bytes > Room, 0)) {
      NewBlock(Bytes + Align);
      Offset = 0;
    }
    Used = Offset + Bytes;
    return reinterpret_cast<char*>(Head + 1) + Offset;
  }

  QD_NOINLINE void NewBlock(std::size_t AtLeast) {
    // Blocks double up to their largest size, so a small document takes a few small blocks;
    // large ones take the blocks earlier documents left, whose pages are already mapped.
    NextBlockSize = std::min<std::size_t>(NextBlockSize * 2, MaxBlockRoom);
    const std::size_t Size = std::max(NextBlockSize, AtLeast);
    FBlock* Kept = Size == MaxBlockRoom ? KeptBlocks().Take() : nullptr;
    if (Kept) {
      Kept->Next = Head;
      Head = Kept;
    } else {
      void* Memory = std::malloc(sizeof(FBlock) + Size);
      if (!Memory) throw std::bad_alloc();
      Head = new (Memory) FBlock{Head, Size};
    }
    Used = 0;
    Room = Head->Size;
  }

  // Full-size blocks of documents that went, for the next documents, up to a bound: reading
  // into pages already mapped saves a page fault per page, which costs about as much as
  // reading into them.
  class FKeptBlocks {
   public:
    static constexpr std::size_t MaxKept = 64;
    FBlock* Take() {
      std::lock_guard<std::mutex> Lock(Mutex);
      FBlock* Block = Head;
      if (Block) {
        Head = Block->Next;
        --Count;
        Unpoison(Block);
      }
      return Block;
    }
    bool Give(FBlock* Block) {
      std::lock_guard<std::mutex> Lock(Mutex);
      if (Count >= MaxKept) return false;
      Block->Next = Head;
      Head = Block;
      ++Count;
      Poison(Block);
      return true;
    }

   private:
    // Under the address sanitizer a kept block is out of bounds, so a view kept past its
    // document is reported where it is used, as for memory that was freed.
    static void Poison(FBlock* Block) {
#if QD_ADDRESS_SANITIZER
      __asan_poison_memory_region(Block + 1, MaxBlockRoom);
#endif
    }
    static void Unpoison(FBlock* Block) {
#if QD_ADDRESS_SANITIZER
      __asan_unpoison_memory_region(Block + 1, MaxBlockRoom);
#endif
    }

    std::mutex Mutex;
    FBlock* Head = nullptr;
    std::size_t Count = 0;
  };
  static FKeptBlocks& KeptBlocks() {
    // Never destroyed: documents may go after static destruction has begun.
    static FKeptBlocks* Kept = new FKeptBlocks();
    return *Kept;
  }

  static constexpr std::size_t MaxBlockRoom = std::size_t(1) << 20;

  FBlock* Head = nullptr;
  std::size_t Used = 0;
  std::size_t Room = 0;  // the size of the head block
  std::size_t NextBlockSize = 2048;
  std::vector<FJsonObject*> AdoptedObjects;
  std::vector<FJsonValue*> AdoptedValues;
};

namespace {
// A pointer that holds nothing: the links inside a read document.
template <typename T>
TSharedPtr<T> Borrow(T* Value) {
  return TSharedPtr<T>(TSharedPtr<T>(), Value);
}
}  // namespace

TSharedPtr<FJsonObject> FJsonValueObject::AsObject() const {
  if (Document && Value && Value.use_count() == 0) return Document->Share(Value.get());
  return Value;
}

FJsonValueList& FJsonValueArray::GetMutable() {
  if (Document && !bAdopted) {
    bAdopted = true;
    Document->Adopt(this);
  }
  return Value;
}

// ---------------------------------------------------------------------------------------------
// Objects.
// ---------------------------------------------------------------------------------------------
namespace {
// A hash of a name that ignores ASCII case, eight bytes at a time: setting bit 5 of every byte
// lowers letters (and makes a few other bytes collide, which only costs a comparison).
uint32 NameHash(std::string_view Name) {
  constexpr uint64 Fold = 0x2020202020202020ull;
  constexpr uint64 Mix = 0x9E3779B97F4A7C15ull;
  uint64 H = Mix ^ Name.size();
  const char* P = Name.data();
  std::size_t N = Name.size();
  for (; N >= 8; P += 8, N -= 8) {
    uint64 Word;
    std::memcpy(&Word, P, 8);
    H = (H ^ (Word | Fold)) * Mix;
    H ^= H >> 29;
  }
  if (N > 0) {
    uint64 Word = 0;
    std::memcpy(&Word, P, N);
    H = (H ^ (Word | Fold)) * Mix;
  }
  H ^= H >> 32;
  H *= 0xBF58476D1CE4E5B9ull;
  return static_cast<uint32>(H >> 32);
}
}  // namespace

struct FJsonObject::FNameBlock {
  FNameBlock* Next;
  std::size_t Size;
  std::size_t Used;
  char* Bytes() { return reinterpret_cast<char*>(this + 1); }
};

namespace {
class FHeapResource final : public std::pmr::memory_resource {
  void* do_allocate(std::size_t Bytes, std::size_t Align) override {
    if (Align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) return ::operator new(Bytes);
    return ::operator new(Bytes, std::align_val_t(Align));
  }
  void do_deallocate(void* Memory, std::size_t Bytes, std::size_t Align) override {
    if (Align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      ::operator delete(Memory, Bytes);
    } else {
      ::operator delete(Memory, Bytes, std::align_val_t(Align));
    }
  }
  bool do_is_equal(const std::pmr::memory_resource& Other) const noexcept override { return this == &Other; }
};
}  // namespace

std::pmr::memory_resource* QD::Json::HeapResource() {
  // Never destroyed: lists may go after static destruction has begun.
  static FHeapResource* Resource = new FHeapResource();
  return Resource;
}

FJsonObject::FJsonObject() : Members(QD::Json::HeapResource()) {}

FJsonObject::FJsonObject(FJsonDocumentStorage* InDocument) : Members(InDocument), Document(InDocument) {}

FJsonObject::~FJsonObject() {
  ReleaseIndex();
  ReleaseNames();
}

void FJsonObject::ReleaseIndex() {
  if (!Index) return;
  // The members' own storage: a read document's, whose space goes with it.
  Members.get_allocator().resource()->deallocate(Index, IndexSize * sizeof(FIndexSlot), alignof(FIndexSlot));
  Index = nullptr;
  IndexSize = 0;
}

void FJsonObject::ReleaseNames() {
  while (Names) {
    FNameBlock* Next = Names->Next;
    std::free(Names);
    Names = Next;
  }
  NameBytesStored = 0;
}

std::string_view FJsonObject::StoreName(std::string_view Name) {
  if (Name.empty()) return {};
  if (!Names || Names->Size - Names->Used < Name.size()) {
    const std::size_t Size = std::max<std::size_t>(Name.size(), Names ? std::min<std::size_t>(Names->Size * 2, 1 << 16) : 64);
    void* Memory = std::malloc(sizeof(FNameBlock) + Size);
    if (!Memory) throw std::bad_alloc();
    Names = new (Memory) FNameBlock{Names, Size, 0};
  }
  char* At = Names->Bytes() + Names->Used;
  std::memcpy(At, Name.data(), Name.size());
  Names->Used += Name.size();
  NameBytesStored += Name.size();
  return std::string_view(At, Name.size());
}

void FJsonObject::Respell(const FMember& Member, std::string_view Name) {
  // Equal ignoring ASCII case, so of the same length; the bytes are the object's or its
  // document's own.
  if (!Name.empty() && Member.first.data() != Name.data()) {
    std::memmove(const_cast<char*>(Member.first.data()), Name.data(), Name.size());
  }
}

void FJsonObject::Adopt() {
  if (!Document || bAdopted) return;
  bAdopted = true;
  Document->Adopt(this);
}

TSharedPtr<FJsonValue> FJsonObject::Share(const FMember& Member) const {
  if (Document && Member.second && Member.second.use_count() == 0) return Document->Share(Member.second.get());
  return Member.second;
}

int32 FJsonObject::Find(std::string_view Name) const {
  if (!Index) {
    // Most lookups spell the name as it was stored: an exact comparison settles them without
    // folding case.
    const std::size_t Size = Name.size();
    const unsigned char First = Size ? static_cast<unsigned char>(Name[0]) | 0x20u : 0;
    for (std::size_t I = 0; I < Members.size(); ++I) {
      const std::string_view Other = Members[I].first;
      if (Other.size() != Size) continue;
      if (Size == 0) return static_cast<int32>(I);
      if ((static_cast<unsigned char>(Other[0]) | 0x20u) != First) continue;
      if (std::memcmp(Other.data(), Name.data(), Size) == 0 || QD::Ascii::Equals(Other, Name)) return static_cast<int32>(I);
    }
    return INDEX_NONE;
  }
  return FindIndexed(Name, NameHash(Name));
}

int32 FJsonObject::FindIndexed(std::string_view Name, uint32 Hash) const {
  const std::size_t Mask = IndexSize - 1;
  for (std::size_t S = Hash & Mask;; S = (S + 1) & Mask) {
    const FIndexSlot& Slot = Index[S];
    if (Slot.Member == INDEX_NONE) return INDEX_NONE;
    if (Slot.Hash == Hash && QD::Ascii::Equals(Members[static_cast<std::size_t>(Slot.Member)].first, Name)) {
      return Slot.Member;
    }
  }
}

void FJsonObject::AddToIndex(int32 Member, uint32 Hash) {
  if (Members.size() * 2 > IndexSize) {
    Reindex();
    return;
  }
  const std::size_t Mask = IndexSize - 1;
  std::size_t S = Hash & Mask;
  while (Index[S].Member != INDEX_NONE) S = (S + 1) & Mask;
  Index[S] = FIndexSlot{Hash, Member};
}

void FJsonObject::Reindex(std::size_t ExpectedMembers) {
  const std::size_t Wanted = std::max(Members.size(), ExpectedMembers);
  if (Wanted <= IndexThreshold) {
    ReleaseIndex();
    return;
  }
  std::size_t Size = 64;
  while (Size < Wanted * 2) Size *= 2;
  // A table of the same size is refilled (a read document's space is not given back before
  // the document goes).
  if (IndexSize != Size) {
    ReleaseIndex();
    Index = static_cast<FIndexSlot*>(Members.get_allocator().resource()->allocate(Size * sizeof(FIndexSlot), alignof(FIndexSlot)));
    IndexSize = static_cast<uint32>(Size);
  }
  std::uninitialized_fill_n(Index, Size, FIndexSlot{});
  const std::size_t Mask = Size - 1;
  for (std::size_t I = 0; I < Members.size(); ++I) {
    const uint32 Hash = NameHash(Members[I].first);
    std::size_t S = Hash & Mask;
    while (Index[S].Member != INDEX_NONE) S = (S + 1) & Mask;
    Index[S] = FIndexSlot{Hash, static_cast<int32>(I)};
  }
}

void FJsonObject::Empty() {
  Adopt();
  Members.clear();
  ReleaseIndex();
  ReleaseNames();
}

void FJsonObject::HoldAsDocument(TSharedPtr<FJsonValue>& Value) const {
  // The document's own values are held as the rest of it: a pointer that kept the document
  // from inside it would keep it for ever. That covers a member, an object or an array of them
  // taken from the same document; deeper built values holding its pointers still keep it.
  if (!Value) return;
  if (Document->Owns(Value)) {
    Value = Borrow(Value.get());
    return;
  }
  if (auto* Object = dynamic_cast<FJsonValueObject*>(Value.get()); Object && Document->Owns(Object->Value)) {
    FJsonValueObject* Held = Document->Make<FJsonValueObject>(Borrow(Object->Value.get()));
    Held->Document = Document;
    Value = Borrow(static_cast<FJsonValue*>(Held));
    return;
  }
  if (auto* Array = dynamic_cast<FJsonValueArray*>(Value.get()); Array && !Array->Document) {
    for (TSharedPtr<FJsonValue>& Element : Array->Value) {
      if (Document->Owns(Element)) Element = Borrow(Element.get());
    }
  }
}

void FJsonObject::SetField(std::string_view Name, TSharedPtr<FJsonValue> Value) {
  if (Document) {
    Adopt();
    HoldAsDocument(Value);
  }
  if (!Index) {
    const int32 Existing = Find(Name);
    if (Existing != INDEX_NONE) {
      FMember& Member = Members[static_cast<std::size_t>(Existing)];
      Respell(Member, Name);
      Member.second = std::move(Value);
      return;
    }
    // Records mostly hold a handful of members: room for four at once saves three regrowths.
    if (Members.capacity() == 0) Members.reserve(4);
    Members.push_back(FMember{StoreName(Name), std::move(Value)});
    if (Members.size() > IndexThreshold) Reindex();
    return;
  }
  SetIndexedField(Name, NameHash(Name), std::move(Value));
}

void FJsonObject::SetIndexedField(std::string_view Name, uint32 Hash, TSharedPtr<FJsonValue> Value) {
  const int32 Existing = FindIndexed(Name, Hash);
  if (Existing != INDEX_NONE) {
    // The names are equal ignoring case, so the slot's hash still holds.
    FMember& Member = Members[static_cast<std::size_t>(Existing)];
    Respell(Member, Name);
    Member.second = std::move(Value);
    return;
  }
  Members.push_back(FMember{StoreName(Name), std::move(Value)});
  AddToIndex(static_cast<int32>(Members.size() - 1), Hash);
}

TSharedPtr<FJsonValue> FJsonObject::TryGetField(std::string_view Name) const {
  const int32 I = Find(Name);
  return I == INDEX_NONE ? nullptr : Share(Members[static_cast<std::size_t>(I)]);
}

bool FJsonObject::HasTypedField(std::string_view Name, EJson Type) const {
  const int32 I = Find(Name);
  const FJsonValue* Field = I == INDEX_NONE ? nullptr : Members[static_cast<std::size_t>(I)].second.get();
  return Field && Field->Type == Type;
}

bool FJsonObject::RemoveField(std::string_view Name) {
  const int32 I = Find(Name);
  if (I == INDEX_NONE) return false;
  Adopt();
  Members.erase(Members.begin() + I);
  Reindex();
  // Removed names leave their bytes behind: once they outweigh the names in use, the live ones
  // move to a fresh block, so an object that keeps changing stays the size of its members.
  std::size_t Live = 0;
  for (const FMember& Member : Members) Live += Member.first.size();
  if (NameBytesStored > Live * 2 + 256) {
    FNameBlock* Old = Names;
    Names = nullptr;
    NameBytesStored = 0;
    if (Live > 0) {
      void* Memory = std::malloc(sizeof(FNameBlock) + Live);
      if (!Memory) throw std::bad_alloc();
      Names = new (Memory) FNameBlock{nullptr, Live, 0};
    }
    for (FMember& Member : Members) Member.first = StoreName(Member.first);
    while (Old) {
      FNameBlock* Next = Old->Next;
      std::free(Old);
      Old = Next;
    }
  }
  return true;
}

const FJsonValue* FJsonObject::FindValue(std::string_view Name) const {
  const int32 I = Find(Name);
  return I == INDEX_NONE ? nullptr : Members[static_cast<std::size_t>(I)].second.get();
}

void FJsonObject::SetStringField(const FString& Name, const FString& Value) {
  SetField(Name, MakeShared<FJsonValueString>(Value));
}
void FJsonObject::SetNumberField(const FString& Name, double Value) { SetField(Name, MakeShared<FJsonValueNumber>(Value)); }
void FJsonObject::SetIntegerField(const FString& Name, int64 Value) { SetField(Name, FJsonValueNumber::MakeInteger(Value)); }
void FJsonObject::SetBoolField(const FString& Name, bool bValue) { SetField(Name, MakeShared<FJsonValueBoolean>(bValue)); }
void FJsonObject::SetArrayField(const FString& Name, TArray<TSharedPtr<FJsonValue>> Value) {
  SetField(Name, MakeShared<FJsonValueArray>(std::move(Value)));
}
void FJsonObject::SetArrayField(const FString& Name, FJsonValueList Value) {
  SetField(Name, MakeShared<FJsonValueArray>(std::move(Value)));
}
void FJsonObject::SetObjectField(const FString& Name, TSharedPtr<FJsonObject> Value) {
  SetField(Name, MakeShared<FJsonValueObject>(std::move(Value)));
}

bool FJsonObject::TryGetStringField(std::string_view Name, FString& Out) const {
  const FJsonValue* Field = FindValue(Name);
  return Field && Field->Type == EJson::String && Field->TryGetString(Out);
}

bool FJsonObject::TryGetNumberField(std::string_view Name, double& Out) const {
  const FJsonValue* Field = FindValue(Name);
  return Field && Field->Type == EJson::Number && Field->TryGetNumber(Out);
}

bool FJsonObject::TryGetNumberField(std::string_view Name, int64& Out) const {
  const FJsonValue* Field = FindValue(Name);
  return Field && Field->Type == EJson::Number && Field->TryGetNumber(Out);
}

bool FJsonObject::TryGetNumberField(std::string_view Name, int32& Out) const {
  const FJsonValue* Field = FindValue(Name);
  return Field && Field->Type == EJson::Number && Field->TryGetNumber(Out);
}

bool FJsonObject::TryGetBoolField(std::string_view Name, bool& Out) const {
  const FJsonValue* Field = FindValue(Name);
  return Field && Field->Type == EJson::Boolean && Field->TryGetBool(Out);
}

bool FJsonObject::TryGetArrayField(std::string_view Name, const FJsonValueList*& Out) const {
  const FJsonValue* Field = FindValue(Name);
  return Field && Field->TryGetArray(Out);
}

bool FJsonObject::TryGetObjectField(std::string_view Name, const TSharedPtr<FJsonObject>*& Out) const {
  const FJsonValue* Field = FindValue(Name);
  return Field && Field->TryGetObject(Out);
}

TSharedPtr<FJsonObject> FJsonObject::GetObjectField(std::string_view Name) const {
  const FJsonValue* Field = FindValue(Name);
  return Field ? Field->AsObject() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Writer: one growing buffer written through a cursor, copied once into the result. Each thread
// keeps its buffer between documents (pages already touched are the cheap ones), unless the last
// document made it larger than is worth keeping.
// ---------------------------------------------------------------------------------------------
namespace {
class FTextBuffer {
 public:
  FTextBuffer() = default;
  FTextBuffer(const FTextBuffer&) = delete;
  FTextBuffer& operator=(const FTextBuffer&) = delete;
  ~FTextBuffer() { std::free(Data); }

  static constexpr std::size_t MaxKeptCapacity = std::size_t(64) << 20;

  // The calling thread's buffer, empty.
  static FTextBuffer& ForThisThread() {
    thread_local FTextBuffer Buffer;
    Buffer.Cursor = Buffer.Data;
    return Buffer;
  }
  void Trim() {
    if (static_cast<std::size_t>(End - Data) <= MaxKeptCapacity) return;
    std::free(Data);
    Data = Cursor = End = nullptr;
  }

  // Room for Count more characters at the cursor, which is returned.
  char* Reserve(std::size_t Count) {
    if (static_cast<std::size_t>(End - Cursor) < Count) Grow(Count);
    return Cursor;
  }
  void Commit(char* NewCursor) { Cursor = NewCursor; }
  void Put(char C) {
    Reserve(1);
    *Cursor++ = C;
  }
  void Append(std::string_view Text) {
    std::memcpy(Reserve(Text.size()), Text.data(), Text.size());
    Cursor += Text.size();
  }
  FString Take() const { return FString(std::string_view(Data, static_cast<std::size_t>(Cursor - Data))); }

 private:
  void Grow(std::size_t Count) {
    const std::size_t Used = static_cast<std::size_t>(Cursor - Data);
    const std::size_t Capacity = std::max({static_cast<std::size_t>(End - Data) * 2, Used + Count, std::size_t(4096)});
    // realloc moves large blocks by remapping pages, not by copying them.
    char* Grown = static_cast<char*>(std::realloc(Data, Capacity));
    if (!Grown) throw std::bad_alloc();
    Data = Grown;
    Cursor = Grown + Used;
    End = Grown + Capacity;
  }

  char* Data = nullptr;
  char* Cursor = nullptr;
  char* End = nullptr;
};

// Length of the valid UTF-8 sequence at Text[I], or 0 when the bytes there are not one.
std::size_t ValidUtf8Length(std::string_view Text, std::size_t I) {
  const auto Byte = [&](std::size_t K) { return static_cast<unsigned char>(Text[K]); };
  const unsigned char Lead = Byte(I);
  std::size_t Length = 0;
  uint32 CodePoint = 0;
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2;
    CodePoint = Lead & 0x1F;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3;
    CodePoint = Lead & 0x0F;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4;
    CodePoint = Lead & 0x07;
  } else {
    return 0;
  }
  if (I + Length > Text.size()) return 0;
  for (std::size_t K = 1; K < Length; ++K) {
    if ((Byte(I + K) & 0xC0) != 0x80) return 0;
    CodePoint = (CodePoint << 6) | (Byte(I + K) & 0x3F);
  }
  // Overlong forms, surrogates and values above U+10FFFF are not UTF-8.
  if ((Length == 3 && CodePoint < 0x800) || (Length == 4 && (CodePoint < 0x10000 || CodePoint > 0x10FFFF)) ||
      (CodePoint >= 0xD800 && CodePoint <= 0xDFFF)) {
    return 0;
  }
  return Length;
}

// True for the bytes a string cannot copy as they are: controls, quote, backslash, non-ASCII.
constexpr bool NeedsCare(unsigned char C) { return C < 0x20 || C >= 0x80 || C == '"' || C == '\\'; }

// Whether any of the eight bytes in Word needs care.
constexpr bool AnyNeedsCare(uint64 Word) {
  constexpr uint64 Ones = 0x0101010101010101ull;
  constexpr uint64 Highs = 0x8080808080808080ull;
  const auto HasZero = [](uint64 W) { return (W - Ones) & ~W & Highs; };
  return ((Word - Ones * 0x20) | HasZero(Word ^ (Ones * '"')) | HasZero(Word ^ (Ones * '\\')) | Word) & Highs;
}

void AppendString(FTextBuffer& Out, std::string_view Text) {
  // The longest form of a byte is a six-character escape.
  char* P = Out.Reserve(Text.size() * 6 + 2);
  *P++ = '"';
  const char* const Begin = Text.data();
  const std::size_t Size = Text.size();
  for (std::size_t I = 0; I < Size;) {
    // Runs of characters that need no escape are copied whole, eight bytes at a time.
    std::size_t Plain = I;
    uint64 Word = 0;
    while (Plain + 8 <= Size && (std::memcpy(&Word, Begin + Plain, 8), !AnyNeedsCare(Word))) Plain += 8;
    while (Plain < Size && !NeedsCare(static_cast<unsigned char>(Begin[Plain]))) ++Plain;
    if (Plain > I) {
      std::memcpy(P, Begin + I, Plain - I);
      P += Plain - I;
      I = Plain;
      if (I == Size) break;
    }
    const unsigned char C = static_cast<unsigned char>(Begin[I]);
    if (C >= 0x80) {
      const std::size_t Length = ValidUtf8Length(Text, I);
      if (Length == 0) {
        std::memcpy(P, "\xEF\xBF\xBD", 3);
        P += 3;
        ++I;
      } else {
        std::memcpy(P, Begin + I, Length);
        P += Length;
        I += Length;
      }
      continue;
    }
    *P++ = '\\';
    switch (C) {
      case '"': *P++ = '"'; break;
      case '\\': *P++ = '\\'; break;
      case '\b': *P++ = 'b'; break;
      case '\f': *P++ = 'f'; break;
      case '\n': *P++ = 'n'; break;
      case '\r': *P++ = 'r'; break;
      case '\t': *P++ = 't'; break;
      default: {
        static constexpr char Hex[] = "0123456789abcdef";
        *P++ = 'u';
        *P++ = '0';
        *P++ = '0';
        *P++ = Hex[C >> 4];
        *P++ = Hex[C & 0xF];
      }
    }
    ++I;
  }
  *P++ = '"';
  Out.Commit(P);
}

bool AppendValue(FTextBuffer& Out, const FJsonValue* Value);

bool AppendObject(FTextBuffer& Out, const FJsonObject& Object) {
  Out.Put('{');
  bool bFirst = true;
  for (const FJsonObject::FMember& Member : Object.GetMembers()) {
    if (!bFirst) Out.Put(',');
    bFirst = false;
    AppendString(Out, Member.first);
    Out.Put(':');
    if (!AppendValue(Out, Member.second.get())) return false;
  }
  Out.Put('}');
  return true;
}

bool AppendValue(FTextBuffer& Out, const FJsonValue* Value) {
  if (!Value) {
    Out.Append("null");
    return true;
  }
  switch (Value->Type) {
    case EJson::None:
    case EJson::Null:
      Out.Append("null");
      return true;
    case EJson::String:
      AppendString(Out, static_cast<const FJsonValueString*>(Value)->GetValue());
      return true;
    case EJson::Number: {
      char* End = static_cast<const FJsonValueNumber*>(Value)->WriteJsonText(Out.Reserve(FJsonValueNumber::MaxTextLength));
      if (!End) return false;
      Out.Commit(End);
      return true;
    }
    case EJson::Boolean:
      Out.Append(static_cast<const FJsonValueBoolean*>(Value)->GetValue() ? "true" : "false");
      return true;
    case EJson::Array: {
      Out.Put('[');
      bool bFirst = true;
      for (const TSharedPtr<FJsonValue>& Element : Value->AsArray()) {
        if (!bFirst) Out.Put(',');
        bFirst = false;
        if (!AppendValue(Out, Element.get())) return false;
      }
      Out.Put(']');
      return true;
    }
    case EJson::Object: {
      const TSharedPtr<FJsonObject>* Object = nullptr;
      if (!Value->TryGetObject(Object)) {
        Out.Append("null");
        return true;
      }
      return AppendObject(Out, **Object);
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Reader: simdjson checks the text (grammar, UTF-8, nesting) and gives its parsed form, from
// which the model is built by the rules above, in the document's own storage.
// ---------------------------------------------------------------------------------------------
// Integers beyond 64 bits, which simdjson refuses, are standard JSON: a document holding one is
// read by nlohmann's event parser instead, such numbers becoming doubles as they always have.
class FWideNumberReader {
 public:
  using json = nlohmann::json;
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  TSharedPtr<FJsonValue> Result;

  bool null() { return Add(MakeShared<FJsonValueNull>()); }
  bool boolean(bool bValue) { return Add(MakeShared<FJsonValueBoolean>(bValue)); }
  bool number_integer(number_integer_t Value) { return Add(FJsonValueNumber::MakeInteger(Value)); }
  bool number_unsigned(number_unsigned_t Value) {
    // Values that fit a signed integer are kept signed, as the writer would have made them.
    if (Value <= static_cast<number_unsigned_t>(std::numeric_limits<int64>::max())) {
      return Add(FJsonValueNumber::MakeInteger(static_cast<int64>(Value)));
    }
    return Add(FJsonValueNumber::MakeUnsigned(Value));
  }
  bool number_float(number_float_t Value, const string_t&) {
    if (!std::isfinite(Value)) return false;
    return Add(MakeShared<FJsonValueNumber>(Value));
  }
  bool string(string_t& Value) { return Add(MakeShared<FJsonValueString>(FString(std::move(Value)))); }
  bool binary(binary_t&) { return false; }

  bool start_object(std::size_t) {
    if (Num(Stack) >= FJsonSerializer::MaxDepth) return false;
    FFrame Frame;
    Frame.Object = MakeShared<FJsonObject>();
    Stack.push_back(std::move(Frame));
    return true;
  }
  bool key(string_t& Name) {
    Stack.back().PendingKey = FString(std::move(Name));
    return true;
  }
  bool end_object() {
    FFrame Frame = std::move(Stack.back());
    Stack.pop_back();
    return Add(MakeShared<FJsonValueObject>(std::move(Frame.Object)));
  }
  bool start_array(std::size_t) {
    if (Num(Stack) >= FJsonSerializer::MaxDepth) return false;
    Stack.emplace_back();
    return true;
  }
  bool end_array() {
    FFrame Frame = std::move(Stack.back());
    Stack.pop_back();
    return Add(MakeShared<FJsonValueArray>(std::move(Frame.Array)));
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  struct FFrame {
    TSharedPtr<FJsonObject> Object;  // null for an array frame
    FString PendingKey;
    TArray<TSharedPtr<FJsonValue>> Array;
  };

  bool Add(TSharedPtr<FJsonValue> Value) {
    if (Stack.empty()) {
      Result = std::move(Value);
      return true;
    }
    FFrame& Top = Stack.back();
    if (Top.Object) {
      Top.Object->SetField(std::move(Top.PendingKey), std::move(Value));
    } else {
      Top.Array.push_back(std::move(Value));
    }
    return true;
  }

  TArray<FFrame> Stack;
};
}  // namespace

class FJsonDocumentReader {
 public:
  explicit FJsonDocumentReader(FJsonDocumentStorage& InDocument) : Document(InDocument) {}

  // None for what the model cannot hold. Leaves are read where they stand; only arrays and
  // objects take a call.
  QD_ALWAYS_INLINE FJsonValue* Read(simdjson::dom::element Element, int32 Depth) {
    using simdjson::dom::element_type;
    switch (Element.type()) {
      case element_type::ARRAY:
      case element_type::OBJECT:
        return ReadContainer(Element, Depth);
      case element_type::INT64:
        return MakeInteger(Element.get_int64().value_unsafe());
      case element_type::UINT64: {
        // Values that fit a signed integer are kept signed, as the writer would have made them.
        const uint64 Value = Element.get_uint64().value_unsafe();
        if (Value <= static_cast<uint64>(std::numeric_limits<int64>::max())) return MakeInteger(static_cast<int64>(Value));
        return Document.Make<FJsonValueNumber>(FJsonValueNumber::FExact{}, Value);
      }
      case element_type::DOUBLE: {
        const double Value = Element.get_double().value_unsafe();
        if (!std::isfinite(Value)) return nullptr;
        return Document.Make<FJsonValueNumber>(Value);
      }
      case element_type::STRING: {
        return Document.Make<FJsonValueString>(FJsonValueString::FBorrowed{},
                                               Document.CopyBytes(Element.get_string().value_unsafe()));
      }
      case element_type::BOOL:
        return Document.Make<FJsonValueBoolean>(Element.get_bool().value_unsafe());
      case element_type::NULL_VALUE:
        return Document.Make<FJsonValueNull>();
    }
    return nullptr;
  }

  // The parser's small steps are inlined here.
  [[gnu::flatten, gnu::noinline]] FJsonValue* ReadContainer(simdjson::dom::element Element, int32 Depth) {
    using simdjson::dom::element_type;
    switch (Element.type()) {
      case element_type::ARRAY: {
        if (Depth >= FJsonSerializer::MaxDepth) return nullptr;
        const simdjson::dom::array Array = Element.get_array().value_unsafe();
        FJsonValueArray* Result = Document.Make<FJsonValueArray>(FJsonValueList(&Document));
        Result->Document = &Document;
        FJsonValueList& Elements = Result->Value;
        Elements.reserve(Array.size());
        for (const simdjson::dom::element Child : Array) {
          FJsonValue* Value = Read(Child, Depth + 1);
          if (!Value) return nullptr;
          Elements.push_back(Borrow(Value));
        }
        return Result;
      }
      case element_type::OBJECT: {
        if (Depth >= FJsonSerializer::MaxDepth) return nullptr;
        const simdjson::dom::object Source = Element.get_object().value_unsafe();
        FJsonObject* Object = Document.Make<FJsonObject>(&Document);
        const std::size_t Count = Source.size();
        Object->Members.reserve(Count);
        if (Count > FJsonObject::IndexThreshold) Object->Reindex(Count);
        if (!Object->Index) {
          // Names seen so far, by length and first letter: a name whose pair is new cannot
          // repeat an earlier one, so most members skip the search for one.
          uint64 Seen = 0;
          for (const simdjson::dom::key_value_pair Member : Source) {
            FJsonValue* Value = Read(Member.value, Depth + 1);
            if (!Value) return nullptr;
            const std::string_view Key = Member.key;
            const uint64 Bit = uint64(1) << ((Key.size() * 7 + (Key.empty() ? 0u : (static_cast<unsigned char>(Key[0]) | 0x20u))) & 63);
            const bool bMaybeSeen = (Seen & Bit) != 0;
            Seen |= Bit;
            const int32 Existing = bMaybeSeen ? Object->Find(Key) : INDEX_NONE;
            if (Existing != INDEX_NONE) {
              Replace(Object->Members[static_cast<std::size_t>(Existing)], Member.key, Value);
            } else {
              Object->Members.push_back(FJsonObject::FMember{Document.CopyBytes(Member.key), Borrow(Value)});
            }
          }
        } else {
          // A large object's index is far bigger than the caches: its slot for a name is
          // fetched while the member's value is read.
          for (const simdjson::dom::key_value_pair Member : Source) {
            const uint32 Hash = NameHash(Member.key);
            __builtin_prefetch(&Object->Index[Hash & (Object->IndexSize - 1)]);
            FJsonValue* Value = Read(Member.value, Depth + 1);
            if (!Value) return nullptr;
            const int32 Existing = Object->FindIndexed(Member.key, Hash);
            if (Existing != INDEX_NONE) {
              Replace(Object->Members[static_cast<std::size_t>(Existing)], Member.key, Value);
            } else {
              Object->Members.push_back(FJsonObject::FMember{Document.CopyBytes(Member.key), Borrow(Value)});
              Object->AddToIndex(static_cast<int32>(Object->Members.size() - 1), Hash);
            }
          }
        }
        FJsonValueObject* Result = Document.Make<FJsonValueObject>(Borrow(Object));
        Result->Document = &Document;
        return Result;
      }
      default:
        break;
    }
    return nullptr;
  }

 private:
  // A later member of the same name (ignoring case) takes the earlier one's place.
  static void Replace(FJsonObject::FMember& Member, std::string_view Name, FJsonValue* Value) {
    FJsonObject::Respell(Member, Name);
    Member.second = Borrow(Value);
  }

  FJsonValue* MakeInteger(int64 Value) {
    return Document.Make<FJsonValueNumber>(FJsonValueNumber::FExact{}, Value);
  }

  FJsonDocumentStorage& Document;
};

bool FJsonSerializer::Serialize(const TSharedPtr<FJsonObject>& Object, FString& Out) {
  if (!Object) return false;
  FTextBuffer& Text = FTextBuffer::ForThisThread();
  const bool bWritten = AppendObject(Text, *Object);
  if (bWritten) Out = Text.Take();
  Text.Trim();
  return bWritten;
}

bool FJsonSerializer::Serialize(const TSharedPtr<FJsonValue>& Value, FString& Out) {
  FTextBuffer& Text = FTextBuffer::ForThisThread();
  const bool bWritten = AppendValue(Text, Value.get());
  if (bWritten) Out = Text.Take();
  Text.Trim();
  return bWritten;
}

namespace {
// simdjson may read up to SIMDJSON_PADDING bytes past the end of the text (their content never
// matters): when those lie in the same memory page as the last byte they are readable, and the
// text is parsed where it is instead of being copied first. Sanitizer builds always copy, as
// such reads are out of bounds for them.
bool CanParseInPlace(std::string_view Text) {
#if QD_ADDRESS_SANITIZER
  return false;
#elif defined(__has_feature)
#if __has_feature(memory_sanitizer)
  return false;
#endif
#endif
  // The smallest page size the platform has.
  constexpr uintptr_t PageSize = 4096;
  if (Text.empty()) return false;
  const uintptr_t Last = reinterpret_cast<uintptr_t>(Text.data() + Text.size() - 1);
  return Last % PageSize + simdjson::SIMDJSON_PADDING < PageSize;
}
}  // namespace

bool FJsonSerializer::Deserialize(std::string_view Text, TSharedPtr<FJsonValue>& Out) {
  constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
  if (Text.starts_with(ByteOrderMark)) Text.remove_prefix(ByteOrderMark.size());
  // The parser's own bound refuses deeper nesting before anything is built; the reader's
  // count is the same bound again. Each thread keeps its parser, whose buffers are sized by the
  // largest document it has read, unless that one was beyond what is worth keeping.
  constexpr std::size_t MaxKeptCapacity = std::size_t(64) << 20;
  thread_local simdjson::dom::parser KeptParser;
  thread_local bool bKeptParserReady = false;
  if (!bKeptParserReady) {
    if (KeptParser.allocate(0, MaxDepth) != simdjson::SUCCESS) return false;
    bKeptParserReady = true;
  }
  simdjson::dom::parser OwnParser;
  simdjson::dom::parser* Parser = &KeptParser;
  if (Text.size() > MaxKeptCapacity) {
    if (OwnParser.allocate(Text.size(), MaxDepth) != simdjson::SUCCESS) return false;
    Parser = &OwnParser;
  }
  simdjson::dom::element Root;
  const simdjson::error_code Error = Parser->parse(Text.data(), Text.size(), !CanParseInPlace(Text)).get(Root);
  if (Error == simdjson::NUMBER_ERROR || Error == simdjson::NUMBER_OUT_OF_RANGE) {
    FWideNumberReader Reader;
    bool bParsed = false;
    try {
      bParsed = nlohmann::json::sax_parse(Text.begin(), Text.end(), &Reader, nlohmann::json::input_format_t::json,
                                          /*strict=*/true, /*ignore_comments=*/false);
    } catch (...) {
      bParsed = false;
    }
    if (!bParsed || !Reader.Result) return false;
    Out = std::move(Reader.Result);
    return true;
  }
  if (Error != simdjson::SUCCESS) return false;

  // A refused document is freed whole: nothing in it was handed out or needs destroying.
  std::unique_ptr<FJsonDocumentStorage> Storage;
  FJsonValue* Value = nullptr;
  try {
    Storage = std::make_unique<FJsonDocumentStorage>();
    Value = FJsonDocumentReader(*Storage).Read(Root, 0);
    if (!Value) return false;
    const std::shared_ptr<FJsonDocumentStorage> Document(std::move(Storage));
    Out = Document->Share(Value);
  } catch (...) {
    return false;
  }
  return true;
}

bool FJsonSerializer::Deserialize(std::string_view Text, TSharedPtr<FJsonObject>& Out) {
  TSharedPtr<FJsonValue> Value;
  if (!Deserialize(Text, Value)) return false;
  TSharedPtr<FJsonObject> Object = Value->AsObject();
  if (!Object) return false;
  Out = std::move(Object);
  return true;
}
