// The folder walker against find: the same files, in the same order, under the same names; what
// is not hashed reported by kind in its place; a folder read only when the walk gets there; and
// names below the folder that holds everything given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "file_trees.h"
#include "scratch_folder.h"
#include "tree_walk.h"
#include "visible_text.h"

namespace checksums {
namespace {

namespace fs = std::filesystem;
using testsupport::MakeTree;
using testsupport::ScratchFolder;
using testsupport::TreeCase;
using testsupport::TreeNode;

// What `find ARGUMENT -type f -print0 | LC_ALL=C sort -z` run in `folder` gives.
std::vector<std::string> FoundByFind(const fs::path& folder, const std::string& argument) {
    // The single quotes keep the folder and the argument one word each, so neither may hold a
    // single quote itself. Messages of find are thrown away: a folder it cannot read is just
    // absent from the list. Names end in NUL rather than newline, because a file name may contain
    // a newline, and the C locale sorts them by bytes.
    const std::string command = "cd '" + folder.string() + "' && find '" + argument +
                                "' -type f -print0 2>/dev/null | LC_ALL=C sort -z";
    // If the shell cannot be started the list stays empty, so a comparison with a walk that gave
    // files fails.
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (pipe != nullptr) {
        char block[4096];
        for (std::size_t got; (got = fread(block, 1, sizeof block, pipe)) > 0;) {
            out.append(block, got);
        }
        pclose(pipe);
    }
    std::vector<std::string> found;
    // Each name runs up to its NUL: "a\0b\0" gives "a" from 0 to 1, then "b" from 2 to 3, and the
    // search from 4 finds nothing and ends. Empty output gives an empty list, not one empty name.
    for (std::size_t from = 0, end; (end = out.find('\0', from)) != std::string::npos;
         from = end + 1) {
        found.push_back(out.substr(from, end - from));
    }
    return found;
}

// One whole walk, split by whether an entry is a file. Each list keeps the walk's order, but how
// files and other entries were interleaved is lost. `errors` runs parallel to `others`: the same
// index means the same entry.
struct Walked {
    std::vector<std::string> files;
    std::vector<std::pair<WalkEntryKind, std::string>> others;
    std::vector<int> errors;  // of the others
};

// Runs a walk to its end and sorts its entries into the two lists. Tests that need an entry's
// `argument` or `below`, or that act between two entries, drive TreeWalk themselves.
Walked Walk(std::vector<std::string> arguments) {
    TreeWalk walk(std::move(arguments));
    Walked walked;
    for (WalkEntry entry; walk.Next(entry);) {
        if (entry.kind == WalkEntryKind::File) {
            walked.files.push_back(entry.path);
        } else {
            walked.others.emplace_back(entry.kind, entry.path);
            walked.errors.push_back(entry.error);
        }
    }
    return walked;
}

// Runs the test's body in `folder` as the current one, and goes back after.
class InFolder {
public:
    // The old folder is recorded in the initialiser, before the body changes it; the change holds
    // for the whole process, not just this object.
    explicit InFolder(const fs::path& folder) : before_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~InFolder() { fs::current_path(before_); }
    // A copy would change the current folder back a second time, when it is destroyed.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path before_;
};

// Runs `body` in a child process, as "nobody" when this is the superuser (who reads every
// folder); its exit status is the result: 0 passed.
template <typename Body>
int AsUnprivileged(Body body) {
    // The child works on a copy of the test's memory: it sees all that `body` captures, but
    // nothing it changes or records comes back. A failed EXPECT in there would be lost to the
    // parent, so `body` returns a bool, which travels as the exit status.
    const pid_t child = fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The group goes first: once the user is no longer the superuser, changing the group would
        // be refused. Status 2 keeps a failure here apart from a `body` that returned false.
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            _exit(2);
        }
        // Leaves without unwinding, so the child neither runs the destructors of the test's
        // objects it has copies of nor goes on with the remaining tests.
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit status; -1 differs from each status the child itself
    // passes to _exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

WalkEntryKind KindOf(TreeNode::Type type) {
    switch (type) {
        case TreeNode::Type::Link:
            return WalkEntryKind::Link;
        case TreeNode::Type::Fifo:
            return WalkEntryKind::Fifo;
        case TreeNode::Type::Socket:
            return WalkEntryKind::Socket;
        // A type without a case here becomes File, which Walk puts in `files`, not in `others`. A
        // tree case that lists such a node as not hashed therefore fails its comparison.
        default:
            return WalkEntryKind::File;
    }
}

class WalkedTrees : public testing::TestWithParam<TreeCase> {};

TEST_P(WalkedTrees, GiveTheFilesFindGivesInItsOrderAndTheRestByKind) {
    const TreeCase& c = GetParam();
    const ScratchFolder scratch("tree-walk");
    ASSERT_TRUE(MakeTree(scratch.Path() / "tree", c.nodes));
    // Declared after `scratch` and so destroyed before it: the process has left the folder by the
    // time `scratch` goes.
    const InFolder here(scratch.Path());
    // The names keep the argument's own words, as find's do.
    for (const std::string& argument :
         {std::string("tree"), std::string("tree/"), std::string("./tree"), std::string("tree//"),
          (scratch.Path() / "tree").string()}) {
        SCOPED_TRACE(argument);
        const Walked walked = Walk({argument});
        EXPECT_EQ(walked.files, FoundByFind(scratch.Path(), argument));
        // For "tree" the prefix is "tree/", while "tree/" and "tree//" stay as they are, so a link
        // "x" is expected as "tree//x" under the last.
        const std::string prefix = argument.ends_with('/') ? argument : argument + '/';
        std::vector<std::pair<WalkEntryKind, std::string>> expected;
        // The outer loop sets the expected order, that of `notHashed`; the nodes are searched just
        // for the type that belongs to each path.
        for (const std::string& path : c.notHashed) {
            for (const TreeNode& node : c.nodes) {
                if (node.path == path) {
                    expected.emplace_back(KindOf(node.type), prefix + path);
                }
            }
        }
        EXPECT_EQ(walked.others, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, WalkedTrees, testing::ValuesIn(testsupport::TreeCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(TreeWalkArguments, FilesAndMissingNamesComeBackAsGivenAndLinkedFoldersAreWalked) {
    const ScratchFolder scratch("tree-walk");
    ASSERT_TRUE(MakeTree(scratch.Path(), {testsupport::File("dir/f"), testsupport::File("file"),
                                          testsupport::Link("to-dir", "dir")}));
    const std::vector<std::string> arguments = {scratch / "file", scratch / "missing",
                                                scratch / "to-dir", scratch / "dir"};
    TreeWalk walk(arguments);
    std::vector<std::tuple<std::string, std::size_t, std::string>> entries;
    for (WalkEntry entry; walk.Next(entry);) {
        // The missing name counts as a File too: the walk has no entry kind of its own for it in
        // this test.
        EXPECT_EQ(entry.kind, WalkEntryKind::File) << entry.path;
        // `below` is where the part under the argument begins. For an argument that is itself the
        // entry it equals the path's length and leaves "", for "to-dir/f" it lies just past the
        // slash and leaves "f".
        entries.emplace_back(entry.path, entry.argument, entry.path.substr(entry.below));
    }
    const std::vector<std::tuple<std::string, std::size_t, std::string>> expected = {
        {scratch / "file", 0, ""},
        {scratch / "missing", 1, ""},
        {scratch / "to-dir/f", 2, "f"},
        {scratch / "dir/f", 3, "f"},
    };
    EXPECT_EQ(entries, expected);
}

// A folder that cannot be read is named with the reason; the walk goes on past it. Also when it
// is the argument itself.
TEST(TreeWalkUnreadable, FoldersAreReportedWithTheirReasonAndTheRestIsWalked) {
    const ScratchFolder scratch("tree-walk");
    const fs::path top = scratch.Path() / "tree";
    ASSERT_TRUE(MakeTree(top, {testsupport::File("a/file"), testsupport::File("locked/inside"),
                               testsupport::File("z/file")}));
    // "nobody" has to pass through the scratch folder to reach the tree, and FoundByFind changes
    // into it as well.
    fs::permissions(scratch.Path(),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(top / "locked", fs::perms::none);
    const int result = AsUnprivileged([&] {
        const Walked walked = Walk({top.string()});
        const Walked locked = Walk({(top / "locked").string()});
        // All checks are folded into one bool, since this runs in the child. The walk from `top`
        // must give both files around the locked folder, and the walk of the locked folder itself
        // must give just the one Unreadable entry.
        const bool good =
            walked.files == std::vector<std::string>{top / "a/file", top / "z/file"} &&
            walked.files == FoundByFind(scratch.Path(), top.string()) &&
            walked.others == decltype(walked.others){{WalkEntryKind::Unreadable, top / "locked"}} &&
            walked.errors == std::vector<int>{EACCES} && locked.files.empty() &&
            locked.others == decltype(locked.others){{WalkEntryKind::Unreadable, top / "locked"}};
        if (!good) {
            for (const std::string& file : walked.files) {
                std::fprintf(stderr, "file %s\n", Visible(file).c_str());
            }
            for (const auto& [kind, path] : walked.others) {
                std::fprintf(stderr, "kind %d %s\n", static_cast<int>(kind), path.c_str());
            }
        }
        return good;
    });
    // Given back before the result is looked at: without these rights the file inside could not be
    // removed by an ordinary user.
    fs::permissions(top / "locked", fs::perms::owner_all);
    EXPECT_EQ(result, 0) << "2: could not become nobody; 1: walked otherwise (above)";
}

// Without following links a folder cannot hold itself, but a bind mount can make it so: the walk
// does not go round. Mounted in a mount namespace of the test's own.
TEST(TreeWalkLoop, AFolderMountedInsideItselfIsNotEnteredAgain) {
    const ScratchFolder scratch("tree-walk");
    const fs::path top = scratch.Path() / "tree";
    ASSERT_TRUE(MakeTree(top, {testsupport::File("f"), testsupport::Folder("sub/loop")}));
    // Differs from 0 and 1, the results of the comparison, so that the parent can tell a system
    // that forbids the mount from a failed walk.
    constexpr int kCannotMount = 77;
    const pid_t child = fork();
    if (child == 0) {
        // Read before unshare: in a new user namespace without a mapping yet, both calls would
        // return the overflow id instead.
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        // An ordinary user may mount only inside a user namespace of their own, so one is made
        // along with the mount namespace; the superuser needs just the latter.
        if (unshare(CLONE_NEWNS | (uid == 0 ? 0 : CLONE_NEWUSER)) != 0) {
            _exit(kCannotMount);
        }
        // Maps id 0 inside to the caller's id outside, for a range of one: "0 1000 1" for user
        // 1000. The kernel refuses an unprivileged write to gid_map until setgroups is denied, so
        // that line comes first. Each temporary stream closes, and so writes, before the next
        // statement.
        if (uid != 0) {
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        // Making every mount private first keeps the bind mount from spreading to the namespace
        // outside. Afterwards "sub/loop" shows the top folder again, so a walk that entered it
        // would also give "sub/loop/f". The mount goes away with the child's namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(top.c_str(), (top / "sub/loop").c_str(), nullptr, MS_BIND, nullptr) != 0) {
            _exit(kCannotMount);
        }
        const Walked walked = Walk({top.string()});
        _exit(walked.files == std::vector<std::string>{top / "f"} &&
                      walked.others ==
                          decltype(walked.others){{WalkEntryKind::Loop, top / "sub/loop"}}
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotMount) {
        GTEST_SKIP() << "no bind mount in a namespace of its own here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "walked into the mount again, or missed the file";
}

// The first entry comes before the walk has read further, and a folder is read as a whole when
// the walk gets to it: a file made after that in a folder already read is not seen, one in a
// folder still to come is.
TEST(TreeWalkStreaming, AFolderIsReadWhenTheWalkGetsThere) {
    const ScratchFolder scratch("tree-walk");
    const fs::path top = scratch.Path() / "tree";
    ASSERT_TRUE(MakeTree(top, {testsupport::File("a/first"), testsupport::File("b/second")}));
    TreeWalk walk({top.string()});
    WalkEntry entry;
    ASSERT_TRUE(walk.Next(entry));
    EXPECT_EQ(entry.path, top / "a/first");
    // "late" sorts after "first" in "a" but before "second" in "b". The walk has yet to pass its
    // place in both folders, so its absence from "a" can only come from that folder having been
    // read already.
    ASSERT_TRUE(MakeTree(top, {testsupport::File("a/late"), testsupport::File("b/late")}));
    std::vector<std::string> rest;
    while (walk.Next(entry)) {
        rest.push_back(entry.path);
    }
    EXPECT_EQ(rest, (std::vector<std::string>{top / "b/late", top / "b/second"}));
}

// ---------------------------------------------------------------------------------------------
// Names below the common folder

struct RelativeCase {
    const char* label;
    std::vector<std::string> arguments;  // below the scratch folder
    std::string common;                  // below the scratch folder; "" for itself
    std::vector<std::string> names;      // in walk order
};

void PrintTo(const RelativeCase& c, std::ostream* out) {
    *out << c.label;
}

class RelativeNamesOf : public testing::TestWithParam<RelativeCase> {};

TEST_P(RelativeNamesOf, WalkedEntriesAreBelowTheFolderThatHoldsThemAll) {
    const RelativeCase& c = GetParam();
    const ScratchFolder scratch("tree-walk");
    ASSERT_TRUE(MakeTree(scratch.Path(),
                         {testsupport::File("photos/a.jpg"), testsupport::File("photos/sub/b.jpg"),
                          testsupport::File("docs/c.txt"), testsupport::File("docs/d.txt"),
                          testsupport::File("docs2/e"), testsupport::File("top.txt")}));
    // Links in the scratch path are resolved, because the common folder of relative arguments is
    // compared with this absolute path too.
    const std::string root = fs::canonical(scratch.Path()).string();
    const InFolder here(root);
    for (const bool absolute : {true, false}) {
        SCOPED_TRACE(absolute ? "absolute" : "relative");
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments) {
            arguments.push_back(absolute ? root + "/" + argument : argument);
        }
        // Built from the same list, in the same order, as the walk below: an entry refers to its
        // argument by index.
        const RelativeNames names(arguments);
        EXPECT_EQ(names.CommonFolder(), c.common.empty() ? root : root + "/" + c.common);
        std::vector<std::string> walked;
        TreeWalk walk(arguments);
        for (WalkEntry entry; walk.Next(entry);) {
            walked.push_back(names.Of(entry));
        }
        EXPECT_EQ(walked, c.names);
    }
}

// Two cases guard against shortcuts: "docs" and "docs2" share their first letters but no folder of
// that name, so the common folder is the one above; and a file given both by its folder and by
// itself is listed twice. Names follow the order of the arguments, so "d.txt" may precede "c.txt".
INSTANTIATE_TEST_SUITE_P(
    Arguments, RelativeNamesOf,
    testing::Values(
        RelativeCase{"OneFolder", {"photos"}, "photos", {"a.jpg", "sub/b.jpg"}},
        RelativeCase{"FilesOfOneFolder", {"docs/d.txt", "docs/c.txt"}, "docs", {"d.txt", "c.txt"}},
        RelativeCase{"FolderAndAFileBeside",
                     {"photos", "top.txt"},
                     "",
                     {"photos/a.jpg", "photos/sub/b.jpg", "top.txt"}},
        RelativeCase{"FolderAndAFileInIt",
                     {"photos", "photos/sub/b.jpg"},
                     "photos",
                     {"a.jpg", "sub/b.jpg", "sub/b.jpg"}},
        RelativeCase{"FoldersOfOneNameStart",
                     {"docs", "docs2"},
                     "",
                     {"docs/c.txt", "docs/d.txt", "docs2/e"}},
        RelativeCase{"PathsNotInNormalForm",
                     {"photos/./sub/", "docs/../docs//c.txt"},
                     "",
                     {"photos/sub/b.jpg", "docs/c.txt"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(RelativeNamesAtTheRoot, AreBelowTheRoot) {
    const RelativeNames names({"/etc/passwd", "/tmp"});
    EXPECT_EQ(names.CommonFolder(), "/");
    // The entries are made by hand, so nothing is walked. 11 is the length of "/etc/passwd", a
    // file given itself with nothing below it; in the next one 5 is the length of "/tmp/", leaving
    // "x/y" below argument 1. In both, just the leading slash is dropped from the name.
    EXPECT_EQ(names.Of(WalkEntry{WalkEntryKind::File, "/etc/passwd", 0, 11, 0}), "etc/passwd");
    EXPECT_EQ(names.Of(WalkEntry{WalkEntryKind::File, "/tmp/x/y", 1, 5, 0}), "tmp/x/y");
}

}  // namespace
}  // namespace checksums
