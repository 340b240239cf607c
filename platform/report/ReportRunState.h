#pragma once
// What one generation of the pages keeps apart from the design, so that a design can run
// twice and be read against its table while it runs. The layout's own: the engine's callers
// read the values through the elements (TRDBCalc::Value, TRDBText::Text).
#include "platform/core/Decimal.h"

#include <QString>

#include <unordered_map>
#include <vector>

struct TCalcState {
    TDecimal value;
    long long count = 0;
    bool hasValue = false;    // some row gave a number (Min and Max start from it)
};
struct TTextState {
    QString text;         // of the last row laid out
    QString previous;     // for suppressing repeated values
    bool hasPrevious = false;
};
struct TReportRunState {
    std::unordered_map<const void *, int> slot;     // element -> its state, fixed for the run
    std::vector<TCalcState> calcs;
    std::vector<TTextState> texts;
};
