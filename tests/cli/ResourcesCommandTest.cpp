/*
 * Runs the resources command in-process against bundles written into a temporary folder and checks
 * its exit code and both output streams. runResources gives each run fresh string streams and a
 * clock fixed at the zero time point, and only the bundle folder comes from the test. writeBundle
 * supplies the rule set and two entity files, so the counts printed depend on that rule set and on
 * how the command treats an unparsable file.
 */
#include "Cli.hpp"

#include "model/JsonRead.hpp"
#include "runtime/Clock.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>
#include <sstream>

using namespace korvane;
using korvane::test::TempDir;
namespace fs = std::filesystem;

namespace {

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// Builds a context from the two streams and clock and overrides only its bundle path; exit code,
// out and err are returned together so each test can check all three.
Outcome runResources(const fs::path& bundle) {
    std::ostringstream out;
    std::ostringstream err;
    ManualClock clock{TimePoint{}};
    CliContext context{out, err, clock};
    context.environment.bundle = bundle.string();
    const int exitCode = runCli({"resources"}, context);
    return {exitCode, out.str(), err.str()};
}

// A bundle with the given rule set and two entity files, one of them broken.
fs::path writeBundle(const TempDir& dir, const std::string& rules) {
    dir.write("Korvane_KorvaneCore.bundle/Resources/config/rules.json", rules);
    dir.write("Korvane_KorvaneCore.bundle/Resources/entities/a.json",
              R"({"category": "bank", "country": "AU",
                  "entities": [{"name": "Acme Bank"}, {"name": "Initech"}]})");
    // This broken file is still counted under "Entity files: 2"; it adds nothing to "Entities: 2",
    // which both come from a.json.
    dir.write("Korvane_KorvaneCore.bundle/Resources/entities/b.json", "not json");
    return dir.path() / "Korvane_KorvaneCore.bundle";
}

} // namespace

TEST(ResourcesCommandTest, printsTheBundleAndWhatItHolds) {
    TempDir dir;
    const fs::path bundle = writeBundle(dir, test::readFile(test::fixture("rules/valid.json")));
    const Outcome run = runResources(bundle);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Nine event types and two floors come from the fixture rule set, not from anything written
    // here.
    EXPECT_EQ(run.out, "Bundle: " + bundle.string() +
                           "\nEvent types: 9\nFloors: 2\nEntity files: 2\nEntities: 2\n");
    EXPECT_EQ(run.err, "");
}

TEST(ResourcesCommandTest, missingBundleExitsWithItsMessage) {
    // The path does not exist, so the command fails before reading any rules and prints nothing on
    // standard output.
    const Outcome run = runResources("/nonexistent");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "unable to find bundle named Korvane_KorvaneCore\n");
    EXPECT_EQ(run.out, "");
}

TEST(ResourcesCommandTest, invalidRuleSetExitsWithItsMessage) {
    Json rules = Json::parse(test::readFile(test::fixture("rules/valid.json")));
    // Dropping one required key is enough for the whole rule set to be refused with the fixed
    // message.
    rules.erase("cvssPoints");
    TempDir dir;
    const Outcome run = runResources(writeBundle(dir, rules.dump()));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Korvane: rules.json missing or invalid in resource bundle\n");
    EXPECT_EQ(run.out, "");
}
