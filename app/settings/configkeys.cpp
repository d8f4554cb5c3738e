/*
 * Turns the settings into the texts of their XML elements and back again. Both directions pair
 * values with kElementNames by index, so the order of the two has to agree. Reading first gives
 * the document default texts for missing elements, then parses them; a boolean or number that does
 * not parse keeps its default and clears the flag by which ConfigFile treats the file as
 * unreadable.
 */
#include "configkeys.h"

#include "methodnames.h"

#include <QDomDocument>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace configkeys {

namespace {

QString booleanText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// "True" or "False" in any case; a number is false for zero and true otherwise.
std::optional<bool> parseBoolean(const QString& text) {
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    bool isNumber = false;
    const double number = QLocale::c().toDouble(text, &isNumber);
    // NaN compares unequal to zero and would otherwise read as true. Empty text fails the
    // conversion, while "0.0" gives false and "-1" true.
    if (!isNumber || std::isnan(number)) {
        return std::nullopt;
    }
    return number != 0.0;
}

// Decimal digits with an optional sign. Values beyond 64 bits saturate: every caller limits
// the value to a small range anyway.
std::optional<qint64> parseInteger(const QString& text) {
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool fits = false;
    const qint64 value = text.toLongLong(&fits);
    if (fits) {
        return value;
    }
    // The pattern has already matched, so a failed conversion means overflow and the sign picks
    // the limit. "99999999999999999999" becomes the maximum, which readValues turns into 10 for
    // alphaBlendValue and 0 for fontColor.
    return text.startsWith(u'-') ? std::numeric_limits<qint64>::min()
                                 : std::numeric_limits<qint64>::max();
}

void appendTextElement(QDomElement& parent, const QString& name, const QString& text) {
    QDomDocument document = parent.ownerDocument();
    QDomElement element = document.createElement(name);
    element.appendChild(document.createTextNode(text));
    parent.appendChild(element);
}

}  // namespace

// The array type accepts too few initializers and leaves the rest empty, so a forgotten entry
// would compile.
std::array<QString, kElementNames.size()> ElementTexts(const Settings& settings) {
    return {
        settings.defaultHash,
        booleanText(settings.initialShowShell),
        booleanText(settings.showBalloonHint),
        booleanText(settings.stayOnTop),
        booleanText(settings.alphaBlend),
        QString::number(settings.alphaBlendValue),
        QString::number(settings.fontColor),
        booleanText(settings.compareWithChecksumFiles),
        booleanText(settings.checkSignatures),
    };
}

// The root is a handle to a shared node, so elements appended here land in the caller's document
// although it is passed by value. An element that is present but empty is not filled in.
Settings readValues(QDomElement root, bool* valuesRead) {
    const auto defaultTexts = ElementTexts(Settings{});
    for (size_t i = 0; i < kElementNames.size(); ++i) {
        if (root.firstChildElement(kElementNames[i]).isNull()) {
            appendTextElement(root, kElementNames[i], defaultTexts[i]);
        }
    }
    const auto text = [&root](ElementIndex index) {
        return root.firstChildElement(kElementNames[index]).text().trimmed();
    };

    Settings settings;
    *valuesRead = true;
    // Whatever this text is, it does not clear the flag.
    settings.defaultHash = canonicalHashName(text(kDefaultHash));
    const auto readBoolean = [&](ElementIndex index, bool& value) {
        if (const std::optional<bool> parsed = parseBoolean(text(index))) {
            value = *parsed;
        } else {
            *valuesRead = false;
        }
    };
    readBoolean(kInitialShowShell, settings.initialShowShell);
    readBoolean(kShowBalloonHint, settings.showBalloonHint);
    readBoolean(kStayOnTop, settings.stayOnTop);
    readBoolean(kAlphaBlend, settings.alphaBlend);
    readBoolean(kCompareWithChecksumFiles, settings.compareWithChecksumFiles);
    readBoolean(kCheckSignatures, settings.checkSignatures);
    // The stored range 4..10 and the slider's range 5..10 together leave 5..10.
    if (const std::optional<qint64> position = parseInteger(text(kAlphaBlendValue))) {
        // Clamping happens in 64 bits, before the cast could truncate a saturated value. A stored
        // 4 becomes 5 and still counts as read.
        settings.alphaBlendValue = static_cast<int>(std::clamp<qint64>(*position, 5, 10));
    } else {
        *valuesRead = false;
    }
    // Out of range falls back to the first scheme, not to the nearest one.
    if (const std::optional<qint64> index = parseInteger(text(kFontColor))) {
        settings.fontColor = (*index < 0 || *index > 4) ? 0 : static_cast<int>(*index);
    } else {
        *valuesRead = false;
    }
    return settings;
}

}  // namespace configkeys
