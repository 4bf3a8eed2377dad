// Inside the check (included only by tools/check/; the room offers check.h).
// The check's report: one line per structure record and a summary line, or
// the same as one JSON object; and the exit status it stands for.
#pragma once

#include <string>
#include <vector>

#include "check/check.h"

// What was compared: C's layout in a mode, for a target. The packed report
// is the one of the check before the modes; the abi one names both.
struct CheckedLayout {
  LayoutMode mode = LayoutMode::packed;
  std::string target;
};

// "RESULT "NAME" (C SPELLING) ..." per record and per missing structure, then
// the counts (in the abi mode followed by "; abi layout of TARGET").
std::string formatCheckText(const std::vector<StructCheck>& checks, const CheckedLayout& layout = {});

// {"structures": [...], "counts": {...}} with the details of each record; in
// the abi mode led by "layout": "abi" and "target".
std::string formatCheckJson(const std::vector<StructCheck>& checks, const CheckedLayout& layout = {});

// 0 when every structure is equal or differs only by the model, else 1. With
// allowNotCheckable, records that are not checkable pass, unless there were
// records and none of them could be checked.
int checkStatus(const std::vector<StructCheck>& checks, bool allowNotCheckable);
