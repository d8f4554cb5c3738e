#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>

#include "settings.h"

// The settings file, read and written as one XML document that lives for the whole run, so
// that comments, other elements and attributes of a loaded file survive a save.
//
// A file that cannot be read (not well-formed, another root element, values that do not read)
// gives the defaults for what cannot be read and stays untouched; the first Write that replaces
// it copies it to "<name>.bak" first.
class ConfigFile {
public:
    // A relative name is resolved against the current directory at each Load and Write.
    explicit ConfigFile(QString fileName = QStringLiteral("Sumwise.config"));

    // Reads the file, or builds the default document when there is none. Elements that are
    // missing are appended to the document (not to the file) with their default texts.
    Settings Load();

    // Stores the values into the document and saves it, replacing the file as a whole.
    // Returns false with a message in `error` (when given) if it cannot be written.
    bool Write(const Settings& settings, QString* error);

private:
    QString CurrentPath() const;
    void UseDefaultDocument();
    QByteArray Serialize();
    QString DocumentText();

    QString fileName_;
    QDomDocument document_;
    bool hasDocument_ = false;
    // The loaded file began with a byte order mark, which a save writes again.
    bool byteOrderMark_ = false;
    // Canonical path of a file that could not be read and has not been replaced yet.
    QString unreadableFilePath_;
};
