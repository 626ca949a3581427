/*
 * Turns a class's replicated properties into a cached table of commands and builds the shadow
 * copies those commands are compared with. FRepLayout::Get sorts properties into three kinds:
 * deltas, which get no shadow memory; flat values, whose object words are packed at the front of
 * the shadow; and the rest, placed after them by alignment. FRepShadowState constructs and
 * destroys its values at those offsets. A command's index also serves the shadow state's arrays
 * and GetRepIndex, so they all depend on the order of GetReplicatedProperties.
 */
#include "Net/RepLayout.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "Net/BitArchive.h"
#include "Net/FastArraySerializer.h"
#include "Net/NetPropertySerializer.h"
#include "Net/NetworkHooks.h"
#include "Object/Class.h"
#include "Object/Property.h"
#include "Object/RepNotify.h"
#include "Object/WeakObjectPtr.h"
#include "World/Actor.h"

namespace {
// Works for any positive alignment, not just powers of two: 13 aligned to 8 gives 20 / 8 * 8 = 16.
int32 AlignUp(int32 Value, int32 Align) { return (Value + Align - 1) / Align * Align; }

// Values written without the package map: scalars, strings, names, soft paths, and containers
// and structs made only of those (a struct with its own serialiser may name objects).
bool IsPlainNetValue(const FProperty* Property, int32 Depth = 0) {
  // The depth limit ends the recursion through nested containers and structs; a value nested
  // deeper just counts as not plain.
  if (!Property || Depth > 16) return false;
  if (CastField<FBoolProperty>(Property) || CastField<FNumericProperty>(Property) || CastField<FEnumProperty>(Property) ||
      CastField<FStrProperty>(Property) || CastField<FNameProperty>(Property) || CastField<FSoftObjectProperty>(Property)) {
    return true;
  }
  if (CastField<FObjectPropertyBase>(Property)) return false;
  if (const auto* Struct = CastField<FStructProperty>(Property)) {
    if (QD::Net::FindNetSerializer(Struct->Struct) || QD::Net::FindNetDeltaSerializer(Struct->Struct)) return false;
    for (const FProperty* Inner : FNetPropertySerializer::GetNetStructProperties(Struct->Struct)) {
      if (!IsPlainNetValue(Inner, Depth + 1)) return false;
    }
    return true;
  }
  if (const auto* Array = CastField<FArrayProperty>(Property)) return IsPlainNetValue(Array->Inner, Depth + 1);
  if (const auto* Set = CastField<FSetProperty>(Property)) return IsPlainNetValue(Set->ElementProp, Depth + 1);
  if (const auto* Map = CastField<FMapProperty>(Property)) {
    return IsPlainNetValue(Map->KeyProp, Depth + 1) && IsPlainNetValue(Map->ValueProp, Depth + 1);
  }
  if (const auto* Optional = CastField<FOptionalProperty>(Property)) return IsPlainNetValue(Optional->ValueProperty, Depth + 1);
  return false;
}

// Values whose bytes are the value: equal bytes, equal values, and a byte copy is a copy. A weak
// reference is an object's slot and serial number, compared and copied as they are.
bool IsFlatValue(const FProperty* Property) {
  // A bool with a narrower mask shares its byte with other bits, so a byte compare would see their
  // changes and a byte copy would overwrite them.
  if (const auto* Bool = CastField<FBoolProperty>(Property)) return Bool->FieldMask == 0xFF;
  if (CastField<FWeakObjectProperty>(Property)) return Property->GetElementSize() == static_cast<int32>(sizeof(FWeakObjectPtr));
  return CastField<FNumericProperty>(Property) || CastField<FEnumProperty>(Property);
}

}  // namespace

// Container is the start of the object, while Shadow already points at this value's own copy, as
// GetValue returns it.
bool RepValueMatches(const FRepLayoutCmd& Cmd, const void* Container, const void* Shadow) {
  const FProperty* Property = Cmd.Property;
  const int32 Size = Property->GetElementSize();
  // The elements of a fixed array lie side by side, so one compare covers them all: three of four
  // bytes are 12 bytes.
  if (Cmd.bFlat) {
    return std::memcmp(Shadow, Property->ContainerPtrToValuePtr<void>(Container), static_cast<std::size_t>(Size * Property->ArrayDim)) == 0;
  }
  for (int32 E = 0; E < Property->ArrayDim; ++E) {
    if (!Property->Identical(static_cast<const uint8*>(Shadow) + E * Size, Property->ContainerPtrToValuePtr<void>(Container, E))) {
      return false;
    }
  }
  return true;
}

void CopyRepValue(const FRepLayoutCmd& Cmd, const void* Container, void* Shadow) {
  const FProperty* Property = Cmd.Property;
  const int32 Size = Property->GetElementSize();
  if (Cmd.bFlat) {
    std::memcpy(Shadow, Property->ContainerPtrToValuePtr<void>(Container), static_cast<std::size_t>(Size * Property->ArrayDim));
    return;
  }
  // These values may own memory, so each destination element must already be constructed, as the
  // FRepShadowState constructor does.
  for (int32 E = 0; E < Property->ArrayDim; ++E) {
    Property->CopySingleValue(static_cast<uint8*>(Shadow) + E * Size, Property->ContainerPtrToValuePtr<void>(Container, E));
  }
}

const FRepLayout& FRepLayout::Get(const UClass* Class) {
  // Built on first use; the lock lets any thread ask.
  static std::mutex Lock;
  // Entries are never removed, and each layout has its own allocation, so a returned reference
  // stays valid while the map grows. The lock is held through the whole build and is not
  // recursive: nothing called from here may call Get again.
  static TMap<const UClass*, std::unique_ptr<FRepLayout>> Cache;
  std::lock_guard Guard(Lock);
  auto It = Cache.find(Class);
  if (It != Cache.end()) return *It->second;
  auto Layout = std::make_unique<FRepLayout>();
  for (FProperty* Property : Class->GetReplicatedProperties()) {
    FRepLayoutCmd Cmd;
    Cmd.Property = Property;
    Cmd.Condition = Property->RepCondition;
    Cmd.NotifyCondition = Property->RepNotifyCondition;
    // Handlers were checked when the class registered.
    Cmd.RepNotify = FindRepNotify(Class, Property);
    if (const auto* Struct = CastField<FStructProperty>(Property)) {
      Cmd.Delta = QD::Net::FindNetDeltaSerializer(Struct->Struct);
      Cmd.bFastArray = Cmd.Delta && Struct->Struct->IsChildOf(FFastArraySerializer::StaticStruct());
    }
    Layout->bAnyDelta |= Cmd.Delta != nullptr;
    if (!Cmd.Delta) {
      Cmd.bSharedBits = IsPlainNetValue(Property);
      // The offset is read directly below, so a property without a usable one falls back to its
      // own compare and copy.
      Cmd.bFlat = IsFlatValue(Property) && Property->GetOffset_ForInternal() >= 0;
      if (Cmd.bFlat) {
        Cmd.Flat = FNetPropertySerializer::GetFlatEncoding(Property);
        Cmd.ObjectOffset = Property->GetOffset_ForInternal();
        Cmd.FlatBytes = Property->GetElementSize() * Property->ArrayDim;
      }
    }
    // The command is not in the list yet, so the size is its index; the first command's header
    // carries 1.
    Cmd.HeaderBits = FBitWriter::PackSmall(static_cast<uint64>(Layout->Cmds.size()) + 1, Cmd.HeaderWord);
    Cmd.bSingleFlat = Cmd.bFlat && Cmd.Flat.Kind != FNetFlatEncoding::None && Property->ArrayDim == 1 && Cmd.HeaderBits > 0;
    Layout->Cmds.push_back(Cmd);
  }
  // The object's words that hold plain values, in order, each with the bytes that are values.
  // A value lies in consecutive words, which take consecutive words of the shadow.
  std::map<int32, uint64> WordMasks;
  for (const FRepLayoutCmd& Cmd : Layout->Cmds) {
    if (!Cmd.bFlat) continue;
    // Marks each byte of the value in the mask of its word: a four-byte value at object offset 20
    // sets bytes 4 to 7 of the word at 16. A new map entry starts with a zero mask.
    for (int32 Byte = Cmd.ObjectOffset; Byte < Cmd.ObjectOffset + Cmd.FlatBytes; ++Byte) {
      uint8 MaskBytes[8] = {};
      uint64& Mask = WordMasks[Byte / 8 * 8];
      std::memcpy(MaskBytes, &Mask, 8);
      MaskBytes[Byte % 8] = 0xFF;
      std::memcpy(&Mask, MaskBytes, 8);
    }
  }
  std::map<int32, int32> WordShadow;
  for (const auto& [ObjectWord, Mask] : WordMasks) {
    // The size is taken before the insertion, which closes the gaps between object words: words
    // 16, 24 and 200 get shadow words 0, 8 and 16.
    const int32 ShadowWord = static_cast<int32>(WordShadow.size()) * 8;
    WordShadow[ObjectWord] = ShadowWord;
    Layout->FlatWords.push_back({ObjectWord, ShadowWord, Mask});
    FRepFlatSpan* Last = Layout->FlatSpans.empty() ? nullptr : &Layout->FlatSpans.back();
    // The gap is measured from the end of the last span. After a span from 16 to 32, a word at 88
    // (gap 56) extends it to 80 bytes, while one at 96 (gap 64) starts a new span.
    if (Last && ObjectWord - (Last->ObjectOffset + Last->Size) < 64) {
      Last->Size = ObjectWord + 8 - Last->ObjectOffset;
    } else {
      Layout->FlatSpans.push_back({ObjectWord, 8});
    }
  }
  // Runs of neighbouring words (in the object, so in the shadow too) are compared sixteen bytes
  // at a time; a run of odd length ends with a chunk over its last two words, the one already
  // compared masked off, and a lone word takes the word before it, masked off, where both the
  // object and the shadow have one.
  const TArray<FRepFlatWord>& Words = Layout->FlatWords;
  for (std::size_t RunStart = 0; RunStart < Words.size();) {
    std::size_t RunEnd = RunStart + 1;
    while (RunEnd < Words.size() && Words[RunEnd].ObjectOffset == Words[RunEnd - 1].ObjectOffset + 8) ++RunEnd;
    const auto AddChunk = [&](const FRepFlatWord& Low, uint64 LowMask, uint64 HighMask) {
      FRepFlatChunk Chunk;
      Chunk.ObjectOffset = Low.ObjectOffset;
      Chunk.ShadowOffset = Low.ShadowOffset;
      Chunk.Mask[0] = LowMask;
      Chunk.Mask[1] = HighMask;
      for (int32 Byte = 0; Byte < 16; ++Byte) {
        if ((Chunk.Mask[Byte / 8] >> (Byte % 8 * 8)) & 0xFF) Chunk.ByteBits |= 1u << Byte;
      }
      Layout->FlatChunks.push_back(Chunk);
    };
    std::size_t I = RunStart;
    for (; I + 1 < RunEnd; I += 2) AddChunk(Words[I], Words[I].Mask, Words[I + 1].Mask);
    if (I < RunEnd) {
      const FRepFlatWord& Last = Words[I];
      // Words left over here mean an odd run. With five words the loop paired 0-1 and 2-3, so this
      // chunk starts at word 3 with that half masked off and checks word 4.
      if (RunEnd - RunStart >= 3) {
        AddChunk(Words[I - 1], 0, Last.Mask);
      } else if (Last.ObjectOffset >= 8 && Last.ShadowOffset >= 8) {
        // The word before in the shadow belongs to another run and need not match the one before
        // in the object, so the zero mask is essential. The offset checks keep both reads from
        // starting before their memory.
        AddChunk({Last.ObjectOffset - 8, Last.ShadowOffset - 8, 0}, 0, Last.Mask);
      } else {
        Layout->SingleWords.push_back(Last);
      }
    }
    RunStart = RunEnd;
  }
  int32 Offset = static_cast<int32>(WordShadow.size()) * 8;
  if (!WordShadow.empty()) Layout->ShadowAlign = 8;
  for (FRepLayoutCmd& Cmd : Layout->Cmds) {
    if (Cmd.Delta) continue;
    if (Cmd.bFlat) {
      // The value keeps its place within the word, which the masked compares rely on: object
      // offset 20, with word 16 stored at shadow word 8, gives 12.
      Cmd.ShadowOffset = WordShadow[Cmd.ObjectOffset / 8 * 8] + Cmd.ObjectOffset % 8;
      continue;
    }
    const FProperty* Property = Cmd.Property;
    // The fallback to 1 keeps AlignUp from dividing by zero.
    const int32 Align = Property->GetMinAlignment() > 0 ? Property->GetMinAlignment() : 1;
    Offset = AlignUp(Offset, Align);
    Cmd.ShadowOffset = Offset;
    Offset += Property->GetElementSize() * Property->ArrayDim;
    if (Align > Layout->ShadowAlign) Layout->ShadowAlign = Align;
  }
  Layout->ShadowSize = AlignUp(Offset, Layout->ShadowAlign);
  // Runs after the offsets are assigned, because the flat commands copy ShadowOffset.
  for (int32 Index = 0; Index < Num(Layout->Cmds); ++Index) {
    const FRepLayoutCmd& Cmd = Layout->Cmds[static_cast<std::size_t>(Index)];
    if (!Cmd.Delta && !Cmd.bFlat) Layout->OtherCmds.push_back(Index);
    if (Cmd.bFlat) Layout->FlatCmds.push_back({Cmd.ObjectOffset, Cmd.ShadowOffset, Cmd.FlatBytes, Index, Cmd.bSharedBits});
  }
  // An actor's owner reference compared as plain bytes.
  if (Class->IsChildOf(AActor::StaticClass())) {
    const FProperty* Owner = AActor::StaticClass()->FindPropertyByName(FName("Owner"));
    // Compares the property itself, not its name, so another property called Owner in a derived
    // class does not count.
    for (const FRepLayoutCmd& Cmd : Layout->Cmds) Layout->bOwnerIsFlat |= Owner && Cmd.Property == Owner && Cmd.bFlat;
  }
  // Sixteen words are the limit, because RepTakeFlatChanges reports changed bytes in two 64-bit
  // masks.
  Layout->bFlatBytesFit = Layout->FlatWords.size() * 8 <= 128;
  if (Layout->bFlatBytesFit) {
    for (FRepFlatCmd& Flat : Layout->FlatCmds) {
      for (int32 Byte = Flat.ShadowOffset; Byte < Flat.ShadowOffset + Flat.Bytes; ++Byte) {
        // Uses the same bit numbering as the result of RepTakeFlatChanges, so an AND of the two
        // tells whether this command changed. Shadow byte 70 is bit 6 of the second word.
        Flat.ShadowBytes[Byte / 64] |= uint64{1} << (Byte % 64);
      }
    }
  }
  return *Cache.insert_or_assign(Class, std::move(Layout)).first.value();
}

FRepShadowState::FRepShadowState(const FRepLayout& InLayout, const UObject* Defaults)
    : Layout(InLayout), Shadow(InLayout.ShadowSize, InLayout.ShadowAlign) {
  uint8* Memory = static_cast<uint8*>(Shadow.Get());
  // The bytes of the plain values' words that are no value compare masked off; zero them all.
  if (Memory && InLayout.ShadowSize > 0) std::memset(Memory, 0, static_cast<std::size_t>(InLayout.ShadowSize));
  // Both arrays have an entry for every command, so a command index works in them without
  // translation.
  DeltaStates.resize(Layout.Cmds.size());
  ForceResend.assign(Layout.Cmds.size(), 0);
  for (std::size_t I = 0; I < Layout.Cmds.size(); ++I) {
    const FRepLayoutCmd& Cmd = Layout.Cmds[I];
    if (Cmd.ShadowOffset == INDEX_NONE) continue;
    for (int32 E = 0; E < Cmd.Property->ArrayDim; ++E) {
      void* Dest = Memory + Cmd.ShadowOffset + E * Cmd.Property->GetElementSize();
      // Must come before the copy, which assigns to an already constructed value. Without Defaults
      // the value stays as initialised here.
      Cmd.Property->InitializeValue(Dest);
      if (Defaults) Cmd.Property->CopySingleValue(Dest, Cmd.Property->ContainerPtrToValuePtr<void>(Defaults, E));
    }
  }
}

// Mirrors the constructor's loop, so every element that was initialised is destroyed once, before
// the buffer member itself goes away.
FRepShadowState::~FRepShadowState() {
  for (const FRepLayoutCmd& Cmd : Layout.Cmds) {
    if (Cmd.ShadowOffset == INDEX_NONE) continue;
    for (int32 E = 0; E < Cmd.Property->ArrayDim; ++E) {
      Cmd.Property->DestroyValue(static_cast<uint8*>(Shadow.Get()) + Cmd.ShadowOffset + E * Cmd.Property->GetElementSize());
    }
  }
}

// Gives null for a delta command, which has no shadow copy. The index is not checked and must be
// within Cmds.
void* FRepShadowState::GetValue(int32 CmdIndex) const {
  const int32 Offset = Layout.Cmds[static_cast<std::size_t>(CmdIndex)].ShadowOffset;
  return Offset == INDEX_NONE ? nullptr : static_cast<uint8*>(Shadow.Get()) + Offset;
}

// True says nothing about delta commands or those in OtherCmds; they need their own checks. Object
// must be of the class the layout was built for, since its memory is read at fixed offsets.
bool FRepShadowState::MatchesFlatRuns(const UObject* Object) const {
  return RepFlatRunsMatch(Layout, Object, static_cast<const uint8*>(Shadow.Get()));
}


// The result is also the index into FRepLayout::Cmds, as Get walks the same list in the same
// order. A null class or a name that is not replicated gives INDEX_NONE.
int32 QD::Net::GetRepIndex(const UClass* Class, FName PropertyName) {
  if (!Class) return INDEX_NONE;
  const TArray<FProperty*>& Props = Class->GetReplicatedProperties();
  for (std::size_t I = 0; I < Props.size(); ++I) {
    if (Props[I]->GetFName() == PropertyName) return static_cast<int32>(I);
  }
  return INDEX_NONE;
}
