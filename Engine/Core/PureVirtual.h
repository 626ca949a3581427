#pragma once
// The report of a call to a function a subclass was meant to implement: the base of such a
// function calls this and returns a neutral value, so the program goes on.

// Logs "Pure virtual not implemented (<FunctionName>)" as an error.
void ReportPureVirtualCall(const char* FunctionName);
