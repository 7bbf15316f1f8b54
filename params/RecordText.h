// The one-line text form of a record, as the host shows it: curve values or stop positions in percent.
#pragma once
#include <cstddef>
#include "params/Records.h"

// Writes into buffer of size bytes, always terminated when size > 0; never past the end.
void PrintCurve(const CurveRecord& curve, char* buffer, std::size_t size);
void PrintGradient(const GradientRecord& gradient, char* buffer, std::size_t size);
