/*
 * Sends each log line to standard error and to the registered output devices, and keeps a list of
 * categories to find by name. Categories join the shared state in their constructors and leave it
 * in their destructors; devices come and go through the router, under the same lock. Formatted
 * calls build their text first and then take the path of a ready message. A capture is a device
 * that stores its lines for counting and searching.
 */
#include "Core/Logging.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

DEFINE_LOG_CATEGORY(LogTemp)
DEFINE_LOG_CATEGORY(LogCore)

namespace {
struct FLogState {
  // Recursive because Log holds it while calling devices: one that logs, or adds or removes a
  // device, takes it again on the same thread.
  std::recursive_mutex Lock;
  std::vector<FOutputDevice*> Devices;
  std::vector<FLogCategoryBase*> Categories;
  bool bConsole = true;

  // Built on first use, so a category that is a global in another source file can register during
  // static initialisation, whatever the order.
  static FLogState& Get() {
    static FLogState State;
    return State;
  }
};
}  // namespace

namespace ELogVerbosity {
const char* ToString(Type Verbosity) {
  switch (Verbosity) {
    case NoLogging: return "NoLogging";
    case Fatal: return "Fatal";
    case Error: return "Error";
    case Warning: return "Warning";
    case Display: return "Display";
    case Log: return "Log";
    case Verbose: return "Verbose";
    case VeryVerbose: return "VeryVerbose";
    default: return "Unknown";
  }
}

// The loop tries the names ToString gives, so the two stay in step. Out is left untouched when
// nothing matches.
bool FromString(std::string_view Text, Type& Out) {
  for (uint8 V = NoLogging; V < NumVerbosity; ++V) {
    if (QD::Ascii::Equals(Text, ToString(static_cast<Type>(V)))) {
      Out = static_cast<Type>(V);
      return true;
    }
  }
  if (QD::Ascii::Equals(Text, "All")) {
    Out = All;
    return true;
  }
  return false;
}
}  // namespace ELogVerbosity

// The starting verbosity is capped by the compile-time limit, while DefaultVerbosity keeps the
// value asked for.
FLogCategoryBase::FLogCategoryBase(const char* InName, ELogVerbosity::Type InDefault,
                                   ELogVerbosity::Type InCompileTime)
    : CategoryName(InName),
      Verbosity(std::min(InDefault, InCompileTime)),
      DefaultVerbosity(InDefault),
      CompileTimeVerbosity(InCompileTime) {
  FLogState& S = FLogState::Get();
  std::lock_guard Guard(S.Lock);
  S.Categories.push_back(this);
}

FLogCategoryBase::~FLogCategoryBase() {
  FLogState& S = FLogState::Get();
  std::lock_guard Guard(S.Lock);
  std::erase(S.Categories, this);
}

void FLogCategoryBase::SetVerbosity(ELogVerbosity::Type InVerbosity) {
  Verbosity = std::min(InVerbosity, CompileTimeVerbosity);
}

void FLogRouter::AddOutputDevice(FOutputDevice* Device) {
  FLogState& S = FLogState::Get();
  std::lock_guard Guard(S.Lock);
  S.Devices.push_back(Device);
}

// Log delivers under the same lock, so this waits for a line in progress on another thread. The
// list does not own its devices.
void FLogRouter::RemoveOutputDevice(FOutputDevice* Device) {
  FLogState& S = FLogState::Get();
  std::lock_guard Guard(S.Lock);
  std::erase(S.Devices, Device);
}

void FLogRouter::SetConsoleOutputEnabled(bool bEnabled) {
  FLogState& S = FLogState::Get();
  std::lock_guard Guard(S.Lock);
  S.bConsole = bEnabled;
}

// Does not compare Verbosity with the category's setting. Devices run under the lock, so lines
// from several threads reach them one at a time.
void FLogRouter::Log(const FLogCategoryBase& Category, ELogVerbosity::Type Verbosity, FString&& Message) {
  FLogLine Line{Category.GetCategoryName(), Verbosity, std::move(Message)};
  FLogState& S = FLogState::Get();
  {
    std::lock_guard Guard(S.Lock);
    if (S.bConsole) {
      const FString Cat = Line.Category.ToString();
      if (Verbosity == ELogVerbosity::Log) {
        std::fprintf(stderr, "%s: %s\n", Cat.c_str(), Line.Message.c_str());
      } else {
        std::fprintf(stderr, "%s: %s: %s\n", Cat.c_str(), ELogVerbosity::ToString(Verbosity), Line.Message.c_str());
      }
    }
    // Devices may add or remove devices while serialising; iterate over a copy, on the stack
    // when it fits, so that a line costs no allocation for the copy.
    constexpr std::size_t InlineDevices = 16;
    if (S.Devices.size() <= InlineDevices) {
      FOutputDevice* Devices[InlineDevices];
      // Taken before the first call, since S.Devices may change size during the loop.
      const std::size_t Count = S.Devices.size();
      std::copy(S.Devices.begin(), S.Devices.end(), Devices);
      for (std::size_t Index = 0; Index < Count; ++Index) Devices[Index]->Serialize(Line);
    } else {
      const std::vector<FOutputDevice*> Devices = S.Devices;
      for (FOutputDevice* Device : Devices) Device->Serialize(Line);
    }
  }
  // Comes after delivery, so the console and the devices have had the fatal line before the
  // process ends.
  if (Verbosity == ELogVerbosity::Fatal) {
    std::fflush(stderr);
    std::abort();
  }
}

void FLogRouter::LogPrintf(const FLogCategoryBase& Category, ELogVerbosity::Type Verbosity, const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  FString Message = FString::VPrintf(Format, Args);
  va_end(Args);
  Log(Category, Verbosity, std::move(Message));
}

// Of two categories with one name, the first registered is found.
FLogCategoryBase* FLogRouter::FindCategory(FName Name) {
  FLogState& S = FLogState::Get();
  std::lock_guard Guard(S.Lock);
  for (FLogCategoryBase* C : S.Categories) {
    if (C->GetCategoryName() == Name) return C;
  }
  return nullptr;
}

// The visitor runs under the lock and must not create or destroy a category, which would change
// the list being walked.
void FLogRouter::ForEachCategory(const std::function<void(FLogCategoryBase&)>& Visitor) {
  FLogState& S = FLogState::Get();
  std::lock_guard Guard(S.Lock);
  for (FLogCategoryBase* C : S.Categories) Visitor(*C);
}

FLogCapture::FLogCapture() { FLogRouter::AddOutputDevice(this); }
FLogCapture::~FLogCapture() { FLogRouter::RemoveOutputDevice(this); }

void FLogCapture::Serialize(const FLogLine& Line) {
  std::lock_guard Guard(Lock);
  Lines.push_back(Line);
}

TArray<FLogLine> FLogCapture::GetLines() const {
  std::lock_guard Guard(Lock);
  return Lines;
}

bool FLogCapture::Contains(std::string_view Message) const { return Count(Message) > 0; }

bool FLogCapture::ContainsSubstring(std::string_view Part) const {
  std::lock_guard Guard(Lock);
  for (const FLogLine& L : Lines) {
    if (L.Message.find(Part) != std::string::npos) return true;
  }
  return false;
}

int32 FLogCapture::Count(std::string_view Message) const {
  std::lock_guard Guard(Lock);
  int32 N = 0;
  for (const FLogLine& L : Lines) {
    if (std::string_view(L.Message) == Message) ++N;
  }
  return N;
}

int32 FLogCapture::CountAtVerbosity(ELogVerbosity::Type Verbosity) const {
  std::lock_guard Guard(Lock);
  int32 N = 0;
  for (const FLogLine& L : Lines) {
    if (L.Verbosity == Verbosity) ++N;
  }
  return N;
}

void FLogCapture::Clear() {
  std::lock_guard Guard(Lock);
  Lines.clear();
}

// Bypasses the router, so the message appears even with console output disabled, but devices do
// not get it.
void QD_CheckFailed(const char* Expr, const char* File, int Line) {
  std::fprintf(stderr, "Assertion failed: %s at %s:%d\n", Expr, File, Line);
  std::fflush(stderr);
  std::abort();
}

bool QD_Ensure(bool bValue, const char* Expr, const char* File, int Line) {
  if (!bValue) {
    UE_LOG(LogCore, Error, "Ensure condition failed: %s at %s:%d", Expr, File, Line);
  }
  return bValue;
}

namespace {
// The length of the valid UTF-8 sequence at Text[Index] of a character a terminal shows as
// text (U+00A0 and above); 0 for anything else (a C1 control, an overlong form, a surrogate, a
// stray or cut byte).
std::size_t PrintableUtf8Length(std::string_view Text, std::size_t Index) {
  const auto Lead = static_cast<uint8>(Text[Index]);
  // Leads above 0xF4 come out as 3 here and are turned away on the next line.
  const std::size_t Length = Lead >= 0xF0 && Lead <= 0xF4 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC2 && Lead < 0xE0 ? 2 : 0;
  if (Length == 0 || Lead > 0xF4 || Index + Length > Text.size()) return 0;
  // Keeps the lead's payload bits: five, four or three for lengths 2, 3 and 4. For E2 82 AC this
  // gives 2, then the loop makes 0x82 and 0x20AC.
  uint32 CodePoint = Lead & (0x7F >> Length);
  for (std::size_t Next = 1; Next < Length; ++Next) {
    const auto Byte = static_cast<uint8>(Text[Index + Next]);
    if ((Byte & 0xC0) != 0x80) return 0;
    CodePoint = (CodePoint << 6) | (Byte & 0x3F);
  }
  // Indexed by length, to reject overlong forms: E0 80 AF decodes to 0x2F, below the 0x800 that
  // three bytes require.
  static constexpr uint32 Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (CodePoint < Smallest[Length] || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF)) return 0;
  return CodePoint >= 0xA0 ? Length : 0;
}
}  // namespace

// The result holds no raw control characters. A rejected sequence is escaped byte by byte: C2 85
// (U+0085) becomes \xC2\x85. A backslash passes unchanged, so the result cannot be decoded back
// exactly.
FString EscapeForLog(std::string_view Text) {
  FString Out;
  Out.reserve(Text.size());
  static constexpr char Hex[] = "0123456789ABCDEF";
  for (std::size_t Index = 0; Index < Text.size(); ++Index) {
    const char C = Text[Index];
    const auto Byte = static_cast<uint8>(C);
    if (Byte >= 0x20 && Byte < 0x7F) {
      Out += C;
    } else if (const std::size_t Length = Byte >= 0x80 ? PrintableUtf8Length(Text, Index) : 0; Length > 0) {
      Out.append(Text.substr(Index, Length));
      // The loop's own increment adds the last byte.
      Index += Length - 1;
    } else if (C == '\n') {
      Out += "\\n";
    } else if (C == '\r') {
      Out += "\\r";
    } else if (C == '\t') {
      Out += "\\t";
    } else {
      Out += "\\x";
      Out += Hex[Byte >> 4];
      Out += Hex[Byte & 0xF];
    }
  }
  return Out;
}
