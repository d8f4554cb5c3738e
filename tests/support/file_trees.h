// Folder trees to walk, the same for the walker's tests and sumwise-cli's: nested folders,
// hidden files, links to inside and outside the tree and to its own parent, special files and
// names that need care. Each lists, in walk order, the entries that are not hashed.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

struct TreeNode {
    enum class Type { File, Folder, Link, Fifo, Socket };
    Type type;
    std::string path;  // below the tree's top
    std::string data;  // a file's bytes, or a link's target
};

struct TreeCase {
    const char* label;
    std::vector<TreeNode> nodes;
    std::vector<std::string> notHashed;  // paths below the top, in the order of the walk
};

inline void PrintTo(const TreeCase& c, std::ostream* out) {
    *out << c.label;
}

inline TreeNode File(std::string path, std::string data = "x") {
    return {TreeNode::Type::File, std::move(path), std::move(data)};
}
inline TreeNode Folder(std::string path) {
    return {TreeNode::Type::Folder, std::move(path), {}};
}
inline TreeNode Link(std::string path, std::string target) {
    return {TreeNode::Type::Link, std::move(path), std::move(target)};
}

// Makes the nodes below `top`, which is made too. False when one could not be made.
inline bool MakeTree(const std::filesystem::path& top, const std::vector<TreeNode>& nodes) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(top, error);
    bool made = !error;
    for (const TreeNode& node : nodes) {
        const fs::path path = top / node.path;
        fs::create_directories(path.parent_path(), error);
        switch (node.type) {
            case TreeNode::Type::File:
                std::ofstream(path, std::ios::binary) << node.data;
                made &= fs::is_regular_file(path);
                break;
            case TreeNode::Type::Folder:
                made &= fs::create_directories(path, error) || fs::is_directory(path);
                break;
            case TreeNode::Type::Link:
                made &= symlink(node.data.c_str(), path.c_str()) == 0;
                break;
            case TreeNode::Type::Fifo:
                made &= mkfifo(path.c_str(), 0644) == 0;
                break;
            case TreeNode::Type::Socket: {
                // A bound socket leaves its file behind when it is closed.
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                const std::string name = path.string();
                const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                made &= fd >= 0 && name.size() < sizeof address.sun_path;
                if (made) {
                    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
                    made &= bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
                }
                if (fd >= 0) {
                    close(fd);
                }
                break;
            }
        }
    }
    return made;
}

inline std::vector<TreeCase> TreeCases() {
    using Type = TreeNode::Type;
    return {
        {"Nested",
         {File("top"), File("a/b/c/deep"), File("a/b/mid"), File("a/x"), Folder("a/empty"),
          File("b/y"), File("B")},
         {}},
        // A folder's name sorts as if "/" followed it: "a.txt" (.) < "a/" < "a0" and "a-b" (-).
        {"SortOrder",
         {File("a/in"), File("a.txt"), File("a-b"), File("a0"), File("a\x01"), File("aa"),
          File("a b"), File("Z"), File("\xc3\xa9"), File("_")},
         {}},
        {"Hidden",
         {File(".hidden"), File(".dir/.inner"), File(".dir/shown"), File("..dots"), File("seen")},
         {}},
        {"LinksInAndOut",
         {File("file"), File("sub/inner"), Link("to-file", "file"), Link("to-sub", "sub"),
          Link("sub/up", ".."), Link("out", "/etc/hostname"), Link("dangling", "nowhere"),
          Link("loop-a", "loop-b"), Link("loop-b", "loop-a")},
         {"dangling", "loop-a", "loop-b", "out", "sub/up", "to-file", "to-sub"}},
        {"SpecialFiles",
         {File("a"), {Type::Fifo, "fifo", {}}, {Type::Socket, "sock", {}}, File("z")},
         {"fifo", "sock"}},
        {"OddNames",
         {File("sp ace"), File(" lead"), File("trail "), File("back\\slash"), File("new\nline"),
          File("cr\rname"), File("tab\there"), File("\xff\xfe"), File("-dash"), File("*star"),
          File("a (1) = b"), File("it's"), File("d\\ir/new\nline")},
         {}},
        {"Empty", {}, {}},
    };
}

}  // namespace testsupport
