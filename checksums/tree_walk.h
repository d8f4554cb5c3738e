// Folders walked for hashing: the files given, and every regular file below the folders given, in
// exactly the order and with exactly the names that `find ARGUMENT -type f | LC_ALL=C sort`
// prints for each argument. Symbolic links inside a folder are never followed, special files are
// not read, and what cannot be read is reported in its place while the walk goes on.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace checksums {

enum class WalkEntryKind {
    File,             // a regular file below a folder, or an argument that is no folder
    Link,             // a symbolic link below a folder: not followed, not hashed
    Fifo,             // special files below a folder: skipped
    Socket,           //
    CharacterDevice,  //
    BlockDevice,      //
    Loop,             // a folder that is also one of its own parents (a bind mount): not entered
    Unreadable,       // a folder that could not be read to its end, or an entry that vanished
};

struct WalkEntry {
    WalkEntryKind kind = WalkEntryKind::File;
    // As find prints it: the argument as given, then "/" (unless it ends in one) and the path
    // below it.
    std::string path;
    std::size_t argument = 0;  // index of the argument it comes from
    std::size_t below = 0;     // where the path below the argument starts in `path`
    int error = 0;             // Unreadable: errno of the call that failed
};

// Pulls the entries one at a time. Each argument is taken in turn: one that is a folder, or a
// symbolic link to one, is walked depth first, the entries of each folder in the byte order of
// their names with "/" appended to folder names (which is the order of whole paths that sort
// gives); any other argument, even a missing one, is given back as a File entry for the hashing
// to report on. Hidden files are included. Of a folder that fails part-way through reading, the
// Unreadable entry comes first and then what was read.
//
// Memory holds the sorted names of the folders on the current path, never the whole tree, and
// no folder stays open between calls. A call to Next reads at most one folder. The object is
// not shared between threads, but it may be made on one thread and used on another (the
// program's window walks on a worker thread); it keeps no reference to its caller's data.
class TreeWalk {
public:
    explicit TreeWalk(std::vector<std::string> arguments);

    // The next entry; false once every argument has been walked.
    bool Next(WalkEntry& entry);

private:
    struct Child {
        std::string name;
        unsigned char type;  // DT_* of the entry, never DT_UNKNOWN
        int error;           // errno when its type could not be found
    };
    struct Folder {
        std::string path;  // as find prints it, with the separator for its children appended
        dev_t device;
        ino_t inode;
        std::vector<Child> children;
        std::size_t next = 0;
    };

    // Opens and reads the folder `path` (a link is followed only for an argument); on failure
    // fills `entry` with the reason and returns false. A folder on the current path is a loop.
    bool Enter(const std::string& path, bool argument, WalkEntry& entry);

    std::vector<std::string> arguments_;
    std::size_t nextArgument_ = 0;
    std::size_t argumentLength_ = 0;  // of the argument being walked, with its separator
    std::vector<Folder> path_;        // the folders from the argument down to the one being read
};

// Names of walked entries relative to the deepest folder that holds everything given: a folder
// argument counts as itself, any other as the folder it is in. Relative arguments are taken
// against the current folder, and all paths lexically ("a/./b" is "a/b", "a/../b" is "b"),
// without resolving links, so that the names keep the words the user gave.
class RelativeNames {
public:
    // Looks at each argument (following links) to see whether it is a folder.
    explicit RelativeNames(const std::vector<std::string>& arguments);

    // Absolute, without a trailing slash unless it is "/".
    const std::string& CommonFolder() const { return common_; }
    // The entry's name below CommonFolder(), as a checksum file there lists it.
    std::string Of(const WalkEntry& entry) const;

private:
    std::string common_;
    std::vector<std::string> argumentNames_;  // each argument below the common folder, or ""
};

}  // namespace checksums
