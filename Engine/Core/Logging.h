#pragma once
// Log categories with a default and a compiled-in maximum verbosity, printf-style (UE_LOG) and
// "{0}"-style (UE_LOGFMT) messages, and output devices (stderr by default; captures in tests).

#include <functional>
#include <mutex>
#include <string_view>

#include "Core/CoreTypes.h"
#include "Core/Format.h"
#include "Core/Name.h"
#include "Core/String.h"

namespace ELogVerbosity {
enum Type : uint8 {
  NoLogging = 0,
  Fatal,
  Error,
  Warning,
  Display,
  Log,
  Verbose,
  VeryVerbose,
  All = VeryVerbose,
  NumVerbosity,
};
const char* ToString(Type Verbosity);
bool FromString(std::string_view Text, Type& Out);
}  // namespace ELogVerbosity

// Text from outside (names, peer or file text) made safe for one log line: control characters
// (C0, DEL and C1) and bytes that are not valid UTF-8 become "\n", "\r", "\t" or "\xHH", so
// that such text can neither end the line nor steer a terminal. Valid UTF-8 text is kept.
FString EscapeForLog(std::string_view Text);

class FLogCategoryBase {
 public:
  FLogCategoryBase(const char* InName, ELogVerbosity::Type InDefault, ELogVerbosity::Type InCompileTime);
  ~FLogCategoryBase();
  FLogCategoryBase(const FLogCategoryBase&) = delete;
  FLogCategoryBase& operator=(const FLogCategoryBase&) = delete;

  FName GetCategoryName() const { return CategoryName; }
  ELogVerbosity::Type GetVerbosity() const { return Verbosity; }
  ELogVerbosity::Type GetDefaultVerbosity() const { return DefaultVerbosity; }
  ELogVerbosity::Type GetCompileTimeVerbosity() const { return CompileTimeVerbosity; }
  // Run-time changes are clamped to what was compiled in.
  void SetVerbosity(ELogVerbosity::Type InVerbosity);
  void ResetVerbosity() { SetVerbosity(DefaultVerbosity); }
  bool IsSuppressed(ELogVerbosity::Type InVerbosity) const { return InVerbosity > Verbosity; }

 private:
  FName CategoryName;
  ELogVerbosity::Type Verbosity;
  ELogVerbosity::Type DefaultVerbosity;
  ELogVerbosity::Type CompileTimeVerbosity;
};

template <ELogVerbosity::Type Default, ELogVerbosity::Type CompileTime>
class FLogCategory : public FLogCategoryBase {
 public:
  static constexpr ELogVerbosity::Type CompileTimeVerbosity = CompileTime;
  explicit FLogCategory(const char* InName) : FLogCategoryBase(InName, Default, CompileTime) {}
};

// One line of log output as the devices receive it.
struct FLogLine {
  FName Category;
  ELogVerbosity::Type Verbosity = ELogVerbosity::Log;
  FString Message;
};

class FOutputDevice {
 public:
  virtual ~FOutputDevice() = default;
  virtual void Serialize(const FLogLine& Line) = 0;
};

class FLogRouter {
 public:
  static void AddOutputDevice(FOutputDevice* Device);
  static void RemoveOutputDevice(FOutputDevice* Device);
  // The stderr printer is on by default; tests and tools may silence it.
  static void SetConsoleOutputEnabled(bool bEnabled);
  static void Log(const FLogCategoryBase& Category, ELogVerbosity::Type Verbosity, FString&& Message);
  static void LogPrintf(const FLogCategoryBase& Category, ELogVerbosity::Type Verbosity, const char* Format, ...)
      QD_PRINTF_FORMAT(3, 4);
  static FLogCategoryBase* FindCategory(FName Name);
  static void ForEachCategory(const std::function<void(FLogCategoryBase&)>& Visitor);
};

// Collects every line logged while it lives; tests assert on the lines.
class FLogCapture : public FOutputDevice {
 public:
  FLogCapture();
  ~FLogCapture() override;
  void Serialize(const FLogLine& Line) override;

  TArray<FLogLine> GetLines() const;
  bool Contains(std::string_view Message) const;  // exact message
  bool ContainsSubstring(std::string_view Part) const;
  int32 Count(std::string_view Message) const;
  int32 CountAtVerbosity(ELogVerbosity::Type Verbosity) const;
  void Clear();

 private:
  mutable std::mutex Lock;
  TArray<FLogLine> Lines;
};

#define DECLARE_LOG_CATEGORY_EXTERN(CategoryName, DefaultVerbosity, CompileTimeVerbosity)                        \
  extern struct FLogCategory##CategoryName                                                                       \
      : public FLogCategory<ELogVerbosity::DefaultVerbosity, ELogVerbosity::CompileTimeVerbosity> {              \
    FLogCategory##CategoryName() : FLogCategory(#CategoryName) {}                                                \
  } CategoryName;

#define DEFINE_LOG_CATEGORY(CategoryName) FLogCategory##CategoryName CategoryName;

#define DEFINE_LOG_CATEGORY_STATIC(CategoryName, DefaultVerbosity, CompileTimeVerbosity)                         \
  static struct FLogCategory##CategoryName                                                                       \
      : public FLogCategory<ELogVerbosity::DefaultVerbosity, ELogVerbosity::CompileTimeVerbosity> {              \
    FLogCategory##CategoryName() : FLogCategory(#CategoryName) {}                                                \
  } CategoryName;

#define UE_LOG(CategoryName, Verbosity, Format, ...)                                                             \
  do {                                                                                                           \
    if constexpr (ELogVerbosity::Verbosity <= std::decay_t<decltype(CategoryName)>::CompileTimeVerbosity) {      \
      if (!(CategoryName).IsSuppressed(ELogVerbosity::Verbosity)) {                                              \
        ::FLogRouter::LogPrintf(CategoryName, ELogVerbosity::Verbosity, Format, ##__VA_ARGS__);                  \
      }                                                                                                          \
    }                                                                                                            \
  } while (0)

#define UE_LOGFMT(CategoryName, Verbosity, Format, ...)                                                          \
  do {                                                                                                           \
    if constexpr (ELogVerbosity::Verbosity <= std::decay_t<decltype(CategoryName)>::CompileTimeVerbosity) {      \
      if (!(CategoryName).IsSuppressed(ELogVerbosity::Verbosity)) {                                              \
        ::FLogRouter::Log(CategoryName, ELogVerbosity::Verbosity, FString(fmt::format(Format, ##__VA_ARGS__)));  \
      }                                                                                                          \
    }                                                                                                            \
  } while (0)

DECLARE_LOG_CATEGORY_EXTERN(LogTemp, Log, All)
DECLARE_LOG_CATEGORY_EXTERN(LogCore, Log, All)
