// The compare of the result with the published value, as a pure function of what the window
// shows: the two fields, where the result came from, and the file and method now chosen.
#pragma once

#include <QString>
#include <QStringList>

class HashCompare {
public:
    // Where the text in the result field came from.
    struct Source {
        QString filePath;    // the file box text of the run that computed it
        QString method;      // that run's method
        bool pasted = true;  // put there from the clipboard (or by anything but a run)
        // Methods hashed from the same read besides `method`, and their results in that order.
        QStringList alsoMethods;
        QStringList alsoResults;
    };

    // What the window shows when 比較 is pressed.
    struct Situation {
        QString result;
        Source source;
        QString compare;         // as typed or pasted, not trimmed
        QString filePath;        // the file box now
        QString selectedMethod;  // the method list now; empty when none is selected
        bool running = false;
        // The method the compared value is known to be of (a checksum file's listing says so);
        // empty when only its length tells.
        QString knownMethod;
        // Methods of the same length already hashed for this file and value without a match.
        QStringList triedMethods;
    };

    // What the comparison text holds: a hash value alone, or one taken out of a checksum line
    // or a method-prefixed base64 value, or something that cannot be compared.
    struct PastedValue {
        enum Kind {
            Value,             // `value` holds hexadecimal digits
            NotAValue,         // no hash value in any form the program reads
            NoMethodOfLength,  // hexadecimal, but no method's results have `value`'s length
        };
        Kind kind = NotAValue;
        QString value;
        // The method the text names (a BSD tag, a "sha256-" prefix); empty when only the
        // length of `value` tells.
        QString method;
        QString name;  // the file a checksum line names; empty for a value alone
    };

    struct Decision {
        enum Kind {
            Verdict,   // show `match` now
            RunFirst,  // hash the named file with `runMethod`, then compare again
            AfterRun,  // a run is going: compare again when it is done
            Refused,   // nothing to compare: `warning` says why
        };
        Kind kind = Verdict;
        QString compare;  // the comparison text, trimmed; the field shows it so
        bool match = false;
        // What the verdict was reached on when that is not the file and method now chosen:
        // empty, "貼り付けた値", or the result's file name and method.
        QString comparedOn;
        QString runMethod;
        // With RunFirst: the other methods of the value's length, hashed from the same read.
        QStringList alsoMethods;
        QString warning;
        // The hash value compared: `compare` itself, or the value taken out of a pasted line.
        QString value;
        // The name a pasted checksum line gives, when it is not the named file's.
        QString otherName;
        // With RunFirst: the methods tried so far, for the window to hand back in the next
        // Situation of the same file and value. A value as long as the results of several methods
        // (SHA-512 and BLAKE2b-512) is tried as each before it is called a mismatch.
        QStringList triedMethods;
    };

    static Decision decide(const Situation& situation);

    // Reads the trimmed comparison text: a hexadecimal value, a GNU or BSD checksum line,
    // "NAME: HASH", or "sha256-BASE64" (sha1, sha256, sha384, sha512) as web pages publish them.
    static PastedValue readValue(const QString& trimmedCompare);

    // Drops characters with codes 0 to 32 at both ends.
    static QString trimmed(const QString& text);
    // Equal and not empty, with A to Z folded to lower case and nothing else changed.
    static bool matches(const QString& result, const QString& trimmedCompare);
    // The methods whose results have as many hexadecimal digits as `value`, the classic method
    // of the length first (MD5 before XXH128, SHA-512 before SHA3-512 and BLAKE2b-512); empty when
    // `value` is not hexadecimal or no method's results have its length.
    static QStringList methodsOfValue(const QString& value);
};
