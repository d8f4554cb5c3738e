#include "uilanguage.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

namespace {

QLocale japanese() {
    return QLocale(QLocale::Japanese, QLocale::Japan);
}

// Texts of Qt's that its Japanese translation does not carry: the file list's type of a
// folder, a drive and a link.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        struct Text {
            const char* context;
            const char* source;
            const char* japanese;
        };
        static constexpr std::array<Text, 4> kTexts = {{
            {"QAbstractFileIconProvider", "Folder", "フォルダー"},
            {"QAbstractFileIconProvider", "Drive", "ドライブ"},
            {"QAbstractFileIconProvider", "Shortcut", "ショートカット"},
            {"QAbstractFileIconProvider", "Unknown", "不明"},
        }};
        if (context == nullptr || sourceText == nullptr) {
            return {};
        }
        for (const Text& text : kTexts) {
            if (std::strcmp(context, text.context) == 0 &&
                std::strcmp(sourceText, text.source) == 0) {
                return QString::fromUtf8(text.japanese);
            }
        }
        return {};
    }
};

}  // namespace

void UiLanguage::prepareSystemLocale() {
    // LC_ALL outranks every other variable for Qt as for the C library; LANGUAGE gives the
    // system locale's interface languages.
    constexpr std::array<const char*, 2> kVariables = {"LC_ALL", "LANGUAGE"};
    std::array<std::optional<QByteArray>, kVariables.size()> saved;
    for (size_t i = 0; i < kVariables.size(); ++i) {
        if (qEnvironmentVariableIsSet(kVariables[i])) {
            saved[i] = qgetenv(kVariables[i]);
        }
    }
    qputenv("LC_ALL", "ja_JP.UTF-8");
    qputenv("LANGUAGE", "ja");
    (void)QLocale::system();
    for (size_t i = 0; i < kVariables.size(); ++i) {
        if (saved[i]) {
            qputenv(kVariables[i], *saved[i]);
        } else {
            qunsetenv(kVariables[i]);
        }
    }
}

bool UiLanguage::install(QCoreApplication& application) {
    QLocale::setDefault(japanese());
    // Installed first, so that Qt's own translation, installed last, is asked first.
    QCoreApplication::installTranslator(new MissingQtTexts(&application));
    auto translator = std::make_unique<QTranslator>(&application);
    if (!translator->load(japanese(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    return QCoreApplication::installTranslator(translator.release());
}
