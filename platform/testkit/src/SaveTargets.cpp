#include "testkit/SaveTargets.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace kel::testkit
{

bool MakeFifo(const fs::path& path)
{
    return ::mkfifo(path.c_str(), 0644) == 0;
}

bool MakeDevice(const fs::path& path)
{
    if (::mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0)
        return true;
    // Only a process that may not make a node gets the link: it cannot replace /dev/null either.
    std::error_code ec;
    fs::create_symlink("/dev/null", path, ec);
    return !ec;
}

namespace
{

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Status
{
    bool exists = false;
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

Status StatusOf(const fs::path& path, bool follow)
{
    struct stat st;
    Status s;
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0)
        s = {true, st.st_mode, st.st_uid, st.st_gid};
    return s;
}

// Temporary files of saves anywhere under `folder`.
std::vector<std::string> Leftovers(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find(".~") != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

} // namespace

void ExpectSavesFollowLinksAndRefuseOddFiles(const fs::path& folder, const std::string& extension,
                                             const SaveAttempt& save, const std::string& old)
{
    const bool root = ::geteuid() == 0;
    fs::create_directories(folder / "real");
    fs::create_directories(folder / "new");

    // A file that is followed to: mode 0640, owned by someone else where the process may say so.
    const auto target = [&](const std::string& name)
    {
        const fs::path file = folder / "real" / (name + extension);
        std::ofstream(file, std::ios::binary) << old;
        fs::permissions(file, fs::perms(0640));
        if (root)
        {
            EXPECT_EQ(::chown(file.c_str(), 4321, 4322), 0);
        }
        return file;
    };
    const auto followed = [&](const std::string& place, const fs::path& given, const fs::path& file)
    {
        SCOPED_TRACE(place);
        const fs::path link = fs::read_symlink(given);
        EXPECT_EQ(save(given.string()), "") << "the save through " << place << " failed";
        ASSERT_TRUE(fs::is_symlink(given)) << "the link was replaced";
        EXPECT_EQ(fs::read_symlink(given), link);
        const std::string now = Read(file);
        EXPECT_NE(now, old) << "the file the link names was not written";
        EXPECT_FALSE(now.empty());
        const Status s = StatusOf(file, false);
        ASSERT_TRUE(S_ISREG(s.mode));
        EXPECT_EQ(s.mode & 07777, 0640u) << std::oct << (s.mode & 07777);
        if (root)
        {
            EXPECT_EQ(s.uid, 4321u);
            EXPECT_EQ(s.gid, 4322u);
        }
    };

    // A link to a file in another folder.
    const fs::path linked = target("linked");
    fs::create_symlink(fs::path("real") / ("linked" + extension), folder / ("link" + extension));
    followed("a link", folder / ("link" + extension), linked);

    // A relative link to an absolute link to the file.
    const fs::path chained = target("chained");
    fs::create_symlink(chained, folder / "real" / ("absolute" + extension));
    fs::create_symlink(fs::path("real") / ("absolute" + extension), folder / ("chain" + extension));
    followed("a chain of links", folder / ("chain" + extension), chained);

    // A dangling link: the file it names is made.
    {
        SCOPED_TRACE("a dangling link");
        const fs::path given = folder / ("dangling" + extension);
        const fs::path made = folder / "new" / ("made" + extension);
        fs::create_symlink(fs::path("new") / ("made" + extension), given);
        EXPECT_EQ(save(given.string()), "");
        EXPECT_TRUE(fs::is_symlink(given)) << "the link was replaced";
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(made))) << "the file the link names was not made";
        EXPECT_FALSE(Read(made).empty());
    }

    // A read-only file.
    {
        SCOPED_TRACE("a read-only file");
        const fs::path given = folder / ("readonly" + extension);
        std::ofstream(given, std::ios::binary) << old;
        fs::permissions(given, fs::perms(0444));
        EXPECT_NE(save(given.string()), "") << "a read-only file was written";
        EXPECT_EQ(Read(given), old);
        EXPECT_EQ(StatusOf(given, false).mode & 07777, 0444u);
    }

    // A folder, a pipe and a device: refused with a message that says which, the thing untouched.
    struct Odd
    {
        const char* name;
        const char* word;
        std::function<bool(const fs::path&)> make;
        mode_t type;
    };
    const Odd odds[] = {
        {"folder", "folder", [](const fs::path& p) { return fs::create_directory(p); }, S_IFDIR},
        {"pipe", "pipe", MakeFifo, S_IFIFO},
        {"device", "device", MakeDevice, S_IFCHR},
    };
    for (const Odd& odd : odds)
    {
        SCOPED_TRACE(std::string("a ") + odd.name);
        const fs::path given = folder / (odd.name + extension);
        ASSERT_TRUE(odd.make(given));
        const Status before = StatusOf(given, false);
        const std::string shown = save(given.string());
        EXPECT_NE(shown.find(odd.word), std::string::npos)
            << "the message does not say it is a " << odd.word << ": \"" << shown << "\"";
        const Status after = StatusOf(given, false);
        EXPECT_EQ(after.mode, before.mode) << "the " << odd.name << " was replaced";
        EXPECT_EQ(StatusOf(given, true).mode & S_IFMT, odd.type);
    }
    EXPECT_TRUE(fs::is_empty(folder / ("folder" + extension))) << "something was written into the folder";
    EXPECT_EQ(Leftovers(folder), std::vector<std::string>{}) << "a save left its temporary file";
}

} // namespace kel::testkit
