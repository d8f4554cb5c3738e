// Where paths named to the main window go, whichever way they arrive: one file to check, a
// checksum file to verify, files and folders to hash into a list, or nothing. The ways differ
// only where the user means something else by them: the explorer names the one file to hash,
// whatever it is, as the file box does (whose text the check flow keeps itself), since they
// are the way to hash a checksum file itself.
#pragma once

#include <QString>
#include <QStringList>

class CheckRoute {
public:
    enum class Arrival {
        CommandLine,  // named at start, or by --verify
        Drop,         // local files dropped on the window
        OpenDialog,   // 開く: the button's dialog or the menu's
        Explorer,     // clicked in the explorer panel
    };
    enum class Kind {
        Nothing,    // no name
        CheckFile,  // `paths` holds the one file to hash and compare
        Verify,     // `paths` holds the one checksum file to open in the verify window
        HashList,   // `paths` holds the files and folders to hash into a list
    };
    Kind kind = Kind::Nothing;
    QStringList paths;

    // `verify`: --verify, the first name is a checksum file whatever its name. Empty names name
    // nothing.
    static CheckRoute of(const QStringList& paths, Arrival arrival, bool verify = false);

    friend bool operator==(const CheckRoute&, const CheckRoute&) = default;
};
