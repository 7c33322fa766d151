/*
 * Tests that InstanceLock lets one owner at a time hold a folder. A second owner is refused with
 * an AlreadyRunningError naming the recorded owner and pid. The lock lasts until its owner is
 * destroyed or its process ends. A symbolic link at the lock file is refused, and only a new owner
 * clears temporary files left by cut-short saves. OwnerProcess holds the lock in a forked child,
 * and two pipes set the order of steps: the child reports once it holds the lock, and closing the
 * release pipe lets it exit.
 */
#include "runtime/InstanceLock.hpp"

#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace korvane;
using korvane::test::TempDir;

namespace {

// A child process that owns the folder until told to exit.
class OwnerProcess {
public:
    // The up pipe carries the child's one "locked" byte to the parent; the down pipe carries
    // nothing, and the child waits on it until the parent closes its write end.
    explicit OwnerProcess(const std::filesystem::path& folder) {
        int up[2];
        int down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) {
            throw std::runtime_error("pipe failed");
        }
        m_pid = ::fork();
        // Child branch: it ends through _exit, so it skips the exit handlers and buffered output
        // it inherited from the test process.
        if (m_pid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            try {
                // If taking the lock throws, the child exits without writing, so the parent's read
                // sees end of file and its constructor throws.
                InstanceLock lock(folder);
                char byte = 1;
                [[maybe_unused]] auto n = ::write(up[1], &byte, 1);
                // Blocks until the parent closes m_release, then read returns 0; _exit skips the
                // lock's destructor, so the kernel drops the lock when the process ends.
                n = ::read(down[0], &byte, 1);
                ::_exit(0);
            } catch (...) {
                ::_exit(1);
            }
        }
        ::close(up[1]);
        ::close(down[0]);
        m_release = down[1];
        char byte = 0;
        // The parent closed its own write end of the up pipe first, so this read returns 0 rather
        // than hanging if the child dies before writing.
        if (::read(up[0], &byte, 1) != 1) {
            throw std::runtime_error("the owner process did not take the lock");
        }
        ::close(up[0]);
    }
    ~OwnerProcess() { exit(); }

    pid_t pid() const { return m_pid; }
    // Idempotent: m_release is reset to -1, so the destructor after an explicit exit() neither
    // closes nor waits again; waitpid returns only once the child has ended and the lock is gone.
    void exit() {
        if (m_release >= 0) {
            ::close(m_release);
            m_release = -1;
            ::waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
    // Parent's write end of the down pipe; -1 once released.
    int m_release = -1;
};

} // namespace

TEST(InstanceLockTest, aSecondOwnerIsRefusedWithTheFirstOwnersPid) {
    TempDir folder;
    OwnerProcess owner(folder.path());
    try {
        // The first owner took the lock with no name, so the refusal names the default
        // "KorvaneDock".
        InstanceLock second(folder.path());
        FAIL() << "the second owner got the lock";
    } catch (const AlreadyRunningError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "KorvaneDock is already running (pid " + std::to_string(owner.pid()) + ")");
        EXPECT_EQ(error.owner, owner.pid());
    }
    // The kernel releases the lock with the owner.
    owner.exit();
    // Once the owning process has ended, the lock file it left behind does not block a new owner.
    EXPECT_NO_THROW(InstanceLock{folder.path()});
}

// The refusal names whoever owns the folder; a lock file of an older version (the pid alone) or
// one with an unusable name still refuses, without naming anyone.
TEST(InstanceLockTest, aRefusalNamesTheOwnerTheLockFileRecords) {
    TempDir folder;
    // The owner stays held for the whole test while the lock file's contents are rewritten under
    // it.
    const InstanceLock owner(folder.path(), "korvane watch");
    const std::string pid = std::to_string(::getpid());
    const auto refusal = [&] {
        try {
            InstanceLock second(folder.path());
        } catch (const AlreadyRunningError& error) {
            return std::string(error.what());
        }
        // Reached only when no refusal is thrown, so a missing refusal shows up as a mismatched
        // message.
        return std::string("not refused");
    };
    EXPECT_EQ(refusal(), "korvane watch is already running (pid " + pid + ")");

    struct Case {
        std::string contents;
        std::string message;
    };
    // A pid alone, or a name containing a tab, gives the generic message with the pid; an empty
    // file gives no pid; a first line that is not a number still lets the name through, without a
    // pid.
    const std::vector<Case> cases = {
        {pid + "\n", "Another KorvaneDock process is running (pid " + pid + ")"},
        {pid + "\nkorvane\tscan\n", "Another KorvaneDock process is running (pid " + pid + ")"},
        {"", "Another KorvaneDock process is running"},
        {"x\nKorvaneDock\n", "KorvaneDock is already running"},
    };
    for (const auto& c : cases) {
        // Truncating and rewriting the file does not release the held lock, and each refusal reads
        // the file again.
        std::ofstream(folder.path() / InstanceLock::fileName, std::ios::trunc) << c.contents;
        EXPECT_EQ(refusal(), c.message) << c.contents;
    }
}

TEST(InstanceLockTest, theLockIsHeldUntilItsOwnerIsDestroyed) {
    TempDir folder;
    {
        InstanceLock first(folder.path());
        // Even within one process, a second lock on the same folder is refused while the first
        // exists.
        EXPECT_THROW(InstanceLock{folder.path()}, AlreadyRunningError);
    }
    EXPECT_NO_THROW(InstanceLock{folder.path()});
}

TEST(InstanceLockTest, aFolderThatCannotHoldTheLockFileIsAnError) {
    TempDir folder;
    // The lock does not create a missing folder; the failure is a system_error, not a refusal.
    EXPECT_THROW(InstanceLock{folder.path() / "missing"}, std::system_error);
}

TEST(InstanceLockTest, aLinkPlantedAtTheLockFileIsRefusedAndItsTargetLeftAlone) {
    TempDir folder;
    folder.write("precious.txt", "precious");
    // Covers a link to an existing file and a dangling link.
    for (const auto& target : {folder.path() / "precious.txt", folder.path() / "absent.txt"}) {
        const auto lockFile = folder.path() / InstanceLock::fileName;
        // Removes the previous iteration's link before planting the next.
        std::filesystem::remove(lockFile);
        std::filesystem::create_symlink(target, lockFile);
        try {
            InstanceLock lock(folder.path());
            FAIL() << "the link was followed";
        } catch (const UnsafeLockFileError& error) {
            EXPECT_EQ(std::string(error.what()), "Refusing to use " + lockFile.string() +
                                                     ": it is a symbolic link. Remove it and "
                                                     "try again.");
        }
    }
    // The refusal neither wrote through the link nor created the dangling link's target.
    EXPECT_EQ(test::readFile(folder.path() / "precious.txt"), "precious");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "absent.txt"));
}

TEST(InstanceLockTest, aNewOwnerRemovesOnlyTheTemporaryFilesOfSavesCutShort) {
    TempDir folder;
    // A stale name is events.json or settings.json, then ".tmp-", then exactly ten lowercase
    // letters or digits.
    const std::vector<std::string> stale = {"events.json.tmp-a1b2c3d4e5",
                                            "settings.json.tmp-zz09az09az"};
    const std::vector<std::string> kept = {
        "events.json",
        "settings.json",
        "events.json.tmp-a1b2c3d4e",   // one character short
        "events.json.tmp-A1B2C3D4E5",  // not our alphabet
        "events.json.tmp-a1b2c3d4e5f", // one character more
        "notes.json.tmp-a1b2c3d4e5",   // a file we never write
        "events.json.tmp-a1b2c3d4e5~", // an editor's backup
    };
    const auto create = [&] {
        for (const auto& name : stale) {
            folder.write(name, "{\"events\": [");
        }
    };
    for (const auto& name : kept) {
        folder.write(name, "kept");
    }
    // A folder and a link of the same form are not files a save leaves.
    std::filesystem::create_directory(folder.path() / "events.json.tmp-0000000000");
    std::filesystem::create_symlink(folder.path() / "events.json",
                                    folder.path() / "settings.json.tmp-1111111111");

    create();
    {
        // The child's lock removes the stale files created just before it.
        OwnerProcess owner(folder.path());
        for (const auto& name : stale) {
            EXPECT_FALSE(std::filesystem::exists(folder.path() / name)) << name;
        }
        // Saves of the owner in progress; a refused owner leaves them alone.
        create();
        EXPECT_THROW(InstanceLock{folder.path()}, AlreadyRunningError);
        for (const auto& name : stale) {
            EXPECT_TRUE(std::filesystem::exists(folder.path() / name)) << name;
        }
    }
    // With the child gone, this new owner clears the stale files again and leaves every kept file,
    // the folder and the link untouched.
    InstanceLock lock(folder.path());
    for (const auto& name : stale) {
        EXPECT_FALSE(std::filesystem::exists(folder.path() / name)) << name;
    }
    for (const auto& name : kept) {
        EXPECT_EQ(test::readFile(folder.path() / name), "kept") << name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "events.json.tmp-0000000000"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "settings.json.tmp-1111111111"));
}
