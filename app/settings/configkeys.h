// The elements of the settings file: their names in the order of a created file, the texts that
// a set of values is written as, and the values read back from them.
#pragma once

#include <QDomElement>
#include <QString>

#include <array>

#include "settings.h"

namespace configkeys {

// The elements under the root, in the order of a created file. Elements added later stand
// after the earlier ones, so that a file of an earlier version only gains elements at its end.
inline constexpr std::array<const char*, 9> kElementNames = {
    "DefaultHash",     "InitialShowShell", "ShowBalloonHint", "StayOnTop",
    "AlphaBlend",      "AlphaBlendValue",  "FontColor",       "CompareWithChecksumFiles",
    "CheckSignatures",
};
enum ElementIndex {
    kDefaultHash,
    kInitialShowShell,
    kShowBalloonHint,
    kStayOnTop,
    kAlphaBlend,
    kAlphaBlendValue,
    kFontColor,
    kCompareWithChecksumFiles,
    kCheckSignatures,
};

// The element texts for a set of values, in the order of kElementNames.
std::array<QString, kElementNames.size()> ElementTexts(const Settings& settings);

// The settings under the root. Missing elements are appended to the root first, in the order
// of a created file. `valuesRead` tells whether every value present could be read.
Settings readValues(QDomElement root, bool* valuesRead);

}  // namespace configkeys
