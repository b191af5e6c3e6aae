// vzhost's command line: every command's help names its options and exit
// statuses, a bad option is a usage error, values go either way.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "VzhostFixture.h"
#include "vorazaduz/Version.h"

namespace vz {

namespace {

using vzhtest::Vzhost;

// What each command's help must offer; a new command needs a row here.
const std::map<std::string, std::vector<std::string>> kOptions = {
    {"demo", {}},
    {"device", {"--utf16"}},
    {"fetch", {"-o, --output FILE", "-O, --remote-name", "--keep-partial", "-m, --max-time S",
               "--connect-timeout S", "--buffer BYTES", "--media", "-q, --quiet"}},
    {"fonttables", {"-t, --table TAG"}},
    {"image", {"-f, --format 0|1|2|3", "-o, --output FILE"}},
    {"mp3info", {"-d, --decode"}},
    {"play", {"-o, --output OUT.wav", "-l, --loops N", "--allow-silent", "-q, --quiet"}},
    {"socket", {"-s, --send TEXT", "-e, --expect N", "-t, --timeout S"}},
    {"store", {"--sync", "-f, --file FILE", "-o, --output FILE"}},
    {"tables", {"--text-flag"}},
    {"text", {"-o, --output OUT.png", "--font NAME", "--bold", "--italic", "--size N", "--angle D",
              "--color RRGGBB", "--width W", "--height H"}},
    {"time", {"--offset SECONDS"}},
    {"video", {"--decoders DIR"}},
};

// The first word of each entry after "commands:" up to the blank line (the
// lines of a wrapped summary are indented further).
std::set<std::string> ListedCommands(const std::string& overview) {
  std::set<std::string> names;
  // The 10 skips "commands:" and its newline, so reading starts at the first entry.
  std::istringstream in(overview.substr(overview.find("commands:\n") + 10));
  for (std::string line; std::getline(in, line) && !line.empty();) {
    // An entry is indented by two spaces, so its name starts at index 2. A space there means a
    // wrapped summary line, which names no command.
    if (line.size() < 3 || line[2] == ' ') continue;
    std::istringstream words(line);
    std::string name;
    words >> name;
    names.insert(name);
  }
  return names;
}

TEST(VzhostCommandLine, EveryCommandsHelpNamesItsOptionsAndExitStatuses) {
  vzh::ProcessRun overview = Vzhost({"help"}, false);
  ASSERT_EQ(overview.status, 0);
  std::set<std::string> expected;
  for (const auto& row : kOptions) expected.insert(row.first);
  // Comparing whole sets catches both directions: a command without a row in kOptions and a row
  // without a command.
  EXPECT_EQ(ListedCommands(overview.output), expected) << overview.output;

  for (const auto& row : kOptions) {
    SCOPED_TRACE(row.first);
    vzh::ProcessRun help = Vzhost({row.first, "--help"}, false);  // standard output alone
    EXPECT_EQ(help.status, 0);
    // Position 0 means that the help has to open with the usage line, with nothing printed before
    // it.
    EXPECT_EQ(help.output.find("usage: vzhost " + row.first), 0u) << help.output;
    for (const std::string& option : row.second)
      EXPECT_NE(help.output.find(option), std::string::npos) << option << "\n" << help.output;
    EXPECT_TRUE(vzh::InOrder(help.output, {"exit status:", "\n  0 ", "\n  2 ", "\n  3 "}))
        << help.output;
    // All three ways of asking for help must print the same text, byte for byte.
    EXPECT_EQ(Vzhost({"help", row.first}, false).output, help.output);
    EXPECT_EQ(Vzhost({row.first, "-h"}, false).output, help.output);
  }
}

TEST(VzhostCommandLine, AnUnknownOrIncompleteOptionIsAUsageErrorOnStandardError) {
  for (const auto& row : kOptions) {
    SCOPED_TRACE(row.first);
    // Run once without standard error, where the output must be empty, and once with it, where the
    // message must appear. Together they show which stream the message goes to.
    vzh::ProcessRun quiet = Vzhost({row.first, "--no-such-option"}, false);
    EXPECT_EQ(quiet.status, 2);
    EXPECT_EQ(quiet.output, "");
    vzh::ProcessRun run = Vzhost({row.first, "--no-such-option"});
    EXPECT_NE(run.output.find("vzhost " + row.first + ": unknown option '--no-such-option'"),
              std::string::npos)
        << run.output;
    // An option that takes a value, given last without one.
    for (const std::string& option : row.second) {
      // The last space separates an option from its value. "--bold" has no space, and in "-O,
      // --remote-name" a dash follows it, so both are flags and are skipped.
      size_t space = option.rfind(' ');
      if (space == std::string::npos || option[space + 1] == '-') continue;
      // Takes the long name alone. In "-m, --max-time S" the last "--" is at 4 and the last space
      // at 14, which gives the 10 characters "--max-time".
      std::string name = option.substr(option.rfind("--"), space - option.rfind("--"));
      run = Vzhost({row.first, name});
      EXPECT_EQ(run.status, 2) << name;
      EXPECT_NE(run.output.find("option '" + name + "' needs a value"), std::string::npos)
          << run.output;
    }
  }
}

// The lines of an output without the one that changes from run to run.
std::string WithoutStamp(const std::string& output) {
  std::string kept;
  std::istringstream in(output);
  // Two runs happen at different moments, so their "utc stamp:" lines may differ and would spoil a
  // comparison of the rest. The prefix is 10 characters long.
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, 10, "utc stamp:") != 0) kept += line + "\n";
  return kept;
}

TEST(VzhostCommandLine, ValuesComeAfterASpaceOrAnEqualsSignAndDoubleDashEndsOptions) {
  // The value -3600 starts with a dash but must still be taken as the value of --offset, not as an
  // option. The joined form also puts the option before the operand, so the order must not matter.
  vzh::ProcessRun spaced = Vzhost({"time", "3723000", "--offset", "-3600"}, false);
  vzh::ProcessRun joined = Vzhost({"time", "--offset=-3600", "3723000"}, false);
  ASSERT_EQ(spaced.status, 0);
  ASSERT_EQ(joined.status, 0);
  EXPECT_EQ(WithoutStamp(joined.output), WithoutStamp(spaced.output));
  EXPECT_NE(spaced.output.find("time: 3723000 ms, offset -3600 s"), std::string::npos);

  // As an operand -1000 would look like an option, so "--" has to come before it.
  vzh::ProcessRun negative = Vzhost({"time", "--offset", "0", "--", "-1000"}, false);
  EXPECT_EQ(negative.status, 0);
  EXPECT_NE(negative.output.find("time: -1000 ms, offset 0 s"), std::string::npos) << negative.output;
  // After "--" an option's name is an operand.
  EXPECT_EQ(Vzhost({"time", "--", "5", "--offset"}).status, 2);
}

TEST(VzhostCommandLine, VersionOverviewAndUnknownCommands) {
  vzh::ProcessRun version = Vzhost({"--version"}, false);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, std::string("vzhost ") + VORAZADUZ_VERSION_STRING + "\n");
  EXPECT_EQ(Vzhost({}, false).output, "");  // the overview goes to standard error
  EXPECT_EQ(Vzhost({}).status, 2);
  EXPECT_EQ(Vzhost({"--help"}, false).status, 0);
  EXPECT_EQ(Vzhost({"no-such-command"}).status, 2);
  EXPECT_EQ(Vzhost({"help", "no-such-command"}).status, 2);
}

// "N meaning" for each exit status a help text lists (wrapped lines joined).
std::vector<std::string> HelpStatuses(const std::string& help) {
  std::vector<std::string> statuses;
  // The 13 skips "exit status:" and its newline.
  std::istringstream in(help.substr(help.find("exit status:\n") + 13));
  // Reading goes on to the end of the text, past blank lines, so the status list has to be the
  // last section of a help text; anything after it would be joined to the last status.
  for (std::string line; std::getline(in, line);) {
    size_t text = line.find_first_not_of(' ');
    if (text == std::string::npos) continue;
    // An indent of exactly two spaces starts a new status. For "  2  bad usage" gap is 3 and
    // meaning is 5, which gives "2 bad usage".
    if (text == 2) {
      size_t gap = line.find(' ', text), meaning = line.find_first_not_of(' ', gap);
      statuses.push_back(line.substr(2, gap - 2) + " " + line.substr(meaning));
    } else if (!statuses.empty()) {
      // Any other indent continues the status before it, joined with one space so that wrapping
      // does not affect the comparison.
      statuses.back() += " " + line.substr(text);
    }
  }
  return statuses;
}

// "N meaning" for each row of the README's table that names `command`, or
// every command.
std::vector<std::string> ReadmeStatuses(const std::string& readme, const std::string& command) {
  std::vector<std::string> statuses;
  std::istringstream in(readme);
  for (std::string line; std::getline(in, line);) {
    // A command's statuses are its own rows plus those shared by every command, so both row
    // beginnings are tried on each line.
    for (const std::string& who : {std::string("| every command | "), "| `" + command + "` | "}) {
      if (line.compare(0, who.size(), who) != 0) continue;
      // Drops the row's beginning and the closing " |". From "| `video` | 2 | bad usage |" this
      // leaves "2 | bad usage", which becomes "2 bad usage". Cells padded with extra spaces would
      // not match the help.
      std::string rest = line.substr(who.size(), line.size() - who.size() - 2);
      size_t bar = rest.find(" | ");
      statuses.push_back(rest.substr(0, bar) + " " + rest.substr(bar + 3));
    }
  }
  return statuses;
}

TEST(VzhostCommandLine, TheReadmesExitStatusTableSaysWhatEachHelpSays) {
  std::ifstream in(std::string(VZ_TEST_SOURCE_DIR) + "/../README.md");
  std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Stops here if the README could not be read or its table has changed form, instead of reporting
  // a mismatch for each command.
  ASSERT_NE(readme.find("| every command | 0 |"), std::string::npos);
  for (const auto& row : kOptions) {
    SCOPED_TRACE(row.first);
    std::vector<std::string> help = HelpStatuses(Vzhost({row.first, "--help"}, false).output);
    std::vector<std::string> documented = ReadmeStatuses(readme, row.first);
    // Sorting makes the order of rows irrelevant, while a status listed twice on one side only
    // still fails.
    std::sort(help.begin(), help.end());
    std::sort(documented.begin(), documented.end());
    EXPECT_EQ(documented, help);
  }
}

TEST(VzhostCommandLine, VideoHelpOffersOnlyCodecsThatHaveADecoderLibrary) {
  vzh::ProcessRun help = Vzhost({"video", "--help"}, false);
  EXPECT_NE(help.output.find("2 H.263 (libsorenson.so)"), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("4 VP6 (libon2.so)"), std::string::npos) << help.output;
  // H.264 has no decoder library and a create for it fails, so the help must not offer it.
  EXPECT_EQ(help.output.find("H.264"), std::string::npos) << help.output;
}

}  // namespace

}  // namespace vz
