// Paths in make rules, as GNU make reads them: the dependency files of
// vx-listing and vx-header are written and read back through these.
#pragma once

#include <string>
#include <vector>

// Why make cannot read path as a name in a rule (a line end, a carriage
// return, a tab, ';' or '=', a backslash at its end); empty when it can.
std::string makeCannotRead(const std::string& path);

// A path as a make rule spells it: a blank, '#' and ':' after a backslash
// (the backslashes before them doubled), '$' as "$$", and as a target '%'
// after a backslash too (it would make a pattern rule).
std::string makeSpelling(const std::string& path, bool asTarget);

// The paths of the prerequisites of a make rule's first target (`TARGET: A
// B\ C ...`, continued lines joined), each read back as makeSpelling wrote it.
std::vector<std::string> rulePrerequisites(const std::string& rule);
