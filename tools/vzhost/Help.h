#pragma once
// Help texts made from the commands' declarations: the usage line, one
// command's options and exit statuses, and the list of every command.
#include <cstdio>
#include <string>
#include <vector>

#include "vzhost/Command.h"

namespace vzh {

std::string UsageLine(const Command& command);  // "vzhost fetch [OPTIONS] URL"
// The statuses a command's --help lists: its own with the shared ones.
std::vector<ExitStatus> AllStatuses(const Command& command);
void PrintCommandHelp(FILE* out, const Command& command);
void PrintOverview(FILE* out);

}  // namespace vzh
