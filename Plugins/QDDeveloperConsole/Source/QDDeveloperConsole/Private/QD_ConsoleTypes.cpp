/*
 * Registers the console's shared enums and structs with the reflection system, by name. There is
 * no logic here: an enum block pairs names with numbers, and a struct block lists the fields that
 * reflection can see. The numbers are written out by hand, so they have to agree with the C++
 * enumerators.
 */
#include "QD_ConsoleTypes.h"

#include "Object/Reflection.h"
#include "Framework/PlayerController.h"
#include "QD_ConsoleValueProvider.h"

QD_IMPLEMENT_ENUM(EQD_ConsoleRoute, QDDeveloperConsole) {
  E.Value("Inferred", 0);
  E.Value("Local", 1);
  E.Value("Server", 2);
  E.Value("HandlerManaged", 3);
}

QD_IMPLEMENT_ENUM(EQD_ConsoleOrigin, QDDeveloperConsole) {
  E.Value("Unreal", 0);
  E.Value("Project", 1);
}

QD_IMPLEMENT_ENUM(EQD_ConsoleArgumentKind, QDDeveloperConsole) {
  E.Value("Inferred", 0);
  E.Value("String", 1);
  E.Value("Integer", 2);
  E.Value("Number", 3);
  E.Value("Boolean", 4);
  E.Value("Custom", 5);
}

// Zero is Resolved, so a zeroed status reads as a good value and not as Unknown.
QD_IMPLEMENT_ENUM(EQD_ConsoleValueStatus, QDDeveloperConsole) {
  E.Value("Resolved", 0);
  E.Value("Unknown", 1);
  E.Value("Missing", 2);
}

// The numbers do not rank severity: Verbose (5) and VeryVerbose (6) come after Fatal (4), so
// levels must not be compared with < or >.
QD_IMPLEMENT_ENUM(EQD_ConsoleOutputLevel, QDDeveloperConsole) {
  E.Value("Log", 0);
  E.Value("Display", 1);
  E.Value("Warning", 2);
  E.Value("Error", 3);
  E.Value("Fatal", 4);
  E.Value("Verbose", 5);
  E.Value("VeryVerbose", 6);
}

QD_IMPLEMENT_STRUCT(FQD_ConsoleAliasOptions, QDDeveloperConsole) {
  QD_PROPERTY(R, Route);
  QD_PROPERTY(R, Value);
}

QD_IMPLEMENT_STRUCT(FQD_ConsoleArgumentRange, QDDeveloperConsole) {
  QD_PROPERTY(R, Minimum);
  QD_PROPERTY(R, Maximum);
}

QD_IMPLEMENT_STRUCT(FQD_ConsoleOption, QDDeveloperConsole) {
  QD_PROPERTY(R, Value);
  QD_PROPERTY(R, Label);
  QD_PROPERTY(R, Detail);
  QD_PROPERTY(R, Icon);
  QD_PROPERTY(R, Provider);
  QD_PROPERTY(R, Identity);
  QD_PROPERTY(R, AssetPath);
  QD_PROPERTY(R, Resolution);
  QD_PROPERTY(R, Destination);
  QD_PROPERTY(R, Status);
  QD_PROPERTY(R, Origin);
  QD_PROPERTY(R, ContextRevision);
}

// MakeValueContext fills this in; DependencyValue is the text of an earlier argument, or that
// argument's default when it was not typed.
QD_IMPLEMENT_STRUCT(FQD_ConsoleValueContext, QDDeveloperConsole) {
  QD_PROPERTY(R, Player);
  QD_PROPERTY(R, Input);
  QD_PROPERTY(R, ParameterClass);
  QD_PROPERTY(R, bRemoteValues);
  QD_PROPERTY(R, DependencyValue);
}

// ValidateArgumentValue replaces the typed text with Value when bValid is set, and reports Error
// otherwise.
QD_IMPLEMENT_STRUCT(FQD_ConsoleValueResult, QDDeveloperConsole) {
  QD_PROPERTY(R, bValid);
  QD_PROPERTY(R, Value);
  QD_PROPERTY(R, Error);
}

QD_IMPLEMENT_STRUCT(FQD_ConsolePreviewRow, QDDeveloperConsole) {
  QD_PROPERTY(R, Label);
  QD_PROPERTY(R, Detail);
  QD_PROPERTY(R, Icon);
  QD_PROPERTY(R, Depth);
}

QD_IMPLEMENT_STRUCT(FQD_ConsoleOutputMessage, QDDeveloperConsole) {
  QD_PROPERTY(R, Text);
  QD_PROPERTY(R, Level);
  QD_PROPERTY(R, Category);
}
