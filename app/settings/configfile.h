#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>

#include <optional>

#include "settings.h"

// Where the settings file is at this moment: "Sumwise.config" in the current directory when
// an entry of that name is there (files made by earlier versions keep working), otherwise
// $XDG_CONFIG_HOME/sumwise/Sumwise.config, with ~/.config when XDG_CONFIG_HOME is unset,
// empty or not an absolute path.
QString settingsFilePath();

// The settings file, read and written as one XML document that lives for the whole run, so
// that comments, other elements and attributes of a loaded file survive a save.
//
// A file that cannot be read (not well-formed, nested too deeply or with far too many elements,
// holding declarations or entities that a save would lose, another root element, values that do
// not read, not a regular file) gives the defaults for what cannot be read and stays untouched; the
// first Write that replaces it copies it aside first, to the first free name of "<name>.bak",
// "<name>.bak.1", ...
class ConfigFile {
public:
    // Reads the file found by settingsFilePath(), or builds the default document when there is
    // none. Elements that are missing are appended to the document (not to the file) with their
    // default texts.
    Settings load();

    // Builds the document from the bytes of a settings file, as load() does for a file that
    // holds them, and gives its settings. `readable` (when given) tells whether the bytes were a
    // settings file and every value in it could be read.
    Settings read(const QByteArray& bytes, bool* readable = nullptr);

    // Stores the values into the document and gives the bytes a save writes, once they have
    // been parsed again as a settings file and give back the same settings; otherwise nothing,
    // with `reason`. Anything of the old file's that cannot be written well-formed (characters
    // that XML forbids, a comment or processing instruction that its text would end early,
    // ...) was dropped from the document when it was read.
    std::optional<QByteArray> contents(const Settings& settings, QString* reason);

    // Stores the values into the document and saves it to the file found by settingsFilePath()
    // at this moment, making its folder when needed. Returns false with a message in `error`
    // (when given) if it cannot be written or what it wrote does not read back as the settings
    // (checked in memory and again in the written file before it takes the old one's place);
    // nothing is replaced then. When an unreadable file was copied aside first, `notice` (when
    // given) says so and names the copy; otherwise it is emptied.
    bool write(const Settings& settings, QString* error, QString* notice = nullptr);

    // After load(), when the file could not be read: a text saying so, that the defaults are in
    // use for what could not be read, and where the next write will copy the file (the first
    // free name at this moment). Empty when the file was read, or has been replaced since.
    QString loadNotice() const;

private:
    void useDefaultDocument();
    // The settings the document holds at this moment.
    Settings storedSettings();
    QByteArray serialize();
    QString documentText();

    QDomDocument document_;
    bool hasDocument_ = false;
    // The loaded file began with a byte order mark, which a save writes again.
    bool byteOrderMark_ = false;
    // Absolute path of a file that could not be read and has not been replaced yet.
    QString unreadableFilePath_;
    // The copy made of that file, once made.
    QString backupPath_;
};
