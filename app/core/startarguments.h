// What the command line asks of the program at start: `sumwise [--verify FILE] [--] [FILE...]`,
// `--help`, `--version`. The texts and errors are the program's own, in Japanese.
#pragma once

#include <QString>
#include <QStringList>

struct StartArguments {
    enum class Action {
        Start,    // open the window (with `file`, if any)
        Help,     // print `text` to standard output and end
        Version,  // the same
        Error,    // print `text` to standard error and end with status 2
    };
    Action action = Action::Start;
    QString text;
    QString file;         // a file to hash, or a checksum file to check; empty for none
    QStringList files;    // every file and folder named: several, or a folder, make a list
    bool verify = false;  // --verify: check `file` as a checksum file whatever its name

    // Reads the arguments that follow the program's name. `--` ends the options, so that a file
    // whose name starts with a dash can be named; of several files the first is taken. An
    // argument that starts with a dash and is no option is an error that names it whole and
    // shows how to name such a file.
    static StartArguments parse(const QStringList& arguments);
    // Whether the window checks `file` as a checksum file: --verify, or one file named whose
    // name is a checksum file's (isChecksumFile).
    bool verifiesFile() const;
    // The one rule by which a file named to the program (an argument, a drop, 開く) is checked
    // as a checksum file rather than hashed: its name is one that lists are published under.
    static bool isChecksumFile(const QString& path);
    // Whether `arguments` ask only for a text (--help, --version) before any `--`: then no
    // window, and no display, is needed to answer.
    static bool asksForText(const QStringList& arguments);
};
