// Inside the check (included only by tools/check/; the room offers sdf_check.h).
// The check's report: one line per structure record and a summary line, or
// the same as one JSON object; and the exit status it stands for.
#pragma once

#include <string>
#include <vector>

#include "check/sdf_check.h"

// "RESULT "NAME" (C SPELLING) ..." per record, then the counts.
std::string formatCheckText(const std::vector<StructCheck>& checks);

// {"structures": [...], "counts": {...}} with the details of each record.
std::string formatCheckJson(const std::vector<StructCheck>& checks);

// 0 when every checked record is equal or differs only by the model, else 1;
// 1 also when there were records and none of them could be checked.
int checkStatus(const std::vector<StructCheck>& checks);
