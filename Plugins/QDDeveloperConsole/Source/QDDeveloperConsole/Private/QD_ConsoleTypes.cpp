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

QD_IMPLEMENT_ENUM(EQD_ConsoleValueStatus, QDDeveloperConsole) {
  E.Value("Resolved", 0);
  E.Value("Unknown", 1);
  E.Value("Missing", 2);
}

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
  R.Property("Route", &FQD_ConsoleAliasOptions::Route);
  R.Property("Value", &FQD_ConsoleAliasOptions::Value);
}

QD_IMPLEMENT_STRUCT(FQD_ConsoleArgumentRange, QDDeveloperConsole) {
  R.Property("Minimum", &FQD_ConsoleArgumentRange::Minimum);
  R.Property("Maximum", &FQD_ConsoleArgumentRange::Maximum);
}

QD_IMPLEMENT_STRUCT(FQD_ConsoleOption, QDDeveloperConsole) {
  R.Property("Value", &FQD_ConsoleOption::Value);
  R.Property("Label", &FQD_ConsoleOption::Label);
  R.Property("Detail", &FQD_ConsoleOption::Detail);
  R.Property("Icon", &FQD_ConsoleOption::Icon);
  R.Property("Provider", &FQD_ConsoleOption::Provider);
  R.Property("Identity", &FQD_ConsoleOption::Identity);
  R.Property("AssetPath", &FQD_ConsoleOption::AssetPath);
  R.Property("Resolution", &FQD_ConsoleOption::Resolution);
  R.Property("Destination", &FQD_ConsoleOption::Destination);
  R.Property("Status", &FQD_ConsoleOption::Status);
  R.Property("Origin", &FQD_ConsoleOption::Origin);
  R.Property("ContextRevision", &FQD_ConsoleOption::ContextRevision);
}

QD_IMPLEMENT_STRUCT(FQD_ConsoleValueContext, QDDeveloperConsole) {
  R.Property("Player", &FQD_ConsoleValueContext::Player);
  R.Property("Input", &FQD_ConsoleValueContext::Input);
  R.Property("ParameterClass", &FQD_ConsoleValueContext::ParameterClass);
  R.Property("bRemoteValues", &FQD_ConsoleValueContext::bRemoteValues);
  R.Property("DependencyValue", &FQD_ConsoleValueContext::DependencyValue);
}

QD_IMPLEMENT_STRUCT(FQD_ConsoleValueResult, QDDeveloperConsole) {
  R.Property("bValid", &FQD_ConsoleValueResult::bValid);
  R.Property("Value", &FQD_ConsoleValueResult::Value);
  R.Property("Error", &FQD_ConsoleValueResult::Error);
}

QD_IMPLEMENT_STRUCT(FQD_ConsolePreviewRow, QDDeveloperConsole) {
  R.Property("Label", &FQD_ConsolePreviewRow::Label);
  R.Property("Detail", &FQD_ConsolePreviewRow::Detail);
  R.Property("Icon", &FQD_ConsolePreviewRow::Icon);
  R.Property("Depth", &FQD_ConsolePreviewRow::Depth);
}

QD_IMPLEMENT_STRUCT(FQD_ConsoleOutputMessage, QDDeveloperConsole) {
  R.Property("Text", &FQD_ConsoleOutputMessage::Text);
  R.Property("Level", &FQD_ConsoleOutputMessage::Level);
  R.Property("Category", &FQD_ConsoleOutputMessage::Category);
}
