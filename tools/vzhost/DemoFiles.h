#pragma once
// The one folder a demo run writes every file into (VZ_DEMO_DIR, made when
// missing, else one fresh temporary folder), and the files it wrote.
#include <string>
#include <vector>

namespace vzh {

// The folder, made on first use; empty when it cannot be made.
std::string DemoFolder();
// The path of `name` in the folder, remembered for the closing list; empty
// when there is no folder.
std::string DemoFile(const std::string& name);
// The remembered files that exist, in the order they were asked for.
std::vector<std::string> DemoFilesWritten();

}  // namespace vzh
