// A writer killed at a random point while it saves events.json and settings.json over and over
// leaves each file whole, holding the state before the save it cut short or the state that save
// was writing; the next owner of the folder removes the temporary files it left.
#include "model/Settings.hpp"
#include "model/SettingsIO.hpp"
#include "runtime/FileIO.hpp"
#include "runtime/InstanceLock.hpp"
#include "store/EventsFile.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <thread>

using namespace korvane;
using korvane::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Large enough that a save takes a while, so kills land in every step of it.
constexpr int itemsPerState = 300;
constexpr int rounds = 40;

// State n: every raw item of events.json carries n in its id, settings.json has n as its scan
// interval.
std::vector<RawItem> itemsOfState(long long n) {
    std::vector<RawItem> items;
    for (int k = 0; k < itemsPerState; ++k) {
        items.push_back(RawItem{"n" + std::to_string(n) + "-" + std::to_string(k), "news", "News",
                                SourceTier::press, "Acme breach " + std::to_string(k),
                                std::string(400, 'x'), "https://example.com/" + std::to_string(k),
                                utcTime(2026, 7, 23), Meta{{"victim", "Acme"}}});
    }
    return items;
}

Settings settingsOfState(long long n) {
    Settings settings;
    settings.scanIntervalMinutes = n;
    settings.extraFeeds = {"https://example.com/feed.xml"};
    return settings;
}

// Saves state first, first + 1, ... until killed, owning the folder as the app does, and reports
// each state once both files hold it.
[[noreturn]] void saveForever(const fs::path& folder, long long first, int report) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    try {
        const InstanceLock lock(folder);
        for (long long n = first;; ++n) {
            if (!EventsFile::save(folder / "events.json", {}, itemsOfState(n), {}) ||
                !SettingsIO::saveTo(folder, settingsOfState(n)) ||
                ::write(report, &n, sizeof n) != sizeof n) {
                break;
            }
        }
    } catch (...) {
    }
    ::_exit(1);
}

// The state a file holds: absent when the file is missing, -1 when it does not decode to one.
std::optional<long long> eventsState(const fs::path& folder) {
    const fs::path path = folder / "events.json";
    if (!fs::exists(path)) {
        return std::nullopt;
    }
    const auto loaded = EventsFile::load(path);
    if (loaded.problem || loaded.contents.raw.size() != itemsPerState) {
        return -1;
    }
    const std::string& id = loaded.contents.raw.front().id;
    const std::string prefix = id.substr(0, id.find('-') + 1);
    for (const RawItem& item : loaded.contents.raw) {
        if (!item.id.starts_with(prefix)) {
            return -1;
        }
    }
    return std::stoll(prefix.substr(1));
}

std::optional<long long> settingsState(const fs::path& folder) {
    const auto bytes = FileIO::readAll(folder / "settings.json");
    if (!bytes) {
        return std::nullopt;
    }
    try {
        return Settings::fromJson(Json::parse(*bytes)).scanIntervalMinutes;
    } catch (const std::exception&) {
        return -1;
    }
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string text(const std::optional<long long>& state) {
    return state ? std::to_string(*state) : "none";
}

} // namespace

TEST(CrashSafetyTest, aSaveKilledAtAnyPointLeavesThePreviousOrTheNewState) {
    TempDir folder;
    std::mt19937 random(std::random_device{}());
    // State 0, saved here, times one save of both files: the kills then land anywhere in the
    // first few saves of each writer, whatever the speed of the disk and the build.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(EventsFile::save(folder.path() / "events.json", {}, itemsOfState(0), {}));
    ASSERT_TRUE(SettingsIO::saveTo(folder.path(), settingsOfState(0)));
    const auto oneSave = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    std::uniform_int_distribution<long long> delayMicroseconds(0, 6 * oneSave.count());
    std::optional<long long> events = 0;
    std::optional<long long> settings = 0;
    long long next = 1;
    for (int round = 0; round < rounds; ++round) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            ::close(report[0]);
            saveForever(folder.path(), next, report[1]);
        }
        ::close(report[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(writer, SIGKILL);
        int status = 0;
        ::waitpid(writer, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

        std::optional<long long> saved; // the last state both files held
        for (long long n; ::read(report[0], &n, sizeof n) == sizeof n;) {
            saved = n;
        }
        ::close(report[0]);
        const auto check = [&](std::optional<long long>& onDisk, std::optional<long long> now,
                               const char* name) {
            const std::optional<long long> previous = saved ? saved : onDisk;
            const long long cutShort = saved ? *saved + 1 : next;
            EXPECT_TRUE(now == previous || now == cutShort)
                << name << " holds state " << text(now) << ", not " << text(previous) << " or "
                << cutShort << " (round " << round << ")";
            onDisk = now;
        };
        check(events, eventsState(folder.path()), "events.json");
        check(settings, settingsState(folder.path()), "settings.json");
        next = std::max(events.value_or(0), settings.value_or(0)) + 1;
    }

    { const InstanceLock nextOwner(folder.path()); }
    std::set<std::string> expected = {InstanceLock::fileName};
    for (const auto& [state, name] :
         {std::pair{events, "events.json"}, {settings, "settings.json"}}) {
        if (state) {
            expected.insert(name);
        }
    }
    EXPECT_EQ(namesIn(folder.path()), expected);
    EXPECT_EQ(eventsState(folder.path()), events);
    EXPECT_EQ(settingsState(folder.path()), settings);
}
