// The layout pages (sdfdump --html): self-contained HTML pages that draw the
// layouts of definition files, or two files and their diff; the page's markup,
// style and script (html/) with the layouts embedded as JSON.
#pragma once

#include <string>

#include "sdf/sdf_file.h"

// The page of every structure of file; source names the file on the page.
std::string formatLayoutPage(const SdfFile& file, const std::string& source);

// The page of the differences between two files, drawn from both files and
// their diff as JSON (as the diff writes it with --json).
std::string formatDiffPage(const SdfFile& oldFile, const std::string& oldSource, const SdfFile& newFile,
                           const std::string& newSource, const std::string& diffJson);

// JSON text that can stand inside a <script> element: every '<' (which JSON
// only holds inside strings) written as \u003c, so that no "</script" or
// "<!--" can appear in it.
std::string scriptSafeJson(const std::string& json);
