#pragma once
// Argument descriptions: created by UQD_ConsoleArgs, refined by chained calls on a typed
// builder and handed to UQD_ConsoleCommandBuilder::Arg, which keeps a duplicate.

#include "Object/Object.h"
#include "QD_ConsoleTypes.h"

class UQD_ConsoleArgumentBuilder : public UObject {
  QD_CLASS(UQD_ConsoleArgumentBuilder, UObject)

  EQD_ConsoleArgumentKind Kind = EQD_ConsoleArgumentKind::Inferred;
  TSubclassOf<UQD_ConsoleValueProvider> ValueProvider;
  TSubclassOf<UQD_ConsoleValueProvider> ExampleProvider;
  FName Dependency;
  bool bOptionalOmitted = false;
  TOptional<FString> DefaultValue;
  TOptional<FQD_ConsoleArgumentRange> Limits;
  TArray<FQD_ConsoleOption> Values;
  TArray<FString> Choices;
  // The value names a file or save slot: only a plain name is accepted (no path separators,
  // no "..", no drive or device prefix), checked wherever the line is parsed.
  bool bPlainName = false;

  // Shared by the typed builders, which take typed values and return themselves.
  void AddChoiceText(const FString& Value, const FString& Label);
  void AddExampleText(const FString& Value, const FString& Label);
  void SetDefaultText(const FString& Value);
  void SetOptionalOmitted();
};

// The text form of typed values in argument descriptions.
namespace QD_ConsoleText {
FString FromInt(int64 Value);
FString FromBool(bool bValue);
// The shortest decimal that reads back as the same double; "inf", "-inf", "nan".
FString FromDouble(double Value);
}  // namespace QD_ConsoleText

// Every typed builder offers the same chain, typed as itself.
template <typename TSelf, typename TValue>
class TQD_ConsoleArgumentChain {
 public:
  TSelf* Choice(const TValue& Value, const FString& Label = FString()) {
    Self()->AddChoiceText(ToText(Value), Label);
    return Self();
  }
  TSelf* Example(const TValue& Value, const FString& Label = FString()) {
    Self()->AddExampleText(ToText(Value), Label);
    return Self();
  }
  TSelf* Default(const TValue& Value) {
    Self()->SetDefaultText(ToText(Value));
    return Self();
  }
  TSelf* OptionalOmitted() {
    Self()->SetOptionalOmitted();
    return Self();
  }
  TSelf* DependsOn(FName Argument) {
    Self()->Dependency = Argument;
    return Self();
  }
  TSelf* Examples(TSubclassOf<UQD_ConsoleValueProvider> Provider) {
    Self()->ExampleProvider = Provider;
    return Self();
  }

 protected:
  TSelf* Self() { return static_cast<TSelf*>(this); }
  static FString ToText(const TValue& Value) {
    if constexpr (std::is_same_v<TValue, bool>) return QD_ConsoleText::FromBool(Value);
    else if constexpr (std::is_same_v<TValue, int64>) return QD_ConsoleText::FromInt(Value);
    else if constexpr (std::is_same_v<TValue, double>) return QD_ConsoleText::FromDouble(Value);
    else return Value;
  }
};

template <typename TSelf>
class TQD_ConsoleRangeChain {
 public:
  TSelf* Range(double Min, double Max) {
    static_cast<TSelf*>(this)->Limits = FQD_ConsoleArgumentRange{Min, Max};
    return static_cast<TSelf*>(this);
  }
};

class UQD_ConsoleStringArgumentBuilder : public UQD_ConsoleArgumentBuilder,
                                         public TQD_ConsoleArgumentChain<UQD_ConsoleStringArgumentBuilder, FString>,
                                         public TQD_ConsoleRangeChain<UQD_ConsoleStringArgumentBuilder> {
  QD_CLASS(UQD_ConsoleStringArgumentBuilder, UQD_ConsoleArgumentBuilder)
  UQD_ConsoleStringArgumentBuilder() { Kind = EQD_ConsoleArgumentKind::String; }
  // Marks the value as a file or slot name (see bPlainName).
  UQD_ConsoleStringArgumentBuilder* PlainName() {
    bPlainName = true;
    return this;
  }
};

class UQD_ConsoleIntArgumentBuilder : public UQD_ConsoleArgumentBuilder,
                                      public TQD_ConsoleArgumentChain<UQD_ConsoleIntArgumentBuilder, int64>,
                                      public TQD_ConsoleRangeChain<UQD_ConsoleIntArgumentBuilder> {
  QD_CLASS(UQD_ConsoleIntArgumentBuilder, UQD_ConsoleArgumentBuilder)
  UQD_ConsoleIntArgumentBuilder() { Kind = EQD_ConsoleArgumentKind::Integer; }
};

class UQD_ConsoleFloatArgumentBuilder : public UQD_ConsoleArgumentBuilder,
                                        public TQD_ConsoleArgumentChain<UQD_ConsoleFloatArgumentBuilder, double>,
                                        public TQD_ConsoleRangeChain<UQD_ConsoleFloatArgumentBuilder> {
  QD_CLASS(UQD_ConsoleFloatArgumentBuilder, UQD_ConsoleArgumentBuilder)
  UQD_ConsoleFloatArgumentBuilder() { Kind = EQD_ConsoleArgumentKind::Number; }
};

class UQD_ConsoleBoolArgumentBuilder : public UQD_ConsoleArgumentBuilder,
                                       public TQD_ConsoleArgumentChain<UQD_ConsoleBoolArgumentBuilder, bool> {
  QD_CLASS(UQD_ConsoleBoolArgumentBuilder, UQD_ConsoleArgumentBuilder)
  UQD_ConsoleBoolArgumentBuilder() { Kind = EQD_ConsoleArgumentKind::Boolean; }
};

// Factory of argument descriptions, each new in the transient package.
class UQD_ConsoleArgs : public UObject {
  QD_CLASS(UQD_ConsoleArgs, UObject)
  static UQD_ConsoleStringArgumentBuilder* String();
  static UQD_ConsoleIntArgumentBuilder* Int();
  static UQD_ConsoleFloatArgumentBuilder* Float();
  static UQD_ConsoleBoolArgumentBuilder* Bool();
  static UQD_ConsoleStringArgumentBuilder* Inferred();
  static UQD_ConsoleStringArgumentBuilder* Custom(TSubclassOf<UQD_ConsoleValueProvider> Provider);
};
