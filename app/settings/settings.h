#pragma once

#include <QString>
#include <QStringList>

// The user settings as values, with the defaults of a first start.
struct Settings {
    // One of HashMethodNames() in its exact spelling, or empty when the file names no method.
    QString defaultHash = QStringLiteral("MD5");
    bool initialShowShell = true;
    bool showBalloonHint = true;
    bool stayOnTop = false;
    bool alphaBlend = false;
    int alphaBlendValue = 8;  // slider position, 5..10
    int fontColor = 0;        // 0 WHITE, 1 BLUE, 2 GREEN, 3 RED, 4 COMPLEX
    // A named file that a checksum file beside it lists gets the listed value to compare with.
    bool compareWithChecksumFiles = true;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// "CRC16", "CRC32", "MD5", "SHA-1", "SHA-256", "SHA-512", "BLAKE2b-512": the rows of the method
// list, in the order of the engine's method numbers (row + 1).
const QStringList& HashMethodNames();

// The method name that equals `name` without regard to case, in its own spelling; empty when
// `name` names none of the methods.
QString CanonicalHashName(const QString& name);

// Between the names of the method list and the engine's method numbers (SW_METHOD_*): 0 for a
// name that is none of the methods, an empty name for a number outside them.
int HashMethodNumber(const QString& name);
QString HashMethodName(int engineNumber);
