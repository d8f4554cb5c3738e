// Load, write, load again: what a save of the settings file writes has to read back as the
// same settings. Shared by the settings tests and the fuzz target.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <random>

#include "configfile.h"

namespace configroundtrip {

struct SeedFile {
    const char* name;
    QByteArray content;
};

// A file of the usual settings around `extra`, under `prolog`.
inline QByteArray SettingsFile(const QByteArray& prolog, const QByteArray& extra) {
    return prolog +
           "<Config version=\"1.0\">\n  <DefaultHash>SHA-256</DefaultHash>\n"
           "  <StayOnTop>True</StayOnTop>\n  <FontColor>3</FontColor>\n" +
           extra + "\n</Config>\n";
}

inline QByteArray Utf16LittleEndian(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar unit : text) {
        bytes.append(static_cast<char>(unit.unicode() & 0xFF));
        bytes.append(static_cast<char>(unit.unicode() >> 8));
    }
    return bytes;
}

// Files of the shapes that a settings file of the user's may hold beside the settings and that
// a save has to keep well-formed or drop.
inline QList<SeedFile> HostileSeedFiles() {
    const QByteArray declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
    return {
        {"control character in a processing instruction's target",
         SettingsFile(declaration, "<?app\001data?>")},
        {"control character in a target before the root", SettingsFile("<?p\037a?>\n", {})},
        {"target with a character that names do not hold", SettingsFile({}, "<?p$q?>")},
        {"target ending in U+10FFFF", SettingsFile({}, "<?pq\xF4\x8F\xBF\xBF?>")},
        {"target with U+FEFF", SettingsFile({}, "<?a\xEF\xBB\xBF?>")},
        {"target with a colon", SettingsFile({}, "<?a:b?>")},
        {"attribute name that is no name",
         "<Config }ersion=\"1.0\"><StayOnTop>True</StayOnTop></Config>"},
        {"processing instruction with ? and > in its data", SettingsFile({}, "<?app a ?b>c ?>")},
        {"processing instruction named like the declaration",
         SettingsFile({}, "<?xml-stylesheet href=\"a.css\"?><?xml-x?>")},
        {"declaration in another encoding, text it cannot carry",
         SettingsFile("<?xml version='1.0' encoding='ISO-8859-1' standalone='no'?>",
                      "<Note>&#x3042; \xE9</Note>")},
        {"declaration naming two encodings",
         SettingsFile("<?xml version='1.0' encoding=\"UTF-16\" encoding='ISO-8859-1'?>",
                      "<Note>&#x3042;</Note>")},
        {"declaration in ASCII, text beyond it",
         SettingsFile("<?xml version=\"1.0\" encoding=\"US-ASCII\"?>", "<Note>&#xE9;</Note>")},
        {"comments of dashes", SettingsFile("<!-- a - b -->\n<!---->", "<!-- x- y --><!--- -->")},
        {"comment with a control character", SettingsFile({}, "<!-- a\x02-\x02- -->")},
        {"document type without declarations",
         SettingsFile("<!DOCTYPE Config PUBLIC \"-//Sumwise//Config\" 'a\"b.dtd'>", {})},
        {"document type whose name does not survive reading",
         SettingsFile("<!DOCTYPE s:\x17>", {})},
        {"document type with an entity",
         SettingsFile("<!DOCTYPE Config [<!ENTITY e \"x\">]>", "<Note>&e;</Note>")},
        {"CDATA sections, one split around ]]>",
         SettingsFile({}, "<Note><![CDATA[a]]]]><![CDATA[>b]]><![CDATA[<c>&\r\n]]></Note>")},
        {"entity and character references",
         SettingsFile({},
                      "<Note a=\"&#9;&#10;&#13;&quot;\">&amp;&lt;&gt;&#x41;&#xD;&#x85;</Note>")},
        {"references to characters XML forbids",
         SettingsFile({}, "<Note>&#x1;&#xFFFE;&#xD800;&#xDC00;&#0;</Note>")},
        {"raw control characters in text and attribute",
         SettingsFile({}, "<Note a=\"x\001y\">a\001b\037</Note>")},
        {"control character in a value", "<Config><StayOnTop>Tr\x01ue</StayOnTop></Config>"},
        {"control characters in names", SettingsFile({}, "<N\x01x/><M a\x01=\"1\"/>")},
        {"noncharacters and a lone surrogate in UTF-8",
         SettingsFile({}, "<Note>\xEF\xBF\xBE\xEF\xBF\xBF\xED\xA0\x80</Note>")},
        {"unpaired surrogate in a UTF-16 file",
         Utf16LittleEndian(QStringLiteral("<Config><StayOnTop>True</StayOnTop><Note a=\"") +
                           QChar(0xDC00) + QStringLiteral("\">") + QChar(0xD800) +
                           QStringLiteral("x</Note></Config>"))},
    };
}

// Empty when the bytes, read as a settings file, written and read again, read back in full and
// as the same settings; otherwise what went wrong.
inline QString RoundTripFault(const QByteArray& file) {
    ConfigFile first;
    const Settings loaded = first.read(file);
    QString reason;
    const std::optional<QByteArray> written = first.contents(loaded, &reason);
    if (!written) {
        return QStringLiteral("not written: ") + reason;
    }
    ConfigFile second;
    bool readable = false;
    const Settings reloaded = second.read(*written, &readable);
    if (!readable) {
        return QStringLiteral("what was written does not read back: ") +
               QString::fromLatin1(written->toPercentEncoding(" <>/=\"'?!-[]&;#\n"));
    }
    if (!(reloaded == loaded)) {
        return QStringLiteral("the settings read back differ");
    }
    return {};
}

// Pieces of markup that a mutation drops into a file.
inline const std::array<QByteArray, 34>& MutationTokens() {
    static const std::array<QByteArray, 34> tokens = {
        "<?",
        "?>",
        "<!--",
        "-->",
        "--",
        "-",
        "]]>",
        "<![CDATA[",
        "&#x1;",
        "&#xD800;",
        "&#xFFFE;",
        "&#13;",
        "&amp;",
        "&e;",
        "\x01",
        "\x1F",
        "\xED\xA0\x80",
        "\xEF\xBF\xBE",
        "\xE9",
        "\r",
        "<",
        ">",
        "?",
        "'",
        "\"",
        "xml",
        " ",
        "<!DOCTYPE Config>",
        "encoding='ISO-8859-1'",
        "encoding='UTF-16'",
        "encoding='US-ASCII'",
        "<Note>",
        "</Note>",
        "\xEF\xBB\xBF",
    };
    return tokens;
}

// The seed changed in one to three places: a token put in, bytes cut out or one byte replaced.
// Half the changes fall just after a ">", between pieces of markup, where more of the changed
// files stay well-formed and reach the save.
inline QByteArray Mutated(QByteArray bytes, std::mt19937& random) {
    const auto below = [&random](qsizetype bound) {
        return static_cast<qsizetype>(random() % static_cast<std::uint32_t>(bound));
    };
    const qsizetype changes = 1 + below(3);
    for (qsizetype change = 0; change < changes; ++change) {
        qsizetype at = below(bytes.size() + 1);
        if (below(2) == 0) {
            const qsizetype markupEnd = bytes.indexOf('>', at);
            at = markupEnd < 0 ? at : markupEnd + 1;
        }
        switch (below(3)) {
            case 0:
                bytes.insert(at, MutationTokens()[below(MutationTokens().size())]);
                break;
            case 1:
                bytes.remove(at, 1 + below(4));
                break;
            default:
                if (at < bytes.size()) {
                    bytes[at] = static_cast<char>(random());
                }
                break;
        }
    }
    return bytes;
}

}  // namespace configroundtrip
