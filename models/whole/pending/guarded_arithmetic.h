// Temporary: see relations.h in this folder.
#pragma once
double safeSqrt(double x);
double printVariable(const char* name, double value, double time);
