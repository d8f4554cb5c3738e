// The compare of the result with the published value, as a pure function of what the window
// shows: the two fields, where the result came from, and the file and method now chosen.
#pragma once

#include <QString>

class HashCompare {
public:
    // Where the text in the result field came from.
    struct Source {
        QString filePath;    // the file box text of the run that computed it
        QString method;      // that run's method
        bool pasted = true;  // put there from the clipboard (or by anything but a run)
    };

    // What the window shows when 比較 is pressed.
    struct Situation {
        QString result;
        Source source;
        QString compare;         // as typed or pasted, not trimmed
        QString filePath;        // the file box now
        QString selectedMethod;  // the method list now; empty when none is selected
        bool running = false;
    };

    struct Decision {
        enum Kind {
            Verdict,   // show `match` now
            RunFirst,  // hash the named file with `runMethod`, then compare again
            AfterRun,  // a run is going: compare again when it is done
        };
        Kind kind = Verdict;
        QString compare;  // the comparison text, trimmed; the field shows it so
        bool match = false;
        // What the verdict was reached on when that is not the file and method now chosen:
        // empty, "貼り付けた値", or the result's file name and method.
        QString comparedOn;
        QString runMethod;
    };

    static Decision decide(const Situation& situation);

    // Drops characters with codes 0 to 32 at both ends.
    static QString trimmed(const QString& text);
    // Equal and not empty, with A to Z folded to lower case and nothing else changed.
    static bool matches(const QString& result, const QString& trimmedCompare);
    // The one method whose results have as many hexadecimal digits as `value`; empty when
    // `value` is not hexadecimal or no method's results have its length.
    static QString methodOfValue(const QString& value);
};
