#pragma once

#include <QString>

// The user settings as values, with the defaults of a first start.
struct Settings {
    // One of hashMethodNames() (methodnames.h) in its exact spelling, or empty when the file names
    // no method.
    QString defaultHash = QStringLiteral("MD5");
    bool initialShowShell = true;
    bool showBalloonHint = true;
    bool stayOnTop = false;
    bool alphaBlend = false;
    int alphaBlendValue = 8;  // slider position, 5..10
    int fontColor = 0;        // 0 white, 1 blue, 2 green, 3 red, 4 one colour per box
    // A named file that a checksum file beside it lists gets the listed value to compare with.
    bool compareWithChecksumFiles = true;
    // The signature (OpenPGP, signify or minisign) of such a checksum file (or of the named file
    // itself) is checked, and the verdict says what it is worth.
    bool checkSignatures = true;

    friend bool operator==(const Settings&, const Settings&) = default;
};
